// tessaline-pages-window: the page maker's own window, a program of the Windows subsystem so that a
// shortcut or the installer starts it in front, with the focus and with no console; the console
// program tessaline-pages.exe does the same work for consoles and scripts.
#include <windows.h>

#include <exception>

#include "PagesWindow.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int)
{
    // An ejected disc or a lost network drive is a failure line of the folder, not a system dialog
    // that waits for someone to click it.
    SetErrorMode(SEM_FAILCRITICALERRORS);
    try {
        return RunPagesWindow();
    } catch (const std::exception&) {
        return 1;
    }
}
