// The count of album folders that the page maker's window makes beside its run, as a program of its
// own, so that the benchmark can time a run with and without it beside. Prints the count.
// Usage: pages_count.exe FOLDER
#include <windows.h>

#include <stdio.h>

#include "LibraryWalk.h"
#include "WindowsFiles.h"

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: pages_count.exe FOLDER\n");
        return 2;
    }
    WindowsFiles files;
    WalkEvents never;
    int albumFolders = 0;
    if (!CountAlbumFolders(argv[1], files, never, albumFolders)) {
        return 1;
    }
    printf("%d\n", albumFolders);
    return 0;
}
