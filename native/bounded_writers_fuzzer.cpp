// The writers into fixed buffers, each given a buffer of exactly the size it is told: the settings
// path, the description, the decimal text and the lead-byte ranges.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "ReferenceRules.h"

namespace {

void CheckReplaceFileNamePart(FuzzedDataProvider& input)
{
    bool doubleByte = input.ConsumeBool();
    size_t capacity = input.ConsumeIntegralInRange<size_t>(1, 600);
    std::string fileName = input.ConsumeRandomLengthString(300);
    fileName = fileName.substr(0, fileName.find('\0'));
    std::string path = input.ConsumeRandomLengthString(capacity - 1);
    path = path.substr(0, path.find('\0'));

    std::unique_ptr<char[]> buffer(new char[capacity]);
    memcpy(buffer.get(), path.c_str(), path.size() + 1);
    static const LeadByteSet codePage932 = CodePage932LeadBytes();
    bool fitted =
        ReplaceFileNamePart(buffer.get(), capacity, path.size(), fileName.c_str(), doubleByte ? &codePage932 : nullptr);
    std::string expected = path.substr(0, ReferencePartLength(path, doubleByte, false)) + fileName;
    if (fitted != (expected.size() + 1 <= capacity) || (fitted && expected != buffer.get())) {
        abort();
    }
}

void CheckBuildDescription(FuzzedDataProvider& input)
{
    size_t capacity = input.ConsumeIntegralInRange<size_t>(0, 600);
    std::string title = input.ConsumeRandomLengthString(300);
    title = title.substr(0, title.find('\0'));
    std::string fileName = input.ConsumeRandomLengthString(300);
    fileName = fileName.substr(0, fileName.find('\0'));

    std::unique_ptr<char[]> buffer(new char[capacity == 0 ? 1 : capacity]);
    size_t length = BuildDescription(capacity == 0 ? nullptr : buffer.get(), capacity, title.c_str(), fileName.c_str());
    std::string whole = title + " Plug-In v1.0 {" + fileName + "}";
    std::string expected = capacity == 0 ? "" : whole.substr(0, capacity - 1);
    if (length != expected.size() || (capacity > 0 && expected != buffer.get())) {
        abort();
    }
}

void CheckNumbers(FuzzedDataProvider& input)
{
    int32_t value = input.ConsumeIntegral<int32_t>();
    char text[DecimalTextSize];
    size_t length = FormatSignedDecimal(value, text);
    if (std::to_string(value) != text || length != strlen(text)) {
        abort();
    }
}

// Held against the rule as Windows states it, byte by byte: a byte is a lead byte when it lies
// within a (first, last) pair that comes before the first (0, 0) pair, a lone last byte being no
// pair. The ranges are read from a buffer of exactly their size.
void CheckLeadByteRanges(FuzzedDataProvider& input)
{
    size_t rangeBytes = input.ConsumeIntegralInRange<size_t>(0, 16);
    std::string ranges = input.ConsumeBytesAsString(rangeBytes);
    std::unique_ptr<unsigned char[]> exact(new unsigned char[ranges.size()]);
    memcpy(exact.get(), ranges.data(), ranges.size());
    LeadByteSet set;
    LeadByteSetFromRanges(set, exact.get(), ranges.size());

    size_t pairs = ranges.size() / 2;
    for (size_t pair = 0; pair < pairs; ++pair) {
        if (ranges[2 * pair] == '\0' && ranges[2 * pair + 1] == '\0') {
            pairs = pair;
        }
    }
    for (unsigned byte = 0; byte < 256; ++byte) {
        bool inSomePair = false;
        for (size_t pair = 0; pair < pairs; ++pair) {
            unsigned char first = static_cast<unsigned char>(ranges[2 * pair]);
            unsigned char last = static_cast<unsigned char>(ranges[2 * pair + 1]);
            inSomePair = inSomePair || (first <= byte && byte <= last);
        }
        if (set.isLeadByte[byte] != inSomePair) {
            abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    switch (input.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
        CheckReplaceFileNamePart(input);
        break;
    case 1:
        CheckBuildDescription(input);
        break;
    case 2:
        CheckNumbers(input);
        break;
    default:
        CheckLeadByteRanges(input);
        break;
    }
    return 0;
}
