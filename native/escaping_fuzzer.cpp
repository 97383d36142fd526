// Escaping against the reference, into a buffer of exactly three times the address's length.
#include <stdint.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "ReferenceRules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string address(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<char[]> escaped(new char[size * 3 + 1]);
    size_t length = EscapeAddress(address.data(), address.size(), escaped.get());
    if (std::string(escaped.get(), length) != ReferenceEscape(address)) {
        abort();
    }
    for (unsigned char byte : address) {
        if (IsAddressSafeChar(byte) != ReferenceIsSafe(byte)) {
            abort();
        }
    }
    return 0;
}
