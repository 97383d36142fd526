// A file's bytes held in memory, for the readers that take a ByteSource: the tests' made-up files
// and the fuzzers' inputs.
#pragma once

#include <stdint.h>

#include <string>
#include <utility>
#include <vector>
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

// The bytes of a file in memory, with every range read of them kept.
class WatchedBytes : public MemoryBytes {
public:
    using MemoryBytes::MemoryBytes;
    std::string Bytes(uint64_t offset, size_t count) override
    {
        reads.push_back({offset, count});
        return MemoryBytes::Bytes(offset, count);
    }
    std::vector<std::pair<uint64_t, size_t>> reads;
};
