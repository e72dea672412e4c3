#pragma once

#include <QMap>
#include <QMetaType>
#include <QString>
#include <QTextDocumentFragment>

#include <optional>

namespace zv {
class XmlNode;
}

// The store's message envelope: what the store says instead of a result when it refuses a
// request. Read from a "msg" element: its name, an internal text, a title and an HTML text
// for the user, and the buttons ("cmd" children) with the URLs they call. A value: copies are
// independent. A default-constructed message is null (no field set).
class ZVMessage
{
public:
    ZVMessage() = default;
    // Fills the fields from a "msg" element; missing attributes leave their fields null.
    explicit ZVMessage(const zv::XmlNode &element);

    bool isNull() const;

    // "name": the message's name, such as "registrationAlertForm".
    QString name() const { return _name; }
    void setName(const QString &name) { _name = name; }
    // "internalMsg": internal text, not for display.
    QString value() const { return _value; }
    void setValue(const QString &value) { _value = value; }
    // "displayHeader": the title to show, such as "Invalid Login".
    QString displayHeader() const { return _displayHeader; }
    void setDisplayHeader(const QString &displayHeader) { _displayHeader = displayHeader; }
    // "displayMsg": the text to show, in HTML.
    QString displayMessage() const { return _displayMessage; }
    void setDisplayMessage(const QString &displayMessage) { _displayMessage = displayMessage; }
    // Button name -> URL to call, one entry per "cmd" child that has both.
    QMap<QString, QString> commands() const { return _commands; }
    void setCommands(const QMap<QString, QString> &commands) { _commands = commands; }

    // The display message read as HTML into styled text; nothing when there is no display
    // message. Its toPlainText() is the message as the user reads it (tags gone, entities
    // resolved).
    std::optional<QTextDocumentFragment> displayMessageAsAttributtedString() const;
    // The plain text of the rendered display message; empty when there is none.
    QString displayMessagePlainText() const;

private:
    QString _name;
    QString _value;
    QString _displayHeader;
    QString _displayMessage;
    QMap<QString, QString> _commands;
};

Q_DECLARE_METATYPE(ZVMessage)
