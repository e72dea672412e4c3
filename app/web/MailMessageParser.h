#pragma once

#include <QByteArray>
#include <QString>

// What a saved newsletter (a mail file) holds for its viewer: the subject and the message's
// text/html part, or the last text/html part of its multiparts in document order, in UTF-8
// (decoded by its charset). Mail from outside is bounded before it is parsed: a file larger
// than kMaxFileBytes, a header block (the message's own or a part's) of more than
// kMaxHeaderBytes or more than kMaxParts body parts is not read at all, as a parser would
// otherwise take minutes and gigabytes over a crafted one. Any thread.
class MailMessageParser
{
public:
    static constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;
    static constexpr qint64 kMaxHeaderBytes = 64 * 1024;
    static constexpr int kMaxParts = 1000;

    struct Parsed
    {
        bool ok = false; // the file was read and parsed
        QString subject;
        bool hasHTML = false;
        QByteArray html; // UTF-8
    };

    static Parsed parseFile(const QString &path);
    static Parsed parseData(const QByteArray &data);

    // Whether the mail stays within the bounds above; why not, when it does not.
    static bool isWithinLimits(const QByteArray &data, QString *why = nullptr);
};
