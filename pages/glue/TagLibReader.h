// The walk's tag reader: the tag library's own classes for each format (not its file resolver,
// which would pull in the tracker module readers), chosen by the file's extension.
#pragma once

#include <memory>

#include "LibraryWalk.h"

struct BlockMemory;

// One reader for one thread: the memory of its files' blocks is its own.
class TagLibReader : public TagReader {
public:
    TagLibReader();
    ~TagLibReader() override;
    TrackFacts Read(const std::wstring& path, EmbeddedCover* cover) override;
    AnsiDecoder AnsiText() const override;

private:
    std::unique_ptr<BlockMemory> blocks_;
};
