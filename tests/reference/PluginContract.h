// What the player and the user see of the plug-in, as the tests state it once: its title (the
// section of its stored files, the dialog's caption, the start of its description, the folder of
// the user's own copy) and the settings dialog's template and controls. Written from what they
// must be, never taken from the plug-in's own headers, so that a change to those fails a test.
#pragma once

#include <string>

namespace Contract {

const char PluginTitle[] = "Morvandel Tessaline";
// The section header that opens our part of a stored file.
const std::string SettingsSection = std::string("[") + PluginTitle + "]\r\n";

// The description after init, for a DLL of the file name `fileName` ("" when none could be had).
inline std::string Description(const std::string& fileName)
{
    return std::string(PluginTitle) + " Plug-In v1.0 {" + fileName + "}";
}

// The switches: each is read and written by a call of its own.
const size_t SwitchCount = 3;

// A stored file's section with the three switches, as the plug-in writes it.
inline std::string StoredSwitches(int enablePlugIn, int runOnStartUp, int albumPages = 1)
{
    return SettingsSection + "EnablePlugIn=" + std::to_string(enablePlugIn) +
        "\r\nRunOnStartUp=" + std::to_string(runOnStartUp) + "\r\nAlbumPages=" + std::to_string(albumPages) +
        "\r\n";
}

// The settings dialog's template and its controls.
const int DialogTemplateId = 101;
const int EnablePlugInBoxId = 1000;
const int RunOnStartUpBoxId = 17701;
const int AlbumPagesBoxId = 17702;
const int HomePageButtonId = 17700;
const int ApplyButtonId = 3;

}  // namespace Contract
