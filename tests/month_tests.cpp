// A month of the player's uptime: one tick for every second of 30 days, sent one after the other,
// over a library of folders with and without a page and a mini-browser hidden now and then. Every
// change must be posted once, exactly, and the plug-in must not grow.
#include <windows.h>

#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ExpectedFallbackPage.h"
#include "ReferenceRules.h"
#include "StandInHost.h"

namespace {

const long TicksInAMonth = 30L * 24 * 60 * 60;
const long TicksPerEntry = 200;
const long TicksPerSample = TicksInAMonth / 100;

// Bytes in use in all of the process's heaps.
long long ProcessHeapBytes()
{
    HANDLE heaps[256];
    DWORD count = GetProcessHeaps(256, heaps);
    long long busy = 0;
    for (DWORD at = 0; at < count && at < 256; ++at) {
        HeapLock(heaps[at]);
        PROCESS_HEAP_ENTRY entry = {};
        while (HeapWalk(heaps[at], &entry)) {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) {
                busy += entry.cbData;
            }
        }
        HeapUnlock(heaps[at]);
    }
    return busy;
}

// The process's handle table, by the value that a new handle gets: handles are given out from the
// lowest free slot, so the value climbs when handles leak.
uintptr_t NextHandleValue()
{
    HANDLE probe = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    CloseHandle(probe);
    return reinterpret_cast<uintptr_t>(probe);
}

struct Sample {
    long long pluginHeap, processHeap;
    int pluginHandles;
    uintptr_t handleValue;
};

}  // namespace

TEST(Month, EveryChangeIsPostedOnceAndNothingGrows)
{
    StandInHost host;
    // Folders with a page and without one; neighbours in the playlist that share a folder make
    // changes of entry that are no change of page.
    const struct {
        const char* folder;
        bool hasPage;
    } folders[] = {{"Album A", true},    {"Album A", true},   {"Album B & C", true}, {"No page 1", false},
                   {"No page 2", false}, {"Album (D)", true}, {"Album (D)", true},   {"No page 1", false},
                   {"Album E", true},    {"Album A", true},   {"Album F", true},     {"No page 3", false},
                   {"Album G", true}};
    std::vector<std::optional<std::string>> entries;
    std::vector<std::string> addresses;
    int track = 0;
    for (const auto& f : folders) {
        host.MakeDirectory(f.folder);
        if (f.hasPage) {
            host.WriteFileBytes(std::string(f.folder) + "\\index.html", "<html></html>");
        }
        entries.push_back(std::string(f.folder) + "\\" + std::to_string(++track) + ".mp3");
        addresses.push_back(f.hasPage ? "file:///" + ReferenceEscape(f.folder) + "\\index.html"
                                      : ExpectedFallbackAddress(host.imports.TempFolder()));
    }

    // The host's own records get their room now, so that their growth does not show as the plug-in's.
    host.pages.reserve(4096);
    host.shownPages.reserve(4096);
    host.imports.findFirstFilePaths.reserve(4096);
    host.imports.createFilePaths.reserve(4096);
    host.timerIds.reserve(TicksPerSample + 1);
    host.fileQueryPositions.reserve(TicksPerSample + 1);
    host.SetPlaylist(entries, 0);
    host.ShowMiniBrowser(true);
    ASSERT_TRUE(host.Load());
    host.Init();

    // The same page as the last one is still a change for the follower when its folder differs.
    std::string lastFolder;
    bool gateWasClosed = true;  // the first tick acts
    bool visible = true;
    size_t expectedPosts = 0;
    size_t postsSeen = 0;  // before the last emptying of host.pages
    std::vector<Sample> samples;
    samples.reserve(TicksInAMonth / TicksPerSample);
    int entry = -1;
    for (long tick = 0; tick < TicksInAMonth; ++tick) {
        long block = tick / TicksPerEntry;
        if (tick % TicksPerEntry == 0) {
            entry = static_cast<int>(block % entries.size());
            host.SetPosition(entry);
        }
        // Every seventh entry the listener hides the mini-browser for a while.
        bool shouldShow = !(block % 7 == 3 && tick % TicksPerEntry >= 50 && tick % TicksPerEntry < 90);
        if (shouldShow != visible) {
            visible = shouldShow;
            host.ShowMiniBrowser(visible);
        }

        bool posts = visible && (gateWasClosed || folders[entry].folder != lastFolder);
        if (!visible) {
            gateWasClosed = true;
        } else if (posts) {
            gateWasClosed = false;
            lastFolder = folders[entry].folder;
        }
        host.SendTick();
        if (posts) {
            ++expectedPosts;
            host.HandlePostedMessages();
            ASSERT_EQ(postsSeen + host.pages.size(), expectedPosts) << "tick " << tick;
            ASSERT_EQ(host.pages.back(), addresses[entry]) << "tick " << tick;
        } else if (tick % 10000 == 0) {
            host.HandlePostedMessages();
            ASSERT_EQ(postsSeen + host.pages.size(), expectedPosts)
                << "a tick without a change posted, before tick " << tick;
        }
        if ((tick + 1) % TicksPerSample == 0) {
            // The host's own records are emptied, keeping their room.
            postsSeen += host.pages.size();
            host.pages.clear();
            host.shownPages.clear();
            host.timerIds.clear();
            host.fileQueryPositions.clear();
            host.imports.findFirstFilePaths.clear();
            host.imports.createFilePaths.clear();
            host.imports.processStarts.clear();
            samples.push_back(
                {host.imports.pluginHeapBytes, ProcessHeapBytes(), host.imports.pluginOpenHandles, NextHandleValue()});
        }
    }
    host.HandlePostedMessages();
    EXPECT_EQ(postsSeen + host.pages.size(), expectedPosts);
    EXPECT_GT(expectedPosts, 10000u);

    // After warm-up nothing grows: the last tenth of the month peaks no higher than the first.
    ASSERT_EQ(samples.size(), 100u);
    auto peak = [&](size_t from, auto field) {
        auto highest = field(samples[from]);
        for (size_t at = from; at < from + 10; ++at) {
            highest = std::max(highest, field(samples[at]));
        }
        return highest;
    };
    auto pluginHeap = [](const Sample& s) { return s.pluginHeap; };
    auto processHeap = [](const Sample& s) { return s.processHeap; };
    auto pluginHandles = [](const Sample& s) { return s.pluginHandles; };
    auto handleValue = [](const Sample& s) { return s.handleValue; };
    EXPECT_LE(peak(90, pluginHeap), peak(0, pluginHeap));
    EXPECT_LE(peak(90, processHeap), peak(0, processHeap) + 256) << "first tenth " << peak(0, processHeap);
    EXPECT_EQ(peak(90, pluginHandles), 0);
    EXPECT_EQ(peak(0, pluginHandles), 0);
    EXPECT_LE(peak(90, handleValue), peak(0, handleValue));
    printf("month: %ld ticks, %u posts; plug-in heap %lld then %lld bytes, process heap %lld then %lld bytes, "
           "next handle %u then %u (peaks of the first and the last tenth)\n",
           TicksInAMonth, static_cast<unsigned>(expectedPosts), peak(0, pluginHeap), peak(90, pluginHeap),
           peak(0, processHeap), peak(90, processHeap), static_cast<unsigned>(peak(0, handleValue)),
           static_cast<unsigned>(peak(90, handleValue)));
}
