// Quoting an argument onto a command line against the C runtime's parser: whatever the text, the
// line reads back as the program's name and exactly that text, or the quoting says it does not fit;
// and the page maker's whole line with that text as its folder and its page.
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "ReferenceRules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Two bytes a character, as a wide path has them; the first byte picks the buffer's room.
    if (size < 1) {
        return 0;
    }
    const size_t capacity = 4 + data[0];
    std::wstring argument;
    for (size_t at = 1; at + 1 < size; at += 2) {
        argument += static_cast<wchar_t>(data[at] | data[at + 1] << 8);
    }
    if (argument.find(L'\0') != std::wstring::npos) {
        return 0;  // a path holds no NUL
    }
    std::vector<wchar_t> line(capacity, L'?');
    line[0] = L'p';
    size_t length = AppendQuotedArgument(line.data(), capacity, 1, argument.data(), argument.size());
    if (length == 0) {
        // Refused only where even the plainest form could not fit: the name, the blank, both quotes
        // and the NUL.
        if (argument.size() + 5 <= capacity && argument.find_first_of(L"\\\"") == std::wstring::npos) {
            abort();
        }
        return 0;
    }
    if (length >= capacity || line[length] != L'\0') {
        abort();
    }
    std::vector<std::wstring> arguments = ReferenceArguments(std::wstring(line.data(), length));
    if (arguments.size() != 2 || arguments[0] != L"p" || arguments[1] != argument) {
        abort();
    }

    // The page maker's whole line, with the text as the folder and as the page, reads back the same.
    const std::wstring program = L"C:\\Player\\Plugins\\tessaline-pages.exe";
    std::vector<wchar_t> whole(capacity * 3 + 64, L'?');
    length = BuildShowCommandLine(whole.data(), whole.size(), program.data(), program.size(), argument.data(),
                                  argument.size(), argument.data(), argument.size(), data[0] * 16777619u, 177);
    if (length == 0) {
        return 0;
    }
    const std::vector<std::wstring> expected = {
        program, L"--show", argument, argument, L"--notify", std::to_wstring(data[0] * 16777619u), L"177"};
    if (length >= whole.size() || whole[length] != L'\0' ||
        ReferenceArguments(std::wstring(whole.data(), length)) != expected) {
        abort();
    }
    return 0;
}
