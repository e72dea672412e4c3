/*
 * Reads a store message from an element's attributes and its "cmd" children, and renders its HTML
 * text as styled or plain text. The plain text is made from the styled one, so both follow the
 * same HTML reading. Null strings stand for missing fields throughout.
 */
#include "ZVMessage.h"

#include "foundation/XmlNode.h"

ZVMessage::ZVMessage(const zv::XmlNode &element)
{
    for (const zv::XmlNode &command : element.childElements(QStringLiteral("cmd"))) {
        const QString buttonName = command.attribute("buttonName");
        const QString callUrl = command.attribute("callUrl");
        // Both parts must be present, or the button is dropped.
        if (!buttonName.isNull() && !callUrl.isNull())
            _commands.insert(buttonName, callUrl); // a later button of the same name wins
    }
    _name = element.attribute("name");
    _value = element.attribute("internalMsg");
    _displayHeader = element.attribute("displayHeader");
    _displayMessage = element.attribute("displayMsg");
}

bool ZVMessage::isNull() const
{
    // Tests null, not empty: a field set to an empty but non-null string makes the message
    // non-null.
    return _name.isNull() && _value.isNull() && _displayHeader.isNull() && _displayMessage.isNull()
           && _commands.isEmpty();
}

std::optional<QTextDocumentFragment> ZVMessage::displayMessageAsAttributtedString() const
{
    if (_displayMessage.isNull())
        return std::nullopt;
    return QTextDocumentFragment::fromHtml(_displayMessage);
}

QString ZVMessage::displayMessagePlainText() const
{
    const std::optional<QTextDocumentFragment> styled = displayMessageAsAttributtedString();
    if (!styled)
        return {};
    // QTextDocument writes non-breaking spaces and paragraph separators of its own.
    QString text = styled->toPlainText();
    // Two paragraphs "One" and "Two" come out as two lines, and a no-break space becomes an
    // ordinary space.
    text.replace(QChar::Nbsp, QLatin1Char(' '));
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text.trimmed();
}
