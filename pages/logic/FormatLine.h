// What an album's files are and how long its tracks last, as a page writes them: plain functions
// over plain data. Text is UTF-8.
#pragma once

#include <string>
#include <vector>

#include "TrackFacts.h"

// What an album's files are, in one line: each format (the most used first) with its own facts, for a
// lossless one its bits and sample rates, each value that its files differ in ("16 and 24 bit, 44.1
// and 96 kHz"), for a lossy one its average bit rate, all its bits over all its time ("245 kbps");
// formats apart by "; " ("FLAC, 16 bit, 44.1 kHz; MP3, 192 kbps"). "" where no track tells its
// format.
std::string FormatLine(const std::vector<TrackFacts>& tracks);

// "m:ss", or "h:mm:ss" from an hour up.
std::string FormatDuration(int seconds);
