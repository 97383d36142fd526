// Library entry. Loading sets nothing up: all work begins when the player calls init.
#include <windows.h>

#include "GenPlugStructures.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    // At process exit (`reserved` not null) nothing is released: other threads were killed where
    // they stood, maybe holding the heap's lock, and the system takes the memory back anyway.
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        ReleaseFollowerTexts();
    }
    return TRUE;
}
