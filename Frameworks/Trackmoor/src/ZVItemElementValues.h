#pragma once

#include "foundation/XmlNode.h"

#include <QDateTime>

#include <optional>

namespace ZVItemElementValues {

// A price element's value: the number after the currency sign (one character); 0 for a text
// shorter than two characters, or nullopt for a discount.
std::optional<double> price(const zv::XmlNode &element, bool discount);
// A date element's value, read leniently (ZVText::lenientDate).
QDateTime date(const zv::XmlNode &element);

} // namespace ZVItemElementValues
