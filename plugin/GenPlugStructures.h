// What the plug-in and the player agree on (the descriptor that the player reads, its message codes,
// the timer and the mini-browser's title), and the module state shared by the plug-in's units.
//
// Hosts read the same interface from interface/PluginInterface.h. The plug-in keeps its own
// statement of it on purpose: the tests hold the DLL to theirs, and plugin_tests' Interface group
// checks the two against each other.
#pragma once

#include <windows.h>

#include <stddef.h>
#include <stdint.h>

#include "Text.h"

// The record that the player reads through the pointer from winampGetGeneralPurposePlugin.
// Its layout is the player's: seven 32-bit fields, 28 bytes, no gaps.
struct GeneralPurposePlugin {
    int32_t version;
    const char* description;
    int (*init)();
    void (*config)();
    void (*quit)();
    HWND hostWindow;  // written by the player before init
    HINSTANCE moduleInstance;  // written by the player before init
};
static_assert(sizeof(GeneralPurposePlugin) == 28, "the player reads a 28-byte descriptor");
static_assert(offsetof(GeneralPurposePlugin, version) == 0, "descriptor layout");
static_assert(offsetof(GeneralPurposePlugin, description) == 4, "descriptor layout");
static_assert(offsetof(GeneralPurposePlugin, init) == 8, "descriptor layout");
static_assert(offsetof(GeneralPurposePlugin, config) == 12, "descriptor layout");
static_assert(offsetof(GeneralPurposePlugin, quit) == 16, "descriptor layout");
static_assert(offsetof(GeneralPurposePlugin, hostWindow) == 20, "descriptor layout");
static_assert(offsetof(GeneralPurposePlugin, moduleInstance) == 24, "descriptor layout");

// Codes of the player's messages; each goes to its main window as WM_USER with the code in lParam.
const LPARAM HostMsgGetListPos = 125;
const LPARAM HostMsgGetPlaylistFile = 211;
const LPARAM HostMsgOpenMiniBrowser = 241;

// The timer that drives the follower, on the player's main window.
const UINT_PTR FollowTimerId = 177;
const UINT FollowTimerPeriodMs = 1000;
// The timer message that the page maker posts once the page that it was started for is there: an
// id of its own, so that a nudge is told by what it is, never by when a tick comes.
const UINT_PTR ShownPageNudgeId = 17800;
// The title of the player's mini-browser window.
const char MiniBrowserWindowTitle[] = "Winamp Minibrowser";

extern const char PluginTitle[];

// The switches; each counts as on only when it equals 1.
extern int32_t EnablePlugIn;
extern int32_t RunOnStartUp;
extern int32_t AlbumPages;

const size_t DescriptionBufferSize = 512;
extern char DescriptionBuffer[DescriptionBufferSize];
extern HWND MiniBrowserWindow;
extern WNDPROC PreviousWindowProc;

// The follower's remembered texts.
extern Text LastPageAddress;
extern Text IndexPagePath;

// The addresses posted to the player, each of which must outlive the tick that posted it until the
// player has handled the message. A host may let several posts wait (a second tick before its
// queue is drained), so each of the last PostedPageSlots posts keeps a text of its own; the slots
// are reused in turn, keeping their capacity.
const size_t PostedPageSlots = 8;
extern Text PostedPageAddresses[PostedPageSlots];
extern size_t NextPostedPageSlot;
extern uint32_t MarkerState;

extern "C" GeneralPurposePlugin* winampGetGeneralPurposePlugin();

// Frees the follower's texts; called when the library unloads.
void ReleaseFollowerTexts();
