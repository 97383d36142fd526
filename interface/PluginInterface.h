// The general-purpose plug-in interface as a host sees it: the descriptor that the plug-in's one
// export returns, the player's message codes, the plug-in's timer and the mini-browser's title.
// Plain declarations with no standard library, for the stand-in player, the tests, the benchmark and
// the fixture plug-in alike.
//
// The plug-in does not include this file: it states the same interface in its own words
// (plugin/GenPlugStructures.h), so that the tests hold the DLL to a statement that is not its own.
// plugin_tests' Interface group checks the two against each other.
#pragma once

#include <windows.h>

// The player's view of a general-purpose plug-in's descriptor.
struct PluginDescriptor {
    int version;
    const char* description;
    int (*init)();
    void (*config)();
    void (*quit)();
    HWND hostWindow;
    HINSTANCE moduleInstance;
};

// The name of the plug-in's one export, which returns its descriptor.
const char PluginEntryName[] = "winampGetGeneralPurposePlugin";

// The player's message codes, sent to its main window as WM_USER with the code in lParam.
const LPARAM GetListPosCode = 125;
const LPARAM GetPlaylistFileCode = 211;
const LPARAM OpenMiniBrowserCode = 241;

const UINT_PTR PluginTimerId = 177;
const char MiniBrowserTitle[] = "Winamp Minibrowser";
