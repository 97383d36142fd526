// A file's bytes held in memory, for the readers that take a ByteSource: the tests' made-up files
// and the fuzzers' inputs.
#pragma once

#include <stdint.h>

#include <string>
#include <utility>

#include "AudioLengths.h"

class MemoryBytes : public ByteSource {
public:
    explicit MemoryBytes(std::string bytes)
        : bytes_(std::move(bytes))
    {
    }
    uint64_t Size() override { return bytes_.size(); }
    std::string Bytes(uint64_t offset, size_t count) override
    {
        return offset < bytes_.size() ? bytes_.substr(static_cast<size_t>(offset), count) : std::string();
    }

private:
    std::string bytes_;
};
