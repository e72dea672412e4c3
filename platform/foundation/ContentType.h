#pragma once

#include <QString>

namespace zv {

// Content type identifiers, spelled as the application's stored data and callers expect.
inline const QString kContentTypeData = QStringLiteral("public.data");
inline const QString kContentTypeFolder = QStringLiteral("public.folder");
inline const QString kContentTypeText = QStringLiteral("public.text");
inline const QString kContentTypePlainText = QStringLiteral("public.plain-text");
inline const QString kContentTypeImage = QStringLiteral("public.image");
inline const QString kContentTypePNG = QStringLiteral("public.png");
inline const QString kContentTypeJPEG = QStringLiteral("public.jpeg");
inline const QString kContentTypeAudio = QStringLiteral("public.audio");
inline const QString kContentTypeMovie = QStringLiteral("public.movie");
inline const QString kContentTypeMP3 = QStringLiteral("public.mp3");
inline const QString kContentTypeMPEG4 = QStringLiteral("public.mpeg-4");
inline const QString kContentTypeMPEG4Audio = QStringLiteral("public.mpeg-4-audio");

// The content type of the file at path (symbolic links resolved), from its name and,
// when the name is unknown or ambiguous, its content. MP4 containers (.mp4, .m4a, .m4v,
// audio/mp4, audio/x-m4a, video/mp4) all answer kContentTypeMPEG4. A file of no known
// type answers kContentTypeData, a folder kContentTypeFolder; a path that does not
// resolve answers an empty (null) string.
QString contentTypeForFile(const QString &path);

// The content type for a MIME type name (aliases and parent types followed);
// kContentTypeData when nothing maps.
QString contentTypeForMimeType(const QString &mimeType);

// True when type is parentType or, through the known type hierarchy, conforms to it
// (public.mpeg-4-audio conforms to public.mpeg-4 and public.audio, public.png to
// public.image, everything but a folder to public.data, ...).
bool conformsTo(const QString &type, const QString &parentType);

} // namespace zv
