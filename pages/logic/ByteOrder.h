// Numbers of a file's bytes in either byte order, as the plain readers of file formats take them.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

// The `count` bytes of `bytes` from `at`, the first the highest; the caller keeps them in bounds.
inline uint64_t BigEndianAt(const std::string& bytes, size_t at, size_t count)
{
    uint64_t value = 0;
    for (size_t index = 0; index < count; ++index) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + index]);
    }
    return value;
}

// The same, the first the lowest.
inline uint64_t LittleEndianAt(const std::string& bytes, size_t at, size_t count)
{
    uint64_t value = 0;
    for (size_t index = count; index-- > 0;) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + index]);
    }
    return value;
}
