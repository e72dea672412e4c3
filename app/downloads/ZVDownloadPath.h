#pragma once

#include "foundation/HttpClient.h"

#include <QString>
#include <QStringList>

#include <optional>

// The file-system rules for names that come from the store (labels, titles, the server's
// suggested file name): nothing it sends can leave the download folder, make a hidden or
// special component, or overflow the file system's 255-byte names.
class ZVDownloadPath
{
public:
    // Bytes a file name keeps free for "-N", the extension and ".part".
    static constexpr int kReservedNameBytes = 4 + 10 + 5;
    // The suffix of a file while it is being downloaded; it never ends a final name.
    static constexpr char kTemporarySuffix[] = ".part";

    // One folder or file name component: NUL and control characters go, a component of
    // dots only (white space around them aside) becomes "_"; the result may be empty (then
    // the component is dropped).
    static QString cleanComponent(const QString &text);
    // A file name's stem as it may stand in the download folder: control characters, blanks
    // at either end and leading dots go, so that it is never hidden, "." or ".."; may be
    // empty.
    static QString fileStem(const QString &name);
    // The stem a downloaded file gets from a name (the namer's or the server's): fileStem without
    // the temporary suffix, fitted to the bytes a name keeps after kReservedNameBytes; may be empty.
    static QString downloadStem(const QString &name);
    // text cut to at most maxBytes of UTF-8, at a character boundary.
    static QString fitToBytes(const QString &text, int maxBytes);

    // A leading "~" or "~/" of the download location as the home folder.
    static QString expandTilde(const QString &path);
    // The folder levels of a relative path ("/" between them), each cleaned and fitted to
    // 255 bytes, empty ones dropped.
    static QStringList folderComponents(const QString &relative);
    // base (absolute, ending or not with "/") with the relative path's folderComponents
    // appended, ending with "/". None when the result would not lie inside base.
    static std::optional<QString> folderInside(const QString &base, const QString &relative);
    // Whether path lies inside folder (lexically, after cleaning both).
    static bool isInside(const QString &path, const QString &folder);

    // The server's suggested file name: the Content-Disposition name (filename* in UTF-8
    // first), else the URL's last path segment; cut to its last segment after "/" and "\",
    // cleaned, without the temporary suffix; "." and ".." refused. Empty when there is none.
    static QString suggestedFileName(const zv::HttpResponse &head);
    // The extension of a name when it is 1 to 8 ASCII letters and digits; else empty.
    static QString extensionOf(const QString &name);
    // The name without that extension.
    static QString stemOf(const QString &name);
    // The name without the temporary suffix (any case, repeated) at its end.
    static QString withoutTemporarySuffix(const QString &name);

    // The message of a download folder that cannot be written: the folder, the system's
    // reason and what to do.
    static QString unwritableFolderMessage(const QString &folder, const QString &reason);
};
