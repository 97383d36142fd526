#include "Mp4Covers.h"

#include <string.h>

#include <string>

#include "ByteOrder.h"

namespace {

const int AtomsLimit = 4096;

struct Atom {
    uint64_t start = 0, length = 0;
    uint64_t childrenStart = 0;  // where its children begin, for the containers walked here
    bool wide = false;  // its length in 64 bits
};

// The atom named `name` among those from `from` to `end`; false where it is not there or one of
// them does not fit.
bool FindAtom(ByteSource& file, uint64_t from, uint64_t end, const char* name, Atom& found)
{
    uint64_t at = from;
    for (int count = 0; count < AtomsLimit && at + 8 <= end; ++count) {
        const std::string header = file.Bytes(at, 16);
        if (header.size() < 8) {
            return false;
        }
        uint64_t length = BigEndianAt(header, 0, 4);
        bool wide = false;
        if (length == 1) {
            if (header.size() < 16) {
                return false;
            }
            length = BigEndianAt(header, 8, 8);
            wide = true;
        } else if (length == 0) {
            length = end - at;  // to the end
        }
        if (length < (wide ? 16u : 8u) || length > end - at) {
            return false;
        }
        if (header.compare(4, 4, name) == 0) {
            found.start = at;
            found.length = length;
            found.wide = wide;
            found.childrenStart = at + (wide ? 16 : 8);
            return true;
        }
        at += length;
    }
    return false;
}

}  // namespace

bool FileWithoutCovers(ByteSource& file, Mp4WithoutCovers& result)
{
    result = Mp4WithoutCovers();
    const uint64_t size = file.Size();
    const std::string start = file.Bytes(4, 4);
    if (start != "ftyp") {
        return false;
    }
    Atom moov, udta, meta, ilst, covr;
    if (!FindAtom(file, 0, size, "moov", moov) ||
        !FindAtom(file, moov.childrenStart, moov.start + moov.length, "udta", udta) ||
        !FindAtom(file, udta.childrenStart, udta.start + udta.length, "meta", meta)) {
        return false;
    }
    // meta is a full atom (its version and flags first) but where a child's name follows at once,
    // as the tag library reads it.
    const std::string afterMeta = file.Bytes(meta.childrenStart, 8);
    if (afterMeta.size() < 8) {
        return false;
    }
    bool fullAtom = true;
    for (const char* child : {"hdlr", "ilst", "mhdr", "ctry", "lang"}) {
        fullAtom = fullAtom && afterMeta.compare(4, 4, child) != 0;
    }
    const uint64_t metaChildren = meta.childrenStart + (fullAtom ? 4 : 0);
    if (!FindAtom(file, metaChildren, meta.start + meta.length, "ilst", ilst) ||
        !FindAtom(file, ilst.childrenStart, ilst.start + ilst.length, "covr", covr)) {
        return false;
    }
    for (const Atom* holder : {&moov, &udta, &meta, &ilst, &covr}) {
        if (holder->wide) {
            return false;
        }
    }
    // Its images: "data" atoms, each its length, name, type and locale, then the image.
    uint64_t at = covr.childrenStart;
    const uint64_t end = covr.start + covr.length;
    for (int count = 0; count < AtomsLimit && at + 16 <= end; ++count) {
        const std::string header = file.Bytes(at, 16);
        const uint64_t length = header.size() == 16 ? BigEndianAt(header, 0, 4) : 0;
        if (length < 16 || length > end - at || header.compare(4, 4, "data") != 0) {
            break;
        }
        // The images that the tag library takes: of no stated type, a GIF, JPEG, PNG or BMP.
        const uint64_t type = BigEndianAt(header, 8, 4);
        if (type == 0 || type == 12 || type == 13 || type == 14 || type == 27) {
            result.covers.push_back({0, at + 16, static_cast<uint32_t>(length - 16)});
        }
        at += length;
    }
    if (result.covers.empty()) {
        return false;
    }
    for (const Atom* holder : {&moov, &udta, &meta, &ilst}) {
        result.lengths.push_back({holder->start, static_cast<uint32_t>(holder->length - covr.length)});
    }
    result.coversStart = covr.start;
    result.coversLength = covr.length;
    return true;
}
