#include "TextRules.h"

#include <string.h>

#include "MakerAddresses.h"

void LeadByteSetFromRanges(LeadByteSet& set, const unsigned char* ranges, size_t rangeBytes)
{
    memset(set.isLeadByte, 0, sizeof set.isLeadByte);
    for (size_t pair = 0; pair + 1 < rangeBytes; pair += 2) {
        unsigned first = ranges[pair];
        unsigned last = ranges[pair + 1];
        if (first == 0 && last == 0) {
            break;
        }
        for (unsigned byte = first; byte <= last; ++byte) {
            set.isLeadByte[byte] = true;
        }
    }
}

// Reads the text forwards from its first byte: only then is it known which bytes are the second
// halves of double-byte characters, and those may have the value of "\" (0x5C) or ":".
static size_t LengthThroughLastSeparator(const char* text, size_t length, bool colonSeparates,
                                         const LeadByteSet* leadBytes)
{
    size_t partLength = 0;
    for (size_t at = 0; at < length; ++at) {
        unsigned char byte = static_cast<unsigned char>(text[at]);
        if (leadBytes != nullptr && leadBytes->isLeadByte[byte]) {
            ++at;  // the second byte completes the character and is never a separator
        } else if (byte == '\\' || (colonSeparates && byte == ':')) {
            partLength = at + 1;
        }
    }
    return partLength;
}

size_t FolderPartLength(const char* name, size_t length, const LeadByteSet* leadBytes)
{
    return LengthThroughLastSeparator(name, length, true, leadBytes);
}

size_t DirectoryPartLength(const char* path, size_t length, const LeadByteSet* leadBytes)
{
    return LengthThroughLastSeparator(path, length, false, leadBytes);
}

bool ReplaceFileNamePart(char* path, size_t capacity, size_t length, const char* fileName, const LeadByteSet* leadBytes)
{
    size_t directoryLength = DirectoryPartLength(path, length, leadBytes);
    size_t fileNameLength = strlen(fileName);
    if (directoryLength + fileNameLength >= capacity) {
        return false;
    }
    memcpy(path + directoryLength, fileName, fileNameLength + 1);
    return true;
}

bool ReplaceWideFileNamePart(wchar_t* path, size_t capacity, size_t length, const wchar_t* fileName)
{
    size_t directoryLength = 0;
    for (size_t at = 0; at < length; ++at) {
        if (path[at] == L'\\') {
            directoryLength = at + 1;
        }
    }
    size_t fileNameLength = 0;
    while (fileName[fileNameLength] != L'\0') {
        ++fileNameLength;
    }
    if (directoryLength + fileNameLength >= capacity) {
        return false;
    }
    memcpy(path + directoryLength, fileName, (fileNameLength + 1) * sizeof *fileName);
    return true;
}

bool IsAddressSafeChar(unsigned char byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
        byte == '-' || byte == '.' || byte == '/' || byte == ':' || byte == '\\';
}

size_t EscapeAddress(const char* address, size_t length, char* escaped)
{
    static const char HexDigits[] = "0123456789ABCDEF";
    size_t escapedLength = 0;
    for (size_t at = 0; at < length; ++at) {
        unsigned char byte = static_cast<unsigned char>(address[at]);
        if (IsAddressSafeChar(byte)) {
            escaped[escapedLength++] = static_cast<char>(byte);
        } else {
            escaped[escapedLength++] = '%';
            escaped[escapedLength++] = HexDigits[byte >> 4];
            escaped[escapedLength++] = HexDigits[byte & 0x0F];
        }
    }
    return escapedLength;
}

uint32_t NextMarker(uint32_t& state)
{
    state = state * 134775813u + 1u;
    return static_cast<uint32_t>((static_cast<uint64_t>(state) * 99999u) >> 32);
}

size_t FormatSignedDecimal(int32_t value, char (&text)[DecimalTextSize])
{
    char digits[DecimalTextSize];
    size_t digitCount = 0;
    // Work on the magnitude as unsigned, so that the lowest value has one too.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    do {
        digits[digitCount++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);

    size_t length = 0;
    if (value < 0) {
        text[length++] = '-';
    }
    while (digitCount > 0) {
        text[length++] = digits[--digitCount];
    }
    text[length] = '\0';
    return length;
}

size_t BuildDescription(char* description, size_t capacity, const char* title, const char* fileName)
{
    if (capacity == 0) {
        return 0;
    }
    const char* pieces[] = {title, " Plug-In v1.0 {", fileName, "}"};
    size_t length = 0;
    for (const char* piece : pieces) {
        for (; *piece != '\0' && length + 1 < capacity; ++piece) {
            description[length++] = *piece;
        }
    }
    description[length] = '\0';
    return length;
}

const char FallbackPage[] =
    "<html><meta http-equiv=\"refresh\" content=\"30;URL=" PRODUCT_PAGE_ADDRESS_TEXT "\">\r\n"
    "<body link=\"#3399CC\" vlink=\"#3399CC\" alink=\"#3399CC\" bgcolor=\"#000000\"> <p><font "
    "color=\"#FFFFFF\">Possible reasons of appearing this text:<br>\r\n"
    "1. You don't have file 'index.html' in folder with MPEGs<br>2. The name of information file must be "
    "'index.html'<br><br>\r\n"
    "After 30 seconds you will be redirected to Morvandel Home Page<br>\r\n"
    "</font></p></body></html>\r\n";
const size_t FallbackPageLength = sizeof FallbackPage - 1;

size_t AppendQuotedArgument(wchar_t* commandLine, size_t capacity, size_t length, const wchar_t* argument,
                            size_t argumentLength)
{
    // Room for the blank and the two quotes; a backslash or a quote takes at most two.
    auto put = [&](wchar_t character) {
        if (length + 1 >= capacity) {
            return false;
        }
        commandLine[length++] = character;
        return true;
    };
    if (capacity == 0 || !put(L' ') || !put(L'"')) {
        return 0;
    }
    size_t backslashes = 0;
    for (size_t at = 0; at < argumentLength; ++at) {
        wchar_t character = argument[at];
        if (character == L'\\') {
            ++backslashes;
            if (!put(character)) {
                return 0;
            }
            continue;
        }
        if (character == L'"') {
            // The backslashes before it doubled, then the quote escaped.
            for (size_t extra = 0; extra < backslashes + 1; ++extra) {
                if (!put(L'\\')) {
                    return 0;
                }
            }
        }
        backslashes = 0;
        if (!put(character)) {
            return 0;
        }
    }
    // The backslashes before the closing quote doubled.
    for (size_t extra = 0; extra < backslashes; ++extra) {
        if (!put(L'\\')) {
            return 0;
        }
    }
    if (!put(L'"')) {
        return 0;
    }
    commandLine[length] = L'\0';
    return length;
}

bool IsDriveOrSharePath(const char* folder, size_t length, const LeadByteSet* leadBytes)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(folder);
    if (length >= 3 && ((bytes[0] >= 'A' && bytes[0] <= 'Z') || (bytes[0] >= 'a' && bytes[0] <= 'z')) &&
        bytes[1] == ':' && bytes[2] == '\\') {
        return true;
    }
    if (length < 2 || bytes[0] != '\\' || bytes[1] != '\\') {
        return false;
    }
    // The server's and the share's names, each ended by a backslash.
    size_t at = 2;
    for (int part = 0; part < 2; ++part) {
        size_t start = at;
        while (at < length && bytes[at] != '\\') {
            at += leadBytes != nullptr && leadBytes->isLeadByte[bytes[at]] && at + 1 < length ? 2 : 1;
        }
        if (at == start || at >= length) {
            return false;
        }
        ++at;
    }
    return true;
}

size_t ShownPageName(const char* folder, size_t length, char (&name)[ShownPageNameSize])
{
    // FNV-1a over the bytes, ASCII letters in lower case: the file system takes either case.
    uint32_t hash = 2166136261u;
    for (size_t at = 0; at < length; ++at) {
        unsigned char byte = static_cast<unsigned char>(folder[at]);
        if (byte >= 'A' && byte <= 'Z') {
            byte = static_cast<unsigned char>(byte - 'A' + 'a');
        }
        hash = (hash ^ byte) * 16777619u;
    }
    static const char Prefix[] = "tessaline-shown-";
    static const char Extension[] = ".html";
    static const char Digits[] = "0123456789abcdef";
    size_t written = 0;
    for (size_t at = 0; Prefix[at] != '\0'; ++at) {
        name[written++] = Prefix[at];
    }
    for (int shift = 28; shift >= 0; shift -= 4) {
        name[written++] = Digits[(hash >> shift) & 0x0F];
    }
    for (size_t at = 0; Extension[at] != '\0'; ++at) {
        name[written++] = Extension[at];
    }
    name[written] = '\0';
    return written;
}

namespace {

// Appends `text` (`textLength` characters) to the line; 0 when it does not fit with its NUL.
size_t AppendWide(wchar_t* line, size_t capacity, size_t length, const wchar_t* text, size_t textLength)
{
    if (length >= capacity || textLength >= capacity - length) {
        return 0;
    }
    for (size_t at = 0; at < textLength; ++at) {
        line[length++] = text[at];
    }
    line[length] = L'\0';
    return length;
}

// Appends a blank and the decimal digits of `value`.
size_t AppendBlankAndDecimal(wchar_t* line, size_t capacity, size_t length, uint32_t value)
{
    const size_t Room = 11;  // a blank and the ten digits of the largest value
    wchar_t digits[Room];
    size_t start = Room;
    do {
        digits[--start] = static_cast<wchar_t>(L'0' + value % 10);
        value /= 10;
    } while (value != 0);
    digits[--start] = L' ';
    return AppendWide(line, capacity, length, digits + start, Room - start);
}

}  // namespace

size_t BuildShowCommandLine(wchar_t* commandLine, size_t capacity, const wchar_t* program, size_t programLength,
                            const wchar_t* folder, size_t folderLength, const wchar_t* page, size_t pageLength,
                            uint32_t window, uint32_t timer)
{
    // The program's own name is read up to its closing quote, with no escapes: it holds no quote.
    size_t length = AppendWide(commandLine, capacity, 0, L"\"", 1);
    if (length != 0) {
        length = AppendWide(commandLine, capacity, length, program, programLength);
    }
    if (length != 0) {
        length = AppendWide(commandLine, capacity, length, L"\" --show", 8);
    }
    if (length != 0) {
        length = AppendQuotedArgument(commandLine, capacity, length, folder, folderLength);
    }
    if (length != 0) {
        length = AppendQuotedArgument(commandLine, capacity, length, page, pageLength);
    }
    if (length != 0) {
        length = AppendWide(commandLine, capacity, length, L" --notify", 9);
    }
    if (length != 0) {
        length = AppendBlankAndDecimal(commandLine, capacity, length, window);
    }
    if (length != 0) {
        length = AppendBlankAndDecimal(commandLine, capacity, length, timer);
    }
    return length;
}

size_t FormatTemporarySuffix(char (&suffix)[TemporarySuffixSize], uint32_t processId, const char* unguessableDigits)
{
    static const char Infix[] = ".tessaline-";
    static const char Extension[] = ".tmp";
    const size_t unguessableLength = 16;
    size_t length = 0;
    memcpy(suffix, Infix, sizeof Infix - 1);
    length += sizeof Infix - 1;
    char digits[10];
    size_t digitCount = 0;
    do {
        digits[digitCount++] = static_cast<char>('0' + processId % 10);
        processId /= 10;
    } while (processId != 0);
    while (digitCount > 0) {
        suffix[length++] = digits[--digitCount];
    }
    suffix[length++] = '-';
    memcpy(suffix + length, unguessableDigits, unguessableLength);
    length += unguessableLength;
    memcpy(suffix + length, Extension, sizeof Extension);  // its NUL too
    return length + sizeof Extension - 1;
}
