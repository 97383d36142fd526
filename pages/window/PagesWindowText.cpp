#include "PagesWindowText.h"

#include <algorithm>

namespace {

std::wstring Counted(int count, NumberText number, const CountedNoun& noun)
{
    const std::string word = NounFor(count, noun);  // ASCII
    return number(count) + L" " + std::wstring(word.begin(), word.end());
}

}  // namespace

std::wstring ShareDoneText(int done, int total, NumberText number)
{
    total = std::max(total, 0);
    done = std::min(std::max(done, 0), total);
    return number(done) + L" of " + Counted(total, number, FolderNoun);
}

std::wstring EndText(int foldersRead, int albumFolders, bool cancelled, NumberText number)
{
    return std::wstring(cancelled ? L"Cancelled after " : L"Done: ") + Counted(foldersRead, number, FolderNoun) +
        L" read, " + Counted(albumFolders, number, AlbumFolderNoun) + L".";
}

std::wstring CountsText(const WalkCounts& counts, NumberText number)
{
    std::wstring text;
    for (const RunCount& kind : RunCounts) {
        const std::string word = kind.word;  // ASCII
        text +=
            (text.empty() ? L"" : L", ") + number(counts.*kind.count) + L" " + std::wstring(word.begin(), word.end());
    }
    if (counts.library != LibraryAction::None) {
        const std::string word = LibraryActionWord(counts.library);  // ASCII
        text += L"; library page " + std::wstring(word.begin(), word.end());
    }
    return text;
}

std::wstring KeptLine(const std::wstring& folder, KeptBecause why)
{
    const std::string reason = KeptReasonText(why);  // ASCII
    return folder + L": kept, " + std::wstring(reason.begin(), reason.end());
}

std::wstring LinesForClipboard(const std::vector<std::wstring>& lines)
{
    std::wstring text;
    for (const std::wstring& line : lines) {
        text += line + L"\r\n";
    }
    return text;
}
