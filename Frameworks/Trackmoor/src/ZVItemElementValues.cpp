// The values of a sellable item's price and date elements, read in place from the answer's
// text where it allows it: most answers name the same few prices, in plain ASCII.

#include "ZVItemElementValues.h"

#include "ZVStringAdditions.h"

#include <cstring>

namespace {

// A store price: the number after the currency sign (one character).
double priceFromText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.size() < 2)
        return 0.0;
    return ZVText::leadingDouble(QStringView(trimmed).mid(1));
}

std::optional<double> discountFromText(const QString &text)
{
    if (text.trimmed().size() < 2)
        return std::nullopt;
    return priceFromText(text);
}

// What follows the currency sign of a price read in place, trimmed as QString::trimmed
// trims (empty when the trimmed text is shorter than two characters); nullopt when only the
// QString reading can tell (white space or a sign outside ASCII at either end, a sign that
// takes two UTF-16 units, bytes that are no UTF-8).
std::optional<std::string_view> itemTextAfterCurrencySign(std::string_view text)
{
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    if (text.empty())
        return text;
    if (static_cast<unsigned char>(text.back()) >= 0x80)
        return std::nullopt;
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    size_t length = 1;
    char32_t sign = byte(0);
    if (sign >= 0x80) {
        auto continuation = [&](size_t i) { return i < text.size() && (byte(i) & 0xc0) == 0x80; };
        if (sign >= 0xc2 && sign <= 0xdf && continuation(1)) {
            length = 2;
            sign = ((sign & 0x1f) << 6) | (byte(1) & 0x3f);
        } else if (sign >= 0xe0 && sign <= 0xef && continuation(1) && continuation(2)) {
            length = 3;
            sign = ((sign & 0x0f) << 12) | ((byte(1) & 0x3f) << 6) | (byte(2) & 0x3f);
            if (sign < 0x800 || (sign >= 0xd800 && sign <= 0xdfff))
                return std::nullopt;
        } else {
            return std::nullopt;
        }
        if (QChar::isSpace(sign))
            return std::nullopt;
    }
    return text.substr(length);
}

// The prices read in place on this thread, by their whole text: answers name the same few
// prices over and over, so a repeated text costs a comparison rather than a reading.
class ItemPriceMemo
{
public:
    static constexpr size_t kLongestText = 15;

    const double *find(std::string_view text) const
    {
        const Entry &entry = _entries[slot(text)];
        if (entry.size != text.size() || std::memcmp(entry.text, text.data(), text.size()) != 0)
            return nullptr;
        return &entry.value;
    }
    void insert(std::string_view text, double value)
    {
        Entry &entry = _entries[slot(text)];
        std::memcpy(entry.text, text.data(), text.size());
        entry.size = text.size();
        entry.value = value;
    }

private:
    struct Entry
    {
        char text[kLongestText] = {};
        size_t size = 0; // 0: empty (an empty text is never kept)
        double value = 0;
    };
    // Callers keep texts of 1 to kLongestText bytes.
    static size_t slot(std::string_view text)
    {
        const auto byte = [&](size_t i) { return size_t(static_cast<unsigned char>(text[i])); };
        const size_t last = text.size() - 1;
        return (text.size() * 5 + byte(0) + byte(last) * 7 + byte(last > 0 ? last - 1 : 0) * 3)
               % kSlots;
    }
    static constexpr size_t kSlots = 16;
    Entry _entries[kSlots];
};

} // namespace

namespace ZVItemElementValues {

// A price element's value: in place where the text allows it, else as priceFromText reads it
// (discount: nullopt for a text shorter than two characters).
std::optional<double> price(const zv::XmlNode &element, bool discount)
{
    std::string_view text;
    if (element.stringValueInPlace(&text) == zv::XmlNode::InPlace::Text) {
        thread_local ItemPriceMemo memo;
        ItemPriceMemo &held = memo; // the thread's slot looked up once
        const bool memorable = !text.empty() && text.size() <= ItemPriceMemo::kLongestText;
        if (memorable)
            if (const double *value = held.find(text))
                return *value;
        if (const std::optional<std::string_view> number = itemTextAfterCurrencySign(text)) {
            if (number->empty())
                return discount ? std::nullopt : std::optional<double>(0.0);
            if (const std::optional<double> value = ZVText::leadingDoubleInPlace(*number)) {
                // Only texts read to a number are kept: what they give does not depend on
                // whether the price is a discount.
                if (memorable)
                    held.insert(text, *value);
                return value;
            }
        }
    }
    return discount ? discountFromText(element.stringValue())
                    : std::optional<double>(priceFromText(element.stringValue()));
}

QDateTime date(const zv::XmlNode &element)
{
    std::string_view text;
    if (element.stringValueInPlace(&text) == zv::XmlNode::InPlace::Text)
        if (std::optional<QDateTime> date = ZVText::lenientDateInPlace(text))
            return *date;
    return ZVText::lenientDate(element.stringValue());
}

} // namespace ZVItemElementValues
