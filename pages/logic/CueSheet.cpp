#include "CueSheet.h"

#include <stdlib.h>

#include "AsciiCase.h"
#include "TagText.h"
#include "Utf8Text.h"

namespace {

// One line's words: a quoted value up to its closing quote (or the line's end), else a run of
// characters up to a blank.
std::vector<std::string> Words(const std::string& text, size_t from, size_t to)
{
    std::vector<std::string> words;
    size_t at = from;
    while (at < to) {
        while (at < to && (text[at] == ' ' || text[at] == '\t')) {
            ++at;
        }
        if (at >= to) {
            break;
        }
        if (text[at] == '"') {
            size_t end = text.find('"', at + 1);
            if (end == std::string::npos || end > to) {
                end = to;
            }
            words.push_back(text.substr(at + 1, end - at - 1));
            at = end + 1;
        } else {
            size_t end = at;
            while (end < to && text[end] != ' ' && text[end] != '\t') {
                ++end;
            }
            words.push_back(text.substr(at, end - at));
            at = end;
        }
    }
    return words;
}

bool AllDigits(const std::string& text, size_t most)
{
    if (text.empty() || text.size() > most) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// "mm:ss:ff", minutes of any length up to nine digits; -1 for anything else.
int64_t FrameOfTime(const std::string& time)
{
    size_t first = time.find(':');
    size_t second = first == std::string::npos ? std::string::npos : time.find(':', first + 1);
    if (second == std::string::npos) {
        return -1;
    }
    std::string minutes = time.substr(0, first), seconds = time.substr(first + 1, second - first - 1),
                frames = time.substr(second + 1);
    if (!AllDigits(minutes, 9) || !AllDigits(seconds, 2) || !AllDigits(frames, 2)) {
        return -1;
    }
    int64_t secondsValue = atoi(seconds.c_str()), framesValue = atoi(frames.c_str());
    if (secondsValue > 59 || framesValue >= CueFramesPerSecond) {
        return -1;
    }
    int64_t minutesValue = 0;
    for (char digit : minutes) {
        minutesValue = minutesValue * 10 + (digit - '0');
    }
    return (minutesValue * 60 + secondsValue) * CueFramesPerSecond + framesValue;
}

// The last part of a FILE line's path, after its last "\" or "/".
std::string LastPathPart(const std::string& path)
{
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A disc number of at most three digits at the start of `text` ("2", "2/3"), into `disc`, and where
// `total` is given, the number after a slash into it; nothing where there is none.
void LeadingDiscNumber(const std::string& text, int& disc, int* total)
{
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        ++digits;
    }
    if (digits == 0 || digits > 3) {
        return;
    }
    disc = atoi(text.substr(0, digits).c_str());
    if (total != nullptr && digits < text.size() && text[digits] == '/') {
        LeadingDiscNumber(text.substr(digits + 1), *total, nullptr);
    }
}

std::string BaseName(const std::string& name)
{
    size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

std::string CueSheetText(const std::string& bytes, AnsiDecoder ansi)
{
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        return Utf8FromUtf16(bytes, 2, bytes.size(), false);
    }
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF) {
        return Utf8FromUtf16(bytes, 2, bytes.size(), true);
    }
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        return bytes.substr(3);
    }
    if (IsValidUtf8(bytes)) {
        return bytes;
    }
    if (ansi != nullptr) {
        return ansi(bytes);
    }
    std::string text;
    for (char c : bytes) {
        AppendUtf8(text, static_cast<unsigned char>(c));
    }
    return text;
}

bool ReadCueSheet(const std::string& text, CueSheet& sheet)
{
    sheet = CueSheet();
    CueFile* file = nullptr;
    CueTrack* track = nullptr;  // the audio track that the lines below belong to
    bool inTrack = false;  // below a TRACK line, audio or data
    size_t audioTracks = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::vector<std::string> words = Words(text, at, end);
        at = end + 1;
        if (words.empty()) {
            continue;
        }
        const std::string command = LowerAscii(words[0]);
        if (command == "rem") {
            if (words.size() < 3) {
                continue;
            }
            const std::string what = LowerAscii(words[1]);
            if (what == "composer") {
                if (track != nullptr) {
                    track->composer = words[2];
                } else if (!inTrack) {
                    sheet.composer = words[2];
                }
            }
            if (inTrack) {
                continue;
            }
            if (what == "date" && words[2].size() >= 4 && AllDigits(words[2].substr(0, 4), 4)) {
                sheet.year = atoi(words[2].substr(0, 4).c_str());
            } else if (what == "genre") {
                sheet.genre = words[2];
            } else if (what == "discnumber") {
                // "2", or "2/3" as some rippers write it.
                LeadingDiscNumber(words[2], sheet.disc, &sheet.discTotal);
            } else if (what == "totaldiscs") {
                LeadingDiscNumber(words[2], sheet.discTotal, nullptr);
            }
        } else if (command == "title" || command == "performer" || command == "songwriter") {
            if (words.size() < 2) {
                continue;
            }
            // A data track's are dropped.
            if (track != nullptr) {
                (command == "title"           ? track->title
                     : command == "performer" ? track->performer
                                              : track->composer) = words[1];
            } else if (!inTrack) {
                (command == "title"           ? sheet.title
                     : command == "performer" ? sheet.performer
                                              : sheet.composer) = words[1];
            }
        } else if (command == "file") {
            if (words.size() < 2) {
                return false;
            }
            // A track above whose INDEX 01 is still to come starts in this file.
            const bool carryTrack = track != nullptr && track->startFrame < 0;
            CueTrack carried;
            if (carryTrack) {
                carried = *track;
                file->tracks.pop_back();
            }
            sheet.files.push_back(CueFile());
            file = &sheet.files.back();
            file->name = words[1];
            track = nullptr;
            inTrack = carryTrack;
            if (carryTrack) {
                file->tracks.push_back(carried);
                track = &file->tracks.back();
            }
        } else if (command == "track") {
            if (file == nullptr || words.size() < 3 || !AllDigits(words[1], 3)) {
                return false;
            }
            inTrack = true;
            track = nullptr;
            if (LowerAscii(words[2]) == "audio") {
                if (++audioTracks > CueTrackLimit) {
                    return false;
                }
                file->tracks.push_back(CueTrack());
                track = &file->tracks.back();
                track->number = atoi(words[1].c_str());
            }
        } else if (command == "index") {
            if (track == nullptr || words.size() < 3) {
                continue;
            }
            if (!AllDigits(words[1], 2)) {
                return false;
            }
            if (atoi(words[1].c_str()) == 1) {
                track->startFrame = FrameOfTime(words[2]);
                if (track->startFrame < 0) {
                    return false;
                }
            }
        }
    }
    std::vector<CueFile> withAudio;
    for (CueFile& each : sheet.files) {
        int64_t previous = -1;
        for (const CueTrack& audio : each.tracks) {
            if (audio.startFrame < 0 || audio.startFrame <= previous) {
                return false;
            }
            previous = audio.startFrame;
        }
        if (!each.tracks.empty()) {
            withAudio.push_back(std::move(each));
        }
    }
    sheet.files = std::move(withAudio);
    return !sheet.files.empty();
}

std::vector<TrackFacts> TracksWithCueSheets(const std::vector<TrackFacts>& files, const std::vector<CueSheet>& sheets)
{
    // Which sheet's file applies to each audio file: the first sheet that names it.
    std::vector<const CueFile*> sheetFileOf(files.size(), nullptr);
    std::vector<const CueSheet*> sheetOf(files.size(), nullptr);
    std::vector<std::string> lowerNames, lowerBases;
    for (const TrackFacts& each : files) {
        lowerNames.push_back(LowerAscii(each.fileName));
        lowerBases.push_back(BaseName(lowerNames.back()));
    }
    for (const CueSheet& sheet : sheets) {
        for (const CueFile& named : sheet.files) {
            const std::string name = LowerAscii(LastPathPart(named.name));
            size_t match = files.size();
            for (size_t at = 0; at < files.size() && match == files.size(); ++at) {
                if (lowerNames[at] == name) {
                    match = at;
                }
            }
            if (match == files.size()) {
                // A sheet written for the file before it was converted: its base name, where one
                // audio file alone has it.
                size_t candidates = 0;
                for (size_t at = 0; at < files.size(); ++at) {
                    if (lowerBases[at] == BaseName(name)) {
                        match = at;
                        ++candidates;
                    }
                }
                if (candidates != 1) {
                    continue;
                }
            }
            if (sheetFileOf[match] == nullptr) {
                sheetFileOf[match] = &named;
                sheetOf[match] = &sheet;
            }
        }
    }
    // A file's own sheet, where no sheet of the folder names it.
    std::vector<CueSheet> embedded(files.size());
    for (size_t at = 0; at < files.size(); ++at) {
        if (sheetFileOf[at] == nullptr && !files[at].cueSheet.empty() &&
            ReadCueSheet(files[at].cueSheet, embedded[at]) && embedded[at].files.size() == 1) {
            sheetFileOf[at] = &embedded[at].files[0];
            sheetOf[at] = &embedded[at];
        }
    }

    std::vector<TrackFacts> tracks;
    for (size_t at = 0; at < files.size(); ++at) {
        const TrackFacts& own = files[at];
        if (sheetFileOf[at] == nullptr) {
            tracks.push_back(own);
            tracks.back().cueSheet.clear();
            continue;
        }
        const CueSheet& sheet = *sheetOf[at];
        const std::vector<CueTrack>& cueTracks = sheetFileOf[at]->tracks;
        // One track in the file: the file's own tags first. Several: the sheet's.
        const bool sheetFirst = cueTracks.size() > 1;
        auto pick = [&](const std::string& fromSheet, const std::string& fromFile) {
            return sheetFirst ? (fromSheet.empty() ? fromFile : fromSheet) : (fromFile.empty() ? fromSheet : fromFile);
        };
        auto pickNumber = [&](int fromSheet, int fromFile) {
            return sheetFirst ? (fromSheet > 0 ? fromSheet : fromFile) : (fromFile > 0 ? fromFile : fromSheet);
        };
        int64_t fileLength = own.lengthMilliseconds >= 0 ? own.lengthMilliseconds
            : own.durationSeconds >= 0                         ? static_cast<int64_t>(own.durationSeconds) * 1000
                                                               : -1;
        // A row of this file with the album's fields that the sheet gives.
        auto sheetRow = [&](const std::string& composer) {
            TrackFacts row = own;
            row.cueSheet.clear();
            row.lengthMilliseconds = -1;
            row.album = pick(sheet.title, own.album);
            row.albumArtist = pick(sheet.performer, own.albumArtist);
            row.genre = pick(sheet.genre, own.genre);
            row.year = pickNumber(sheet.year, own.year);
            row.disc = pickNumber(sheet.disc, own.disc);
            row.discTotal = pickNumber(sheet.discTotal, own.discTotal);
            row.composer = pick(composer, own.composer);
            if (sheetFirst) {
                row.trackZero = false;
                row.side = 0;
            }
            return row;
        };
        // An image whose first track starts a second or more in holds a hidden track before it,
        // from the image's start: a track 0.
        if (sheetFirst && cueTracks[0].startFrame >= CueFramesPerSecond) {
            TrackFacts row = sheetRow(sheet.composer);
            row.artist = !sheet.performer.empty() ? sheet.performer : own.artist;
            row.title = "Track 0";
            row.track = 0;
            row.trackZero = true;
            row.durationSeconds = static_cast<int>((cueTracks[0].startFrame * 1000 / CueFramesPerSecond + 500) / 1000);
            tracks.push_back(row);
        }
        for (size_t index = 0; index < cueTracks.size(); ++index) {
            const CueTrack& cue = cueTracks[index];
            // What the file is (its format and quality) holds for each of its tracks.
            TrackFacts row = sheetRow(!cue.composer.empty() ? cue.composer : sheet.composer);
            if (sheetFirst) {
                row.title = cue.title;
                row.artist = !cue.performer.empty() ? cue.performer : !sheet.performer.empty() ? sheet.performer
                                                                                                : own.artist;
                row.track = cue.number;
            } else {
                row.title = pick(cue.title, own.title);
                row.artist = pick(!cue.performer.empty() ? cue.performer : sheet.performer, own.artist);
                row.track = pickNumber(cue.number, own.track);
            }
            if (row.title.empty()) {
                row.title = "Track " + std::to_string(cue.number);
            }
            // From its INDEX 01 to the next one's, the last to the file's end; a file that holds one
            // track is that track, a gap before its INDEX 01 included.
            int64_t startMs = cueTracks.size() == 1 ? 0 : cue.startFrame * 1000 / CueFramesPerSecond;
            int64_t endMs = index + 1 < cueTracks.size() ? cueTracks[index + 1].startFrame * 1000 / CueFramesPerSecond
                                                         : fileLength;
            row.durationSeconds = endMs > startMs ? static_cast<int>((endMs - startMs + 500) / 1000) : -1;
            tracks.push_back(row);
        }
    }
    return tracks;
}
