// Library entry. Loading sets nothing up: all work begins when the player calls init.
#include <windows.h>

#include "GenPlugStructures.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_DETACH) {
        ReleaseFollowerTexts();
    }
    return TRUE;
}
