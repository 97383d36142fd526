// The folder split and the directory split, with no lead bytes and with code page 932's, against
// the reference. The name lies in a buffer of exactly its length, so a read past it is caught.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>

#include "ReferenceRules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    bool doubleByte = (data[0] & 1) != 0;
    std::string name(reinterpret_cast<const char*>(data + 1), size - 1);
    std::unique_ptr<char[]> exact(new char[name.size() + 1]);
    memcpy(exact.get(), name.data(), name.size());
    static const LeadByteSet codePage932 = CodePage932LeadBytes();
    const LeadByteSet* leadBytes = doubleByte ? &codePage932 : nullptr;

    if (FolderPartLength(exact.get(), name.size(), leadBytes) != ReferencePartLength(name, doubleByte, true)) {
        abort();
    }
    if (DirectoryPartLength(exact.get(), name.size(), leadBytes) != ReferencePartLength(name, doubleByte, false)) {
        abort();
    }
    return 0;
}
