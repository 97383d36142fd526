#include "OwnFiles.h"

#include <string.h>

#include "AsciiCase.h"
#include "FolderPageName.h"

const char OwnLockName[] = "tessaline-pages.lock";

namespace {

const char OwnCoverStem[] = "tessaline-cover.";
const char* const OwnCoverExtensions[] = {"jpg", "png", "gif", "bmp"};
const char TemporaryInfix[] = ".tessaline-";
const char TemporaryExtension[] = ".tmp";
const size_t UnguessableDigitCount = 16;

}  // namespace

bool IsOwnCoverName(const std::string& name)
{
    const std::string lower = LowerAscii(name);
    const size_t stemLength = sizeof OwnCoverStem - 1;
    if (lower.compare(0, stemLength, OwnCoverStem) != 0) {
        return false;
    }
    for (const char* extension : OwnCoverExtensions) {
        if (lower.compare(stemLength, std::string::npos, extension) == 0) {
            return true;
        }
    }
    return false;
}

std::string OwnCoverName(const std::string& imageBytes)
{
    const char* extension = "jpg";
    if (imageBytes.compare(0, 8, "\x89PNG\r\n\x1A\n", 8) == 0) {
        extension = "png";
    } else if (imageBytes.compare(0, 3, "GIF") == 0) {
        extension = "gif";
    } else if (imageBytes.compare(0, 2, "BM") == 0) {
        extension = "bmp";
    }
    return std::string(OwnCoverStem) + extension;
}

std::string OwnTemporarySuffix(uint32_t processId, const std::string& unguessableDigits)
{
    return TemporaryInfix + std::to_string(processId) + "-" + unguessableDigits + TemporaryExtension;
}

bool SplitTemporaryName(const std::string& name, std::string& target)
{
    const std::string lower = LowerAscii(name);
    const size_t extensionLength = sizeof TemporaryExtension - 1;
    if (lower.size() <= extensionLength ||
        lower.compare(lower.size() - extensionLength, extensionLength, TemporaryExtension) != 0) {
        return false;
    }
    const std::string withoutExtension = lower.substr(0, lower.size() - extensionLength);
    const size_t infix = withoutExtension.rfind(TemporaryInfix);
    if (infix == std::string::npos) {
        return false;
    }
    const std::string tail = withoutExtension.substr(infix + sizeof TemporaryInfix - 1);
    const size_t dash = tail.find('-');
    const std::string digits = tail.substr(0, dash);
    if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    if (dash != std::string::npos) {
        const std::string random = tail.substr(dash + 1);
        if (random.size() != UnguessableDigitCount ||
            random.find_first_not_of("0123456789abcdef") != std::string::npos) {
            return false;
        }
    }
    target = withoutExtension.substr(0, infix);
    return true;
}

bool IsOwnTemporaryName(const std::string& name)
{
    std::string target;
    return SplitTemporaryName(name, target) && (target == FolderPageName || IsOwnCoverName(target));
}

bool PageRefersTo(const std::string& pageBytes, const std::string& fileName)
{
    // Our names are ASCII, so a search in lower case finds them however a page spells them; a
    // longer name that holds ours only keeps a file that could have gone.
    return !fileName.empty() && LowerAscii(pageBytes).find(LowerAscii(fileName)) != std::string::npos;
}

std::vector<std::string> OwnFilesToRemove(const std::vector<std::string>& names, PageKnown page,
                                          const std::string& pageBytes)
{
    std::vector<std::string> going;
    for (const std::string& name : names) {
        bool unusedCover = IsOwnCoverName(name) &&
            (page == PageKnown::None || (page == PageKnown::Read && !PageRefersTo(pageBytes, name)));
        if (IsOwnTemporaryName(name) || unusedCover) {
            going.push_back(name);
        }
    }
    return going;
}
