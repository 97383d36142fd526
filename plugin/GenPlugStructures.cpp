#include "GenPlugStructures.h"

#include "PlugMain.h"
#include "PluginTitle.h"

const char PluginTitle[] = PLUGIN_TITLE_TEXT;

int32_t EnablePlugIn;
int32_t RunOnStartUp;
int32_t AlbumPages;

char DescriptionBuffer[DescriptionBufferSize];
HWND MiniBrowserWindow;
WNDPROC PreviousWindowProc;

Text LastPageAddress;
Text IndexPagePath;
Text PostedPageAddresses[PostedPageSlots];
size_t NextPostedPageSlot;
uint32_t MarkerState;

extern "C" GeneralPurposePlugin* winampGetGeneralPurposePlugin()
{
    return &Plugin;
}

void ReleaseFollowerTexts()
{
    TextRelease(IndexPagePath);
    TextRelease(LastPageAddress);
    for (Text& posted : PostedPageAddresses) {
        TextRelease(posted);
    }
}
