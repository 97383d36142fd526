// The audio files that the stand-in player plays and the page maker looks for: one list for both.
#pragma once

#include <string.h>

#include <string>

// The extensions, in lower case.
const char* const AudioFileExtensions[] = {".mp3", ".mp2", ".mp1", ".ogg",  ".oga", ".opus", ".spx", ".flac",
                                           ".wav", ".wma", ".m4a", ".aac",  ".aif", ".aiff", ".ape", ".wv",
                                           ".mpc", ".tta", ".mid", ".midi", ".mod", ".xm",   ".it",  ".s3m"};

// Whether `name` (any 8-bit or UTF-8 text) ends in one of the extensions, ASCII letter case
// ignored, with something before it.
inline bool IsAudioFileName(const std::string& name)
{
    for (const char* extension : AudioFileExtensions) {
        size_t length = strlen(extension);
        if (name.size() <= length) {
            continue;
        }
        bool same = true;
        for (size_t at = 0; at < length && same; ++at) {
            char c = name[name.size() - length + at];
            same = (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == extension[at];
        }
        if (same) {
            return true;
        }
    }
    return false;
}
