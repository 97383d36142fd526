#include "PageContent.h"

#include <string.h>

#include "AsciiCase.h"

namespace {

const char FileAddressPrefix[] = "file:///";
const size_t FileAddressPrefixLength = sizeof FileAddressPrefix - 1;

int HexDigitValue(char digit)
{
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    if (digit >= 'A' && digit <= 'F') {
        return digit - 'A' + 10;
    }
    if (digit >= 'a' && digit <= 'f') {
        return digit - 'a' + 10;
    }
    return -1;
}

// Position of `needle` (lower-case ASCII) in `text` from `start`, letter case ignored.
size_t FindIgnoringCase(const std::string& text, const char* needle, size_t start)
{
    size_t needleLength = strlen(needle);
    for (size_t at = start; at + needleLength <= text.size(); ++at) {
        size_t matched = 0;
        while (matched < needleLength && LowerAscii(text[at + matched]) == needle[matched]) {
            ++matched;
        }
        if (matched == needleLength) {
            return at;
        }
    }
    return std::string::npos;
}

bool IsSpace(char byte)
{
    return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n' || byte == '\f';
}

// Undoes the character references that page titles and track lists commonly carry.
std::string DecodeReferences(const std::string& text)
{
    static const struct {
        const char* name;
        char byte;
    } references[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&apos;", '\''}};
    std::string decoded;
    for (size_t at = 0; at < text.size();) {
        bool replaced = false;
        if (text[at] == '&') {
            for (const auto& reference : references) {
                size_t length = strlen(reference.name);
                if (text.compare(at, length, reference.name) == 0) {
                    decoded += reference.byte;
                    at += length;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) {
            decoded += text[at++];
        }
    }
    return decoded;
}

std::string CollapseSpaces(const std::string& text)
{
    std::string collapsed;
    for (char byte : text) {
        if (IsSpace(byte)) {
            if (!collapsed.empty() && collapsed.back() != ' ') {
                collapsed += ' ';
            }
        } else {
            collapsed += byte;
        }
    }
    if (!collapsed.empty() && collapsed.back() == ' ') {
        collapsed.pop_back();
    }
    return collapsed;
}

bool IsLineBreakingTag(const std::string& name)
{
    static const char* const names[] = {"br", "p",   "/p",    "div",    "/div",  "li",    "tr", "/tr",
                                        "h1", "/h1", "h2",    "/h2",    "h3",    "/h3",   "ol", "/ol",
                                        "ul", "/ul", "table", "/table", "title", "/title"};
    for (const char* candidate : names) {
        if (name == candidate) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<std::string> FilePathOfAddress(const std::string& address)
{
    if (address.size() <= FileAddressPrefixLength ||
        address.compare(0, FileAddressPrefixLength, FileAddressPrefix) != 0) {
        return std::nullopt;
    }
    std::string path;
    for (size_t at = FileAddressPrefixLength; at < address.size(); ++at) {
        int high = address[at] == '%' && at + 2 < address.size() ? HexDigitValue(address[at + 1]) : -1;
        int low = high >= 0 ? HexDigitValue(address[at + 2]) : -1;
        if (low >= 0) {
            path += static_cast<char>(high * 16 + low);
            at += 2;
        } else {
            path += address[at];
        }
    }
    if (path.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return path;
}

std::string PageTitle(const std::string& html)
{
    size_t open = FindIgnoringCase(html, "<title", 0);
    if (open == std::string::npos) {
        return "";
    }
    size_t start = html.find('>', open);
    if (start == std::string::npos) {
        return "";
    }
    ++start;
    size_t end = FindIgnoringCase(html, "</title", start);
    if (end == std::string::npos) {
        return "";
    }
    return CollapseSpaces(DecodeReferences(html.substr(start, end - start)));
}

std::string PageText(const std::string& html, size_t maxLines)
{
    // Cells of a table row stand apart on the row's line, as a browser draws them side by side;
    // within a row a <br> parts its text as a cell does, so that a row stays one line.
    static const char CellGap[] = "   ";
    std::string lines, cells, line;
    size_t lineCount = 0;
    auto endCell = [&] {
        std::string text = CollapseSpaces(DecodeReferences(line));
        line.clear();
        if (!text.empty()) {
            cells += (cells.empty() ? "" : CellGap) + text;
        }
    };
    auto endLine = [&] {
        endCell();
        if (!cells.empty() && lineCount < maxLines) {
            lines += cells + "\n";
            ++lineCount;
        }
        cells.clear();
    };
    bool inHead = false, inRow = false;
    for (size_t at = 0; at < html.size();) {
        if (html[at] != '<') {
            if (!inHead) {
                line += html[at];
            }
            ++at;
            continue;
        }
        size_t close = html.find('>', at);
        if (close == std::string::npos) {
            break;
        }
        // The tag's name, lower-case, with the "/" of a closing tag kept: "br", "/p".
        std::string name;
        for (size_t in = at + 1; in < close && !IsSpace(html[in]) && (html[in] != '/' || in == at + 1); ++in) {
            name += LowerAscii(html[in]);
        }
        if (name == "head") {
            inHead = true;
        } else if (name == "/head") {
            inHead = false;
        }
        if (name == "td" || name == "th" || (name == "br" && inRow)) {
            endCell();
        } else if (IsLineBreakingTag(name)) {
            endLine();
        }
        if (name == "tr") {
            inRow = true;
        } else if (name == "/tr" || name == "table" || name == "/table") {
            inRow = false;
        }
        at = close + 1;
    }
    endLine();
    return lines;
}
