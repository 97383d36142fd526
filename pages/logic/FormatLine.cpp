#include "FormatLine.h"

#include <stdio.h>

#include <algorithm>

namespace {

// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string>& items)
{
    std::string text;
    for (size_t at = 0; at < items.size(); ++at) {
        text += (at == 0 ? "" : at + 1 == items.size() ? " and " : ", ") + items[at];
    }
    return text;
}

// 44100 as "44.1", 48000 as "48", 22050 as "22.05".
std::string Kilohertz(int hertz)
{
    std::string text = std::to_string(hertz / 1000);
    int rest = hertz % 1000;
    if (rest != 0) {
        char fraction[8];
        snprintf(fraction, sizeof fraction, "%03d", rest);
        std::string digits = fraction;
        while (!digits.empty() && digits.back() == '0') {
            digits.pop_back();
        }
        text += "." + digits;
    }
    return text;
}

}  // namespace

std::string FormatLine(const std::vector<TrackFacts>& tracks)
{
    // Each format with its tracks' count and its own facts, in the order first seen.
    struct FormatFacts {
        std::string name;
        int tracks = 0;
        bool lossless = false;
        std::vector<int> bits, rates;
        double kilobits = 0, seconds = 0;
    };
    std::vector<FormatFacts> formats;
    for (const TrackFacts& track : tracks) {
        if (track.format.empty()) {
            continue;
        }
        auto known = std::find_if(formats.begin(), formats.end(),
                                  [&](const FormatFacts& format) { return format.name == track.format; });
        if (known == formats.end()) {
            formats.push_back(FormatFacts());
            known = formats.end() - 1;
            known->name = track.format;
        }
        FormatFacts& format = *known;
        ++format.tracks;
        format.lossless = format.lossless || track.lossless;
        if (track.lossless) {
            for (auto value :
                 {std::make_pair(&format.bits, track.bitsPerSample), std::make_pair(&format.rates, track.sampleRate)}) {
                if (value.second > 0 &&
                    std::find(value.first->begin(), value.first->end(), value.second) == value.first->end()) {
                    value.first->push_back(value.second);
                }
            }
        } else if (track.bitrateKbps > 0 && track.durationSeconds > 0) {
            format.kilobits += static_cast<double>(track.bitrateKbps) * track.durationSeconds;
            format.seconds += track.durationSeconds;
        }
    }
    std::stable_sort(formats.begin(), formats.end(), [](const FormatFacts& a, const FormatFacts& b) {
        return a.tracks != b.tracks ? a.tracks > b.tracks : a.name < b.name;
    });
    std::string line;
    for (FormatFacts& format : formats) {
        std::vector<std::string> parts = {format.name};
        std::sort(format.bits.begin(), format.bits.end());
        std::sort(format.rates.begin(), format.rates.end());
        std::vector<std::string> values;
        for (int value : format.bits) {
            values.push_back(std::to_string(value));
        }
        if (!values.empty()) {
            parts.push_back(Listed(values) + " bit");
        }
        values.clear();
        for (int value : format.rates) {
            values.push_back(Kilohertz(value));
        }
        if (!values.empty()) {
            parts.push_back(Listed(values) + " kHz");
        }
        if (format.seconds > 0) {
            parts.push_back(std::to_string(static_cast<int>(format.kilobits / format.seconds + 0.5)) + " kbps");
        }
        std::string text;
        for (const std::string& part : parts) {
            text += (text.empty() ? "" : ", ") + part;
        }
        line += (line.empty() ? "" : "; ") + text;
    }
    return line;
}

std::string FormatDuration(int seconds)
{
    if (seconds < 0) {
        return "";
    }
    char text[32];
    if (seconds >= 3600) {
        snprintf(text, sizeof text, "%d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    } else {
        snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
    }
    return text;
}
