# Cross build for 32-bit Windows with MinGW-w64's win32 thread model, for the programs that ship
# beside the DLL: its static runtime links no winpthread, whose imports (GetTickCount64) need Vista.
set(MINGW_THREAD_MODEL win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-i686-common.cmake)
