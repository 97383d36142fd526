// The audio files that the stand-in player plays and the page maker looks for: one list for both,
// with what each extension says that a file holds.
#pragma once

#include <string.h>

#include <string>

#include "AsciiCase.h"

// What an extension says that a file holds. An Ogg file's codec is told by its stream, whatever
// the extension; files of the last kind are listed by their names alone.
enum class AudioKind {
    Mpeg,
    Flac,
    Ogg,
    Opus,
    Speex,
    Mp4,
    Wma,
    Ape,
    WavPack,
    Musepack,
    Wav,
    Aiff,
    TrueAudio,
    Dsf,
    Dsdiff,
    NameOnly
};

struct AudioExtension {
    const char* extension;  // in lower case
    AudioKind kind;
};

const AudioExtension AudioFileExtensions[] = {
    {".mp3", AudioKind::Mpeg},      {".mp2", AudioKind::Mpeg},     {".mp1", AudioKind::Mpeg},
    {".ogg", AudioKind::Ogg},       {".oga", AudioKind::Ogg},      {".opus", AudioKind::Opus},
    {".spx", AudioKind::Speex},     {".flac", AudioKind::Flac},    {".wav", AudioKind::Wav},
    {".wma", AudioKind::Wma},       {".m4a", AudioKind::Mp4},      {".aac", AudioKind::NameOnly},
    {".aif", AudioKind::Aiff},      {".aiff", AudioKind::Aiff},    {".ape", AudioKind::Ape},
    {".wv", AudioKind::WavPack},    {".mpc", AudioKind::Musepack}, {".tta", AudioKind::TrueAudio},
    {".dsf", AudioKind::Dsf},       {".dff", AudioKind::Dsdiff},   {".mid", AudioKind::NameOnly},
    {".midi", AudioKind::NameOnly}, {".mod", AudioKind::NameOnly}, {".xm", AudioKind::NameOnly},
    {".it", AudioKind::NameOnly},   {".s3m", AudioKind::NameOnly},
};

// The extension of the list that `name` (any 8-bit or UTF-8 text) ends in, ASCII letter case
// ignored, with something before it; null where it ends in none.
inline const AudioExtension* AudioExtensionOf(const std::string& name)
{
    for (const AudioExtension& known : AudioFileExtensions) {
        size_t length = strlen(known.extension);
        if (name.size() <= length) {
            continue;
        }
        bool same = true;
        for (size_t at = 0; at < length && same; ++at) {
            same = LowerAscii(name[name.size() - length + at]) == known.extension[at];
        }
        if (same) {
            return &known;
        }
    }
    return nullptr;
}

inline bool IsAudioFileName(const std::string& name)
{
    return AudioExtensionOf(name) != nullptr;
}
