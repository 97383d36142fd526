// The walk's tag reader: the tag library's own classes for each format (not its file resolver,
// which would pull in the tracker module readers), chosen by the file's extension.
#pragma once

#include "LibraryWalk.h"

class TagLibReader : public TagReader {
public:
    TagLibReader();
    TrackFacts Read(const std::wstring& path, EmbeddedCover* cover) override;
    AnsiDecoder AnsiText() const override;
};
