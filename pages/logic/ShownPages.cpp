#include "ShownPages.h"

#include <algorithm>

#include "OwnFiles.h"
#include "TagText.h"

const char ShownNamePrefix[] = "tessaline-shown-";

namespace {

const char PageExtension[] = ".html";
const char CoverInfix[] = "-cover.";
const size_t NameLimit = 32;

// The page's own part of a shown page's or a cover's name ("1a2b3c4d"), "" where it is neither.
std::string ShownStem(const std::string& name, bool& isPage)
{
    const std::string lower = LowerAscii(name);
    const size_t prefixLength = sizeof ShownNamePrefix - 1;
    if (lower.compare(0, prefixLength, ShownNamePrefix) != 0) {
        return "";
    }
    size_t end = prefixLength;
    while (end < lower.size() && end - prefixLength < NameLimit + 1 &&
           ((lower[end] >= 'a' && lower[end] <= 'z') || (lower[end] >= '0' && lower[end] <= '9'))) {
        ++end;
    }
    const std::string stem = lower.substr(prefixLength, end - prefixLength);
    if (stem.empty() || stem.size() > NameLimit) {
        return "";
    }
    const std::string rest = lower.substr(end);
    isPage = rest == PageExtension;
    if (isPage) {
        return stem;
    }
    const size_t infixLength = sizeof CoverInfix - 1;
    if (rest.compare(0, infixLength, CoverInfix) == 0 &&
        IsOwnCoverName("tessaline-cover." + rest.substr(infixLength))) {
        return stem;
    }
    return "";
}

}  // namespace

bool IsShownPageName(const std::string& name)
{
    bool isPage = false;
    return !ShownStem(name, isPage).empty() && isPage;
}

std::string ShownCoverName(const std::string& pageName, const std::string& imageBytes)
{
    const std::string ownName = OwnCoverName(imageBytes);  // "tessaline-cover.EXT"
    return pageName.substr(0, pageName.size() - (sizeof PageExtension - 1)) + CoverInfix +
        ownName.substr(ownName.find('.') + 1);
}

std::string FileAddress(const std::string& codePageBytes)
{
    static const char Digits[] = "0123456789ABCDEF";
    std::string address = "file:///";
    for (unsigned char byte : codePageBytes) {
        bool safe = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
            byte == '-' || byte == '.' || byte == '/' || byte == ':' || byte == '\\';
        if (safe) {
            address += static_cast<char>(byte);
        } else {
            address += '%';
            address += Digits[byte >> 4];
            address += Digits[byte & 0x0F];
        }
    }
    return address;
}

std::vector<std::string> ShownFilesToRemove(std::vector<ShownFile> files, size_t kept)
{
    kept = std::max<size_t>(kept, 2);
    // The most recent first; of two shown at the same moment, the one of the lower name.
    std::sort(files.begin(), files.end(), [](const ShownFile& a, const ShownFile& b) {
        return a.writeTime != b.writeTime ? a.writeTime > b.writeTime : a.name < b.name;
    });
    std::vector<std::string> keptStems, removed;
    for (const ShownFile& file : files) {
        bool isPage = false;
        std::string stem = ShownStem(file.name, isPage);
        // A cover counts as its page does: one that another run has just written, before its page,
        // is as recent as that page will be.
        if (!stem.empty() && keptStems.size() < kept &&
            std::find(keptStems.begin(), keptStems.end(), stem) == keptStems.end()) {
            keptStems.push_back(stem);
        }
    }
    for (const ShownFile& file : files) {
        bool isPage = false;
        std::string stem = ShownStem(file.name, isPage), target;
        if (!stem.empty() && std::find(keptStems.begin(), keptStems.end(), stem) == keptStems.end()) {
            removed.push_back(file.name);
        } else if (stem.empty() && SplitTemporaryName(file.name, target) && !ShownStem(target, isPage).empty()) {
            // Every write there is made under the folder's hold, as this is: a temporary file that
            // it sees is a killed run's.
            removed.push_back(file.name);
        }
    }
    return removed;
}
