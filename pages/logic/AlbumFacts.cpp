#include "AlbumFacts.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <map>

#include "FormatLine.h"
#include "TagText.h"

namespace {

// The longest tag text that a page shows: titles and names longer than that are no one's.
const size_t TagTextCharacters = 200;

bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string Trimmed(const std::string& text)
{
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return "";
    }
    size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// The value that most of `values` carry, ties going to the one seen first; "" where none does.
std::string MostCommon(const std::vector<std::string>& values)
{
    std::map<std::string, int> counts;
    for (const std::string& value : values) {
        if (!value.empty()) {
            ++counts[value];
        }
    }
    std::string best;
    int bestCount = 0;
    for (const std::string& value : values) {
        if (!value.empty() && counts[value] > bestCount) {
            best = value;
            bestCount = counts[value];
        }
    }
    return best;
}

// The length of the separator between a leading number and the title at `at` of a file's name
// ("01 - ", "01. ", "01- ", "01 ", "01.", "01-", "01_"), 0 where there is none.
size_t SeparatorLength(const std::string& name, size_t at)
{
    if (name.compare(at, 3, " - ") == 0) {
        return 3;
    }
    if (name.compare(at, 2, ". ") == 0 || name.compare(at, 2, "- ") == 0) {
        return 2;
    }
    return at < name.size() && strchr(" .-_", name[at]) != nullptr && name[at] != '\0' ? 1 : 0;
}

size_t DigitsAt(const std::string& name, size_t at)
{
    size_t end = at;
    while (end < name.size() && IsAsciiDigit(name[end])) {
        ++end;
    }
    return end - at;
}

// The value that more than half of `values` carry, counting `carriers` as the whole; "" where
// none does.
std::string MajorityOf(const std::vector<std::string>& values, size_t carriers)
{
    std::map<std::string, size_t> counts;
    for (const std::string& value : values) {
        if (!value.empty() && ++counts[value] * 2 > carriers) {
            return value;
        }
    }
    return "";
}

size_t Carriers(const std::vector<std::string>& values)
{
    return static_cast<size_t>(
        std::count_if(values.begin(), values.end(), [](const std::string& value) { return !value.empty(); }));
}

// The value that every one of `values` carries; "" where one differs or is empty.
std::string SharedByAll(const std::vector<std::string>& values)
{
    if (values.empty() || values.front().empty()) {
        return "";
    }
    for (const std::string& value : values) {
        if (value != values.front()) {
            return "";
        }
    }
    return values.front();
}

// A year or a count from its text among a majority's values; 0 for none.
int NumberOf(const std::string& value)
{
    return value.empty() ? 0 : atoi(value.c_str());
}

}  // namespace

int DiscOfFolderName(const std::string& folderName)
{
    std::string name = LowerAscii(Trimmed(folderName));
    for (const char* word : {"cd", "disc", "disk"}) {
        size_t length = strlen(word);
        if (name.compare(0, length, word) != 0) {
            continue;
        }
        size_t at = length;
        while (at < name.size() && (name[at] == ' ' || name[at] == '-' || name[at] == '_')) {
            ++at;
        }
        if (at == name.size() || !IsAsciiDigit(name[at])) {
            return 0;
        }
        int disc = 0;
        for (; at < name.size() && IsAsciiDigit(name[at]) && disc < 1000; ++at) {
            disc = disc * 10 + (name[at] - '0');
        }
        return at == name.size() ? disc : 0;
    }
    return 0;
}

bool FactsFromFileName(const std::string& fileName, std::string& title, int& track, int& disc)
{
    size_t dot = fileName.find_last_of('.');
    std::string name = dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
    track = disc = 0;
    title = name;
    // A number of four digits or more is a year or a name ("1999", "2047 - Tessel Road"), no track.
    size_t digits = DigitsAt(name, 0);
    if (digits == 0 || digits > 3) {
        return false;
    }
    // "1-01 First": a disc, a dash, and its track in two or three digits.
    if (digits <= 2 && digits < name.size() && name[digits] == '-') {
        size_t trackDigits = DigitsAt(name, digits + 1);
        size_t end = digits + 1 + trackDigits;
        size_t separator = SeparatorLength(name, end);
        if (trackDigits >= 2 && trackDigits <= 3 && separator > 0 && end + separator < name.size()) {
            disc = atoi(name.substr(0, digits).c_str());
            track = atoi(name.substr(digits + 1, trackDigits).c_str());
            title = name.substr(end + separator);
            return true;
        }
    }
    size_t separator = SeparatorLength(name, digits);
    if (separator > 0 && digits + separator < name.size()) {
        track = atoi(name.substr(0, digits).c_str());
        title = name.substr(digits + separator);
        return true;
    }
    return false;
}

void TrackNumberFromTag(const std::string& text, bool zeroIsUnset, TrackFacts& facts)
{
    const std::string number = Trimmed(text);
    facts.track = 0;
    facts.trackZero = false;
    facts.side = 0;
    const char first = number.empty() ? '\0' : number[0];
    const bool letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
    if (letter && number.size() > 1 && IsAsciiDigit(number[1]) && DigitsAt(number, 1) <= 3) {
        facts.side = static_cast<char>(first & ~0x20);
        facts.track = atoi(number.c_str() + 1);
        return;
    }
    const size_t digits = DigitsAt(number, 0);
    if (digits == 0 || digits > 4) {
        return;
    }
    facts.track = atoi(number.substr(0, digits).c_str());
    facts.trackZero = facts.track == 0 && !zeroIsUnset;
}

std::string AlbumTitleWithoutDisc(const std::string& title, int& disc)
{
    disc = 0;
    std::string lower = LowerAscii(title);
    size_t end = lower.size();
    const bool bracketed = end > 0 && (lower[end - 1] == ')' || lower[end - 1] == ']');
    if (bracketed) {
        --end;
    }
    // "of 2" after the disc's number.
    size_t numberEnd = end;
    size_t at = end;
    while (at > 0 && IsAsciiDigit(lower[at - 1])) {
        --at;
    }
    if (at < end && at >= 4 && lower.compare(at - 4, 4, " of ") == 0) {
        numberEnd = at - 4;
    }
    at = numberEnd;
    while (at > 0 && IsAsciiDigit(lower[at - 1])) {
        --at;
    }
    const size_t numberStart = at;
    if (numberStart == numberEnd || numberEnd - numberStart > 3) {
        return title;
    }
    while (at > 0 && lower[at - 1] == ' ') {
        --at;
    }
    size_t wordStart = std::string::npos;
    for (const char* word : {"disc", "disk", "cd"}) {
        const size_t length = strlen(word);
        if (at >= length && lower.compare(at - length, length, word) == 0) {
            wordStart = at - length;
            break;
        }
    }
    if (wordStart == std::string::npos) {
        return title;
    }
    at = wordStart;
    if (bracketed) {
        if (at == 0 || (lower[at - 1] != '(' && lower[at - 1] != '[')) {
            return title;
        }
        --at;
    }
    // What stands before it: a blank, or a dash between blanks; the disc is never the whole title.
    size_t keep = at;
    while (keep > 0 && (lower[keep - 1] == ' ' || lower[keep - 1] == '-' || lower[keep - 1] == ',')) {
        --keep;
    }
    if (keep == at || keep == 0) {
        return title;
    }
    disc = atoi(lower.substr(numberStart, numberEnd - numberStart).c_str());
    if (disc <= 0) {
        disc = 0;
        return title;
    }
    return title.substr(0, keep);
}

std::string DiscHeading(const AlbumFacts& album, int disc)
{
    std::string heading = "Disc " + std::to_string(disc);
    if (disc > 0 && static_cast<size_t>(disc) < album.discSubtitles.size() &&
        !album.discSubtitles[static_cast<size_t>(disc)].empty()) {
        heading += ": " + album.discSubtitles[static_cast<size_t>(disc)];
    }
    return heading;
}

AlbumFacts AlbumFromTracks(std::vector<TrackFacts> tracks, const std::string& folderName, const std::string& parentName,
                           bool otherDiscBeside)
{
    for (TrackFacts& track : tracks) {
        for (std::string* text : {&track.title, &track.artist, &track.albumArtist, &track.album, &track.genre,
                                  &track.composer, &track.discSubtitle, &track.work}) {
            *text = Trimmed(CleanTagText(*text, TagTextCharacters));
        }
        // The discs of one album titled each with its disc are one album, each disc its own.
        int discOfTitle = 0;
        const std::string withoutDisc = AlbumTitleWithoutDisc(track.album, discOfTitle);
        if (discOfTitle > 0) {
            track.album = withoutDisc;
            track.disc = track.disc > 0 ? track.disc : discOfTitle;
        }
        if (track.title.empty()) {
            int numberFromName = 0, discFromName = 0;
            const bool numbered = FactsFromFileName(CleanTagText(track.fileName, TagTextCharacters), track.title,
                                                    numberFromName, discFromName);
            if (track.track == 0 && !track.trackZero && track.side == 0) {
                track.track = numberFromName;
                track.trackZero = numbered && numberFromName == 0;
            }
            if (track.disc == 0) {
                track.disc = discFromName;
            }
        }
    }
    // Tie-breaks go to the first track in file name order.
    std::stable_sort(tracks.begin(), tracks.end(),
                     [](const TrackFacts& a, const TrackFacts& b) { return a.fileName < b.fileName; });

    AlbumFacts album;
    album.formatLine = FormatLine(tracks);
    // Each field of every track as a list, one list at a time: a folder of 40,000 singles holds one.
    auto field = [&tracks](std::string TrackFacts::*member) {
        std::vector<std::string> values;
        values.reserve(tracks.size());
        for (const TrackFacts& track : tracks) {
            values.push_back(track.*member);
        }
        return values;
    };
    auto yearField = [&tracks](int TrackFacts::*member) {
        std::vector<std::string> values;
        values.reserve(tracks.size());
        for (const TrackFacts& track : tracks) {
            values.push_back(track.*member > 0 ? std::to_string(track.*member) : "");
        }
        return values;
    };
    const size_t compilationFlags = static_cast<size_t>(
        std::count_if(tracks.begin(), tracks.end(), [](const TrackFacts& track) { return track.compilation; }));
    int folderDisc = DiscOfFolderName(folderName);
    // A folder of singles from several albums is titled after the folder, not after one of them.
    {
        const std::vector<std::string> titles = field(&TrackFacts::album);
        album.title = MajorityOf(titles, Carriers(titles));
    }
    if (album.title.empty()) {
        album.title = CleanTagText(folderDisc > 0 && !parentName.empty() ? parentName : folderName, TagTextCharacters);
    }
    // An album artist names the album where most of its tracks carry it: one track's tag does not
    // name a compilation. Else the artist that most tracks with an artist share, but on an album
    // that most of its files flag as a compilation, where only an artist of every track does (a
    // best-of); else "Various Artists". Each row whose artist differs shows its own.
    album.artist = MajorityOf(field(&TrackFacts::albumArtist), tracks.size());
    const bool flaggedCompilation = compilationFlags * 2 > tracks.size();
    if (album.artist.empty()) {
        const std::vector<std::string> artists = field(&TrackFacts::artist);
        album.artist = flaggedCompilation ? SharedByAll(artists) : MajorityOf(artists, Carriers(artists));
        if (album.artist.empty() && Carriers(artists) > 0) {
            album.artist = "Various Artists";
        }
    }
    const std::string artistFolded = LowerAscii(album.artist);
    album.compilation = flaggedCompilation || artistFolded == "various artists" || artistFolded == "various";
    // A year that only some tracks carry is theirs, not the album's (a folder of singles). The
    // first release's year, where the tracks carry one, is the album's; a later date is its reissue.
    const int year = NumberOf(MajorityOf(yearField(&TrackFacts::year), tracks.size()));
    const int originalYear = NumberOf(MajorityOf(yearField(&TrackFacts::originalYear), tracks.size()));
    album.year = originalYear > 0 && (year == 0 || originalYear < year) ? originalYear : year;
    album.reissueYear = album.year != year ? year : 0;
    album.genre = MostCommon(field(&TrackFacts::genre));
    // One composer of every track names the album's; else a classical album's rows each name
    // theirs, and another album's none (a tagger that fills in the songwriters of a pop album).
    album.composer = SharedByAll(field(&TrackFacts::composer));
    // Classical by its genre, or by a work on its tracks; a TIT1 is a work only on an album
    // classical by its genre.
    const bool classicalGenre = LowerAscii(album.genre).find("classical") != std::string::npos;
    const bool classical = classicalGenre || std::any_of(tracks.begin(), tracks.end(), [](const TrackFacts& track) {
                               return !track.work.empty() && !track.workIsContentGroup;
                           });
    const bool rowsShowComposer = album.composer.empty() && classical;

    std::vector<int> discs;
    for (const TrackFacts& track : tracks) {
        if (track.disc > 0 && std::find(discs.begin(), discs.end(), track.disc) == discs.end()) {
            discs.push_back(track.disc);
        }
    }
    std::sort(discs.begin(), discs.end());
    if (discs.size() > 1) {
        album.discs = discs;
    } else {
        album.disc = folderDisc > 0 ? folderDisc : 0;
        // A disc tag of "2" on every track of a folder tells its disc just as its name does. So
        // does any disc of an album that the tags count as one of several ("1/2"); one of one is
        // no disc at all, whatever the folder is named.
        std::vector<std::string> totals;
        for (const TrackFacts& track : tracks) {
            totals.push_back(track.discTotal > 0 ? std::to_string(track.discTotal) : "");
        }
        const int discTotal = NumberOf(MajorityOf(totals, tracks.size()));
        if (album.disc == 0 && discs.size() == 1 && (discs[0] > 1 || discTotal > 1)) {
            album.disc = discs[0];
        }
        // Disc 1 of no count tells nothing alone: a ripper writes it on an album of one disc too.
        if (album.disc == 0 && discs.size() == 1 && discTotal == 0) {
            album.openDisc = discs[0];
            album.disc = otherDiscBeside ? discs[0] : 0;
        }
        if (discTotal == 1) {
            album.disc = 0;
        }
    }

    // A track 0 is a hidden one where the others start at 1; else 0 is a tagger's "no number".
    const bool zeroIsATrack = std::any_of(tracks.begin(), tracks.end(),
                                          [](const TrackFacts& track) { return track.track == 1 && track.side == 0; });
    // Where each track goes among the numbered, -1 for none: a hidden track first, then the plain
    // numbers, then a record's sides in their order.
    auto place = [&](const TrackFacts& track) -> int {
        if (track.side != 0) {
            return (track.side - 'A' + 1) * 1000 + track.track;
        }
        return track.track > 0 ? track.track : track.trackZero && zeroIsATrack ? 0 : -1;
    };
    // Each disc's own title, where most of its tracks carry one; a folder of one disc takes all
    // its tracks' titles.
    const bool oneDisc = album.discs.empty();
    for (int disc : oneDisc ? std::vector<int> {album.disc} : album.discs) {
        std::vector<std::string> subtitles;
        for (const TrackFacts& track : tracks) {
            if (oneDisc || track.disc == disc) {
                subtitles.push_back(track.discSubtitle);
            }
        }
        const std::string subtitle = MajorityOf(subtitles, subtitles.size());
        if (disc > 0 && disc <= 999 && !subtitle.empty()) {
            album.discSubtitles.resize(std::max(album.discSubtitles.size(), static_cast<size_t>(disc) + 1));
            album.discSubtitles[static_cast<size_t>(disc)] = subtitle;
        }
    }
    // The tracks without a disc number after the numbered discs.
    auto discOrder = [](int disc) { return disc > 0 ? disc : INT_MAX; };
    std::stable_sort(tracks.begin(), tracks.end(), [&](const TrackFacts& a, const TrackFacts& b) {
        if (a.disc != b.disc) {
            return discOrder(a.disc) < discOrder(b.disc);
        }
        const int placeOfA = place(a), placeOfB = place(b);
        if (placeOfA != placeOfB) {
            // Numbered tracks first, in order; the unnumbered after them.
            return placeOfA >= 0 && (placeOfB < 0 || placeOfA < placeOfB);
        }
        return a.fileName < b.fileName;
    });
    album.tracks.reserve(tracks.size());
    for (const TrackFacts& track : tracks) {
        AlbumTrack albumTrack;
        const int at = place(track);
        albumTrack.number = at < 0 ? std::string()
            : track.side != 0      ? std::string(1, track.side) + std::to_string(track.track)
                                   : std::to_string(track.track);
        albumTrack.disc = track.disc;
        albumTrack.title = track.title;
        albumTrack.artist = track.artist != album.artist ? track.artist : std::string();
        albumTrack.composer = rowsShowComposer ? track.composer : std::string();
        albumTrack.work = classical && (classicalGenre || !track.workIsContentGroup) ? track.work : std::string();
        album.tracksDifferInArtist = album.tracksDifferInArtist || !albumTrack.artist.empty();
        albumTrack.durationSeconds = track.durationSeconds;
        if (track.durationSeconds > 0) {
            album.totalSeconds += track.durationSeconds;
        }
        album.tracks.push_back(albumTrack);
    }
    return album;
}
