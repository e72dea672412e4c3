#pragma once

#include <QString>

namespace zv {

// Content type identifiers, spelled as the application's stored data and callers expect.
inline constexpr QLatin1StringView kContentTypeData{"public.data"};
inline constexpr QLatin1StringView kContentTypeFolder{"public.folder"};
inline constexpr QLatin1StringView kContentTypeText{"public.text"};
inline constexpr QLatin1StringView kContentTypePlainText{"public.plain-text"};
inline constexpr QLatin1StringView kContentTypeImage{"public.image"};
inline constexpr QLatin1StringView kContentTypePNG{"public.png"};
inline constexpr QLatin1StringView kContentTypeJPEG{"public.jpeg"};
inline constexpr QLatin1StringView kContentTypeAudio{"public.audio"};
inline constexpr QLatin1StringView kContentTypeMovie{"public.movie"};
inline constexpr QLatin1StringView kContentTypeMP3{"public.mp3"};
inline constexpr QLatin1StringView kContentTypeMPEG4{"public.mpeg-4"};
inline constexpr QLatin1StringView kContentTypeMPEG4Audio{"public.mpeg-4-audio"};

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
