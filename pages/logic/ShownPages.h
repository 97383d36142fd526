// The pages that the page maker makes for the mini-browser to show, one for each album folder that
// has no page of its own, in a folder of the user's own (the temp folder): their names, and the
// bound on the room that they take. Plain functions over names, free of Windows.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

// What the names of every file of the shown pages begin with, in any letter case.
extern const char ShownNamePrefix[];

// How many shown pages (with their covers) are kept: the most recent, by when each was last shown.
const size_t ShownPagesKept = 8;

// Whether `name` is a shown page's: "tessaline-shown-" and 1 to 32 letters or digits, then ".html",
// in any letter case. The page maker writes nothing else, anywhere.
bool IsShownPageName(const std::string& name);

// The name of the copy of a cover beside the shown page `pageName`: its name without ".html", then
// "-cover" and the image's extension ("tessaline-shown-1a2b3c4d-cover.jpg").
std::string ShownCoverName(const std::string& pageName, const std::string& imageBytes);

// The address of a file for the mini-browser's engine, from its path's bytes in the ANSI code page:
// "file:///" and the bytes, each but the letters, the digits and - . / : \ as "%" and two
// uppercase hexadecimal digits, as the plug-in writes a folder page's address (the shared rules'
// test holds both to one reference).
std::string FileAddress(const std::string& codePageBytes);

// A file of the shown pages' folder, as it is listed.
struct ShownFile {
    std::string name;
    uint64_t writeTime = 0;
};

// What goes to keep the bound: the shown pages after the `kept` most recent (never the two most
// recent, whatever `kept` says, so that two runs at once never remove each other's page), each
// with its covers, and the covers whose page is gone but for a recent one (a run writes its cover
// first). A cover counts as recent as its page. The temporary files of their writes go too: they
// are written under the folder's hold, under which this is asked. Every other name stays.
std::vector<std::string> ShownFilesToRemove(std::vector<ShownFile> files, size_t kept);
