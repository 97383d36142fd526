// The growable text against a std::string, through any sequence of its operations; what it holds
// is released at the end, so LeakSanitizer sees a leak.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "Text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    Text text = {};
    std::string model;
    while (input.remaining_bytes() > 0) {
        int operation = input.ConsumeIntegralInRange<int>(0, 3);
        std::string piece = input.ConsumeRandomLengthString(200);
        switch (operation) {
        case 0:
            if (TextAssign(text, piece.data(), piece.size())) {
                model = piece;
            }
            break;
        case 1:
            if (TextAppend(text, piece.data(), piece.size())) {
                model += piece;
            }
            break;
        case 2: {
            size_t length = input.ConsumeIntegralInRange<size_t>(0, 400);
            TextTruncate(text, length);
            if (length < model.size()) {
                model.resize(length);
            }
            break;
        }
        default:
            if (!TextReserve(text, input.ConsumeIntegralInRange<size_t>(0, 1000))) {
                abort();
            }
            break;
        }
        if (text.length != model.size() || text.capacity < text.length) {
            abort();
        }
        if (text.bytes != nullptr &&
            (memcmp(text.bytes, model.data(), model.size()) != 0 || text.bytes[text.length] != '\0')) {
            abort();
        }
    }
    TextRelease(text);
    return 0;
}
