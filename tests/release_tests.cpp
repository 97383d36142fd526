// The release as users meet it: the file properties of the DLL and of the installer, read back
// with the Windows version calls, and the installer and its uninstaller run silently on a fake
// player folder.
#include <windows.h>

#include <shlobj.h>
#include <stdio.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "ExpectedPrivateFolder.h"
#include "HostFiles.h"
#include "MakerAddresses.h"
#include "PluginContract.h"
#include "StandInHost.h"
#include "Version.h"
#include "WideText.h"

namespace {

const std::string ReleaseFolder = ProgramFolder() + "..\\release\\";
const std::string VersionText = TESSALINE_VERSION_TEXT;
const std::string InstallerName = "gen_tessaline-" + VersionText + "-setup.exe";
const std::string InstallerPath = ReleaseFolder + InstallerName;
const WORD VersionQuad[4] = {TESSALINE_VERSION_QUAD};
const std::string UninstallKey =
    std::string("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + Contract::PluginTitle;
// Where the player's own installer records the folder it installed the player in (its default value).
const char PlayerKey[] = "Software\\Winamp";
const char OtherSection[] = "[Other Plug-in]\r\nvolume=7\r\n";

struct VersionInfo {
    std::vector<BYTE> block;

    explicit VersionInfo(const std::string& path)
    {
        DWORD ignored = 0;
        DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
        block.resize(size);
        if (size == 0 || !GetFileVersionInfoA(path.c_str(), 0, size, block.data())) {
            block.clear();
        }
    }

    const VS_FIXEDFILEINFO* Fixed()
    {
        void* value = nullptr;
        UINT length = 0;
        bool found = !block.empty() && VerQueryValueA(block.data(), "\\", &value, &length) && length > 0;
        return found ? static_cast<const VS_FIXEDFILEINFO*>(value) : nullptr;
    }

    // The language and code page of the file's first string block, as "040904E4".
    std::string Translation()
    {
        void* value = nullptr;
        UINT length = 0;
        if (block.empty() || !VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length) ||
            length < 4) {
            return "(none)";
        }
        const WORD* pair = static_cast<const WORD*>(value);
        char text[9];
        snprintf(text, sizeof text, "%04X%04X", pair[0], pair[1]);
        return text;
    }

    // A string of that block; "(none)" when there is no such field.
    std::string Field(const std::string& name)
    {
        void* value = nullptr;
        UINT length = 0;
        std::string query = "\\StringFileInfo\\" + Translation() + "\\" + name;
        if (block.empty() || !VerQueryValueA(block.data(), query.c_str(), &value, &length)) {
            return "(none)";
        }
        return static_cast<const char*>(value);
    }
};

std::string ReadRegistryText(const char* key, const char* name)
{
    char value[1024] = {};
    DWORD size = sizeof value - 1;
    DWORD type = 0;
    HKEY opened;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) {
        return "(no key)";
    }
    LONG result = RegQueryValueExA(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(opened);
    if (result != ERROR_SUCCESS) {
        return "(no value)";
    }
    if (type == REG_DWORD) {
        return std::to_string(*reinterpret_cast<DWORD*>(value));
    }
    return value;
}

bool RegistryKeyExists(const char* key)
{
    HKEY opened;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(opened);
    return true;
}

bool FileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The Start menu entry of the page maker, in the Start menu of all users.
std::string StartMenuEntry()
{
    char programs[MAX_PATH] = "";
    SHGetFolderPathA(nullptr, CSIDL_COMMON_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, programs);
    return std::string(programs) + "\\" + Contract::PluginTitle + "\\Make album pages.lnk";
}

// Runs a command line of the release; returns its exit status.
DWORD RunCommand(const StandInHost& host, const std::string& commandLine)
{
    return RunChild(commandLine, host.PathOf("run.out"), host.PathOf("run.err"), nullptr, 120000);
}

// Runs a program of the release silently with `arguments`; returns its exit status.
DWORD RunSilently(const StandInHost& host, const std::string& program, const std::string& arguments)
{
    return RunCommand(host, "\"" + program + "\" " + arguments);
}

// A player's folder as users have it: Plugins holding another plug-in's settings in plugin.ini.
class Installer : public testing::Test {
protected:
    void SetUp() override
    {
        host.DeleteFileAt(host.PluginFolder() + "gen_tessaline.dll");
        host.WriteSettingsFile(std::string(OtherSection) + Contract::SettingsSection + "EnablePlugIn=0\r\n");
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, UninstallKey.c_str());
        RegDeleteKeyA(HKEY_CURRENT_USER, PlayerKey);
    }
    void TearDown() override
    {
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, UninstallKey.c_str());
        RegDeleteKeyA(HKEY_CURRENT_USER, PlayerKey);
    }

    std::string InstalledDll() const { return host.PluginFolder() + "gen_tessaline.dll"; }
    std::string Uninstaller() const { return host.PluginFolder() + "uninstall-gen_tessaline.exe"; }
    std::string PlayerFolder() const { return host.Folder().substr(0, host.Folder().size() - 1); }

    StandInHost host;
};

}  // namespace

// A resource of a program, read from its file as data; "" where it has none.
std::string ResourceBytes(const std::string& program, const char* type, int id)
{
    HMODULE image = LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (image == nullptr) {
        return "";
    }
    std::string bytes;
    HRSRC found = FindResourceA(image, MAKEINTRESOURCEA(id), type);
    HGLOBAL loaded = found != nullptr ? LoadResource(image, found) : nullptr;
    if (loaded != nullptr) {
        bytes.assign(static_cast<const char*>(LockResource(loaded)), SizeofResource(image, found));
    }
    FreeLibrary(image);
    return bytes;
}

TEST(FileProperties, EachPageMakerProgramShowsAnIconOfItsOwn)
{
    // The shell shows a program's first icon group; the group's first image tells them apart.
    std::string images[2];
    int at = 0;
    for (const char* program : {"tessaline-pages.exe", "tessaline-pages-window.exe"}) {
        SCOPED_TRACE(program);
        EXPECT_FALSE(ResourceBytes(ReleaseFolder + program, MAKEINTRESOURCEA(14), 1).empty()) << "an icon group";
        images[at] = ResourceBytes(ReleaseFolder + program, MAKEINTRESOURCEA(3), 1);
        EXPECT_GT(images[at].size(), 40u) << "an image of the icon";
        ++at;
    }
    EXPECT_NE(images[0], images[1]);
}

TEST(FileProperties, DllAndInstallerTellWhatTheyAre)
{
    const struct {
        std::string path;
        std::string originalFilename;
    } files[] = {
        {ProgramFolder() + "gen_tessaline.dll", "gen_tessaline.dll"},
        {InstallerPath, InstallerName},
    };
    for (auto file : files) {
        // Each row runs on its own: a failed ASSERT ends its row only.
        [&] {
            SCOPED_TRACE(file.path);
            VersionInfo info(file.path);
            const VS_FIXEDFILEINFO* fixed = info.Fixed();
            ASSERT_NE(fixed, nullptr);
            EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(VersionQuad[1], VersionQuad[0]));
            EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(VersionQuad[3], VersionQuad[2]));
            EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(VersionQuad[1], VersionQuad[0]));
            EXPECT_EQ(fixed->dwProductVersionLS, MAKELONG(VersionQuad[3], VersionQuad[2]));
            EXPECT_EQ(info.Field("ProductName"), Contract::PluginTitle);
            EXPECT_EQ(info.Field("CompanyName"), "Morvandel");
            EXPECT_EQ(info.Field("FileVersion"), VersionText);
            EXPECT_EQ(info.Field("ProductVersion"), VersionText);
            EXPECT_EQ(info.Field("OriginalFilename"), file.originalFilename);
            EXPECT_NE(info.Field("LegalCopyright").find("Morvandel"), std::string::npos);
            EXPECT_GT(info.Field("FileDescription").size(), 10u);
        }();
    }
    VersionInfo dll(ProgramFolder() + "gen_tessaline.dll");
    EXPECT_EQ(dll.Translation(), "040904E4");  // US English, code page 1252
    EXPECT_EQ(dll.Field("InternalName"), "gen_tessaline");
    ASSERT_NE(dll.Fixed(), nullptr);
    EXPECT_EQ(dll.Fixed()->dwFileType, static_cast<DWORD>(VFT_DLL));
}

TEST_F(Installer, SilentInstallThenSilentUninstall)
{
    ASSERT_TRUE(FileExists(InstallerPath)) << InstallerPath;
    ASSERT_EQ(RunSilently(host, InstallerPath, "/S /D=" + PlayerFolder()), 0u);

    EXPECT_EQ(host.ReadFileBytes(InstalledDll()), host.ReadFileBytes(ReleaseFolder + "gen_tessaline.dll"));
    EXPECT_TRUE(FileExists(Uninstaller()));
    EXPECT_EQ(ReadRegistryText(UninstallKey.c_str(), "DisplayName"),
              std::string(Contract::PluginTitle) + " " + VersionText);
    EXPECT_EQ(ReadRegistryText(UninstallKey.c_str(), "DisplayVersion"), VersionText);
    EXPECT_EQ(ReadRegistryText(UninstallKey.c_str(), "Publisher"), "Morvandel");
    EXPECT_EQ(ReadRegistryText(UninstallKey.c_str(), "UninstallString"),
              "\"" + Uninstaller() + "\" _?=" + host.PluginFolder().substr(0, host.PluginFolder().size() - 1));
    // What the list of installed programs shows beside the name.
    EXPECT_EQ(ReadRegistryText(UninstallKey.c_str(), "DisplayIcon"), Uninstaller() + ",0");
    EXPECT_EQ(ReadRegistryText(UninstallKey.c_str(), "URLInfoAbout"), HOME_PAGE_ADDRESS_TEXT);
    EXPECT_EQ(ReadRegistryText(UninstallKey.c_str(), "HelpLink"), PRODUCT_PAGE_ADDRESS_TEXT);
    EXPECT_EQ(ReadRegistryText(UninstallKey.c_str(), "URLUpdateInfo"), PRODUCT_PAGE_ADDRESS_TEXT);
    EXPECT_EQ(ReadRegistryText(UninstallKey.c_str(), "Contact"), CONTACT_ADDRESS_TEXT);
    EXPECT_TRUE(FileExists(StartMenuEntry())) << StartMenuEntry();
    // The page maker and the tag library's notice beside the DLL.
    for (const char* program : {"tessaline-pages.exe", "tessaline-pages-window.exe"}) {
        EXPECT_EQ(host.ReadFileBytes(host.PluginFolder() + program), host.ReadFileBytes(ReleaseFolder + program))
            << program;
    }
    // The Start menu entry starts the window program.
    std::string entry = host.ReadFileBytes(StartMenuEntry()).value_or("");
    EXPECT_NE(entry.find(host.PluginFolder() + "tessaline-pages-window.exe"), std::string::npos) << entry;
    EXPECT_EQ(host.ReadFileBytes(host.PluginFolder() + "TagLib.txt"), host.ReadFileBytes(ReleaseFolder + "TagLib.txt"));
    // The example of a look of the user's own, beside the page maker.
    const std::string sheet = host.ReadFileBytes(host.PluginFolder() + "tessaline-dark.css").value_or("");
    EXPECT_NE(sheet.find("tr.shaded td"), std::string::npos) << sheet;
    // The size that the folder page shows: every installed file and the uninstaller, each in whole
    // kilobytes.
    size_t kilobytes = 0;
    for (const char* file : {"gen_tessaline.dll", "tessaline-pages.exe", "tessaline-pages-window.exe", "TagLib.txt",
                             "tessaline-dark.css", "uninstall-gen_tessaline.exe"}) {
        size_t bytes = host.ReadFileBytes(host.PluginFolder() + file).value_or("").size();
        EXPECT_GT(bytes, 0u) << file;
        kilobytes += (bytes + 1023) / 1024;
    }
    EXPECT_EQ(ReadRegistryText(UninstallKey.c_str(), "EstimatedSize"), std::to_string(kilobytes));

    // A page that the installed page maker made, in a folder that it records for this user: the
    // silent uninstall keeps it, and keeps the record, for a later uninstall that asks.
    host.MakeDirectory("Music");
    host.WriteFileBytes("Music\\a.mp3", "");
    const std::string music = host.PathOf("Music");
    ASSERT_EQ(RunSilently(host, host.PluginFolder() + "tessaline-pages.exe", "\"" + music + "\""), 0u);
    ASSERT_TRUE(FileExists(host.PathOf("Music\\index.html")));
    ASSERT_TRUE(RecordNamesFolder(music));

    // The uninstaller runs from a copy of itself in the temp folder, so that it can delete itself:
    // the program started here ends at once, and the copy finishes the work.
    ASSERT_EQ(RunSilently(host, Uninstaller(), "/S"), 0u);
    for (int waited = 0; waited < 300 && (FileExists(Uninstaller()) || RegistryKeyExists(UninstallKey.c_str()));
         ++waited) {
        Sleep(100);
    }
    EXPECT_FALSE(FileExists(Uninstaller()));
    EXPECT_FALSE(FileExists(InstalledDll()));
    EXPECT_FALSE(FileExists(host.PluginFolder() + "tessaline-pages.exe"));
    EXPECT_FALSE(FileExists(host.PluginFolder() + "tessaline-pages-window.exe"));
    EXPECT_FALSE(FileExists(host.PluginFolder() + "TagLib.txt"));
    EXPECT_FALSE(FileExists(host.PluginFolder() + "tessaline-dark.css"));
    EXPECT_FALSE(FileExists(StartMenuEntry()));
    EXPECT_FALSE(RegistryKeyExists(UninstallKey.c_str()));
    EXPECT_TRUE(FileExists(host.PathOf("Music\\index.html"))) << "the silent uninstall keeps the pages made";
    EXPECT_TRUE(RecordNamesFolder(music)) << "and the record of them";
    // A removal that ends well takes the folder out of the record.
    ASSERT_EQ(RunSilently(host, ReleaseFolder + "tessaline-pages.exe", "--remove \"" + music + "\""), 0u);
    EXPECT_FALSE(RecordNamesFolder(music));
    // plugin.ini is shared with the player's other plug-ins: only this plug-in's section went.
    std::string settings = host.SettingsFileBytes();
    EXPECT_NE(settings.find(OtherSection), std::string::npos) << settings;
    EXPECT_EQ(settings.find(Contract::PluginTitle), std::string::npos) << settings;
}

TEST_F(Installer, RefusesAFolderWithoutPlugins)
{
    host.MakeDirectory("not the player");
    EXPECT_NE(RunSilently(host, InstallerPath, "/S /D=" + host.PathOf("not the player")), 0u);
    EXPECT_FALSE(FileExists(host.PathOf("not the player\\Plugins")));
    EXPECT_FALSE(RegistryKeyExists(UninstallKey.c_str()));
}

TEST_F(Installer, LeavesADllInUseAsItWas)
{
    host.WriteFileBytes(InstalledDll(), "the copy that the running player holds");
    HANDLE inUse = host.HoldFileOpen(InstalledDll());
    ASSERT_NE(inUse, INVALID_HANDLE_VALUE);
    DWORD status = RunSilently(host, InstallerPath, "/S /D=" + PlayerFolder());
    CloseHandle(inUse);
    EXPECT_NE(status, 0u);
    EXPECT_EQ(host.ReadFileBytes(InstalledDll()), "the copy that the running player holds");
    EXPECT_FALSE(FileExists(Uninstaller()));
    EXPECT_FALSE(RegistryKeyExists(UninstallKey.c_str()));
}

TEST_F(Installer, UninstallRemovesNothingWhileAProgramOfItsIsHeld)
{
    ASSERT_EQ(RunSilently(host, InstallerPath, "/S /D=" + PlayerFolder()), 0u);
    std::string quietUninstall = ReadRegistryText(UninstallKey.c_str(), "QuietUninstallString");
    // The page maker's window, or a script's run of the console program: Windows holds a running
    // program's file (Wine may not, so the test holds it as Windows does).
    for (const char* program : {"tessaline-pages-window.exe", "tessaline-pages.exe"}) {
        HANDLE inUse = host.HoldFileOpen(host.PluginFolder() + program);
        ASSERT_NE(inUse, INVALID_HANDLE_VALUE) << program;
        DWORD status = RunCommand(host, quietUninstall);
        CloseHandle(inUse);
        EXPECT_EQ(status, 2u) << program;
        for (const char* file : {"gen_tessaline.dll", "tessaline-pages.exe", "tessaline-pages-window.exe", "TagLib.txt"}) {
            EXPECT_TRUE(FileExists(host.PluginFolder() + file)) << file << " while " << program << " is held";
        }
        EXPECT_TRUE(RegistryKeyExists(UninstallKey.c_str())) << program;
        EXPECT_TRUE(FileExists(StartMenuEntry())) << program;
    }
    ASSERT_EQ(RunCommand(host, quietUninstall), 0u);
    EXPECT_FALSE(FileExists(host.PluginFolder() + "tessaline-pages-window.exe"));
}

TEST_F(Installer, RegisteredQuietUninstallReportsItsOwnStatus)
{
    ASSERT_EQ(RunSilently(host, InstallerPath, "/S /D=" + PlayerFolder()), 0u);
    std::string quietUninstall = ReadRegistryText(UninstallKey.c_str(), "QuietUninstallString");

    HANDLE inUse = host.HoldFileOpen(InstalledDll());
    ASSERT_NE(inUse, INVALID_HANDLE_VALUE);
    DWORD held = RunCommand(host, quietUninstall);
    CloseHandle(inUse);
    EXPECT_NE(held, 0u) << "the running player holds the DLL";
    EXPECT_TRUE(FileExists(InstalledDll()));
    EXPECT_TRUE(RegistryKeyExists(UninstallKey.c_str()));
    EXPECT_NE(host.SettingsFileBytes().find(Contract::PluginTitle), std::string::npos);

    // Its status is the uninstall's own: once it has returned 0, everything is gone.
    ASSERT_EQ(RunCommand(host, quietUninstall), 0u);
    EXPECT_FALSE(FileExists(InstalledDll()));
    EXPECT_FALSE(RegistryKeyExists(UninstallKey.c_str()));
    std::string settings = host.SettingsFileBytes();
    EXPECT_NE(settings.find(OtherSection), std::string::npos) << settings;
    EXPECT_EQ(settings.find(Contract::PluginTitle), std::string::npos) << settings;
}

// The uninstall leaves nothing of ours: a plugin.ini that held our section alone, the user's blank
// copy of the switches, and the user's own folder of shown pages below the temp folder, with the
// pages in it (they hold album names), by the tool's own names; a file of someone else's stays.
TEST_F(Installer, TheUninstallLeavesNothingOfOurs)
{
    ASSERT_EQ(RunSilently(host, InstallerPath, "/S /D=" + PlayerFolder()), 0u);
    std::string quietUninstall = ReadRegistryText(UninstallKey.c_str(), "QuietUninstallString");
    host.WriteSettingsFile(Contract::SettingsSection + "EnablePlugIn=1\r\n");

    // The uninstaller's temp folder, as TMP and TEMP give it, with the user's own folder in it.
    const std::string temp = host.PathOf("temp\\");
    CreateDirectoryW(Widen(temp, CP_UTF8).c_str(), nullptr);
    const std::string shown = ExpectedPrivateFolder(temp), kept = ExpectedPrivateFolder(temp) + "notes.txt";
    CreateDirectoryW(Widen(shown, CP_UTF8).c_str(), nullptr);
    for (const char* name : {"tessaline-fallback.html", "tessaline-shown-1a2b.html", "tessaline-shown-1a2b-cover.jpg",
                             "tessaline-shown-1a2b.html.tessaline-8-0123456789abcdef.tmp"}) {
        host.WriteFileBytes(shown + name, "ours");
    }
    host.WriteFileBytes(kept, "someone else's");
    wchar_t appData[MAX_PATH] = L"";
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData), S_OK);
    const std::string userCopy = Narrow(appData, CP_UTF8) + "\\" + Contract::PluginTitle + "\\plugin.ini";
    CreateDirectoryW(Widen(Narrow(appData, CP_UTF8) + "\\" + Contract::PluginTitle, CP_UTF8).c_str(), nullptr);
    host.WriteFileBytes(userCopy, "");

    // Run with that temp folder, as the user whose TMP and TEMP name it.
    auto uninstall = [&] {
        std::vector<std::pair<const wchar_t*, std::wstring>> saved;
        for (const wchar_t* name : {L"TMP", L"TEMP"}) {
            wchar_t value[MAX_PATH] = L"";
            GetEnvironmentVariableW(name, value, MAX_PATH);
            saved.emplace_back(name, value);
            SetEnvironmentVariableW(name, Widen(temp, CP_UTF8).c_str());
        }
        DWORD status = RunCommand(host, quietUninstall);
        for (const auto& [name, value] : saved) {
            SetEnvironmentVariableW(name, value.empty() ? nullptr : value.c_str());
        }
        return status;
    };
    ASSERT_EQ(uninstall(), 0u);
    EXPECT_FALSE(FileExists(host.PluginFolder() + "plugin.ini")) << "our section was all that it held";
    EXPECT_FALSE(FileExists(userCopy));
    EXPECT_EQ(FilesIn(shown), std::vector<std::string> {"notes.txt"});
    host.DeleteFileAt(kept);
    ASSERT_EQ(RunSilently(host, InstallerPath, "/S /D=" + PlayerFolder()), 0u);
    host.WriteFileBytes(shown + "tessaline-fallback.html", "ours");
    ASSERT_EQ(uninstall(), 0u);
    EXPECT_FALSE(FileExists(shown)) << "the folder goes once nothing else is in it";
}

TEST_F(Installer, ASecondRunGoesWhereTheLastInstallWent)
{
    ASSERT_EQ(RunSilently(host, InstallerPath, "/S /D=" + PlayerFolder()), 0u);
    host.DeleteFileAt(InstalledDll());
    // No /D: the registration of the last install tells the folder, not the default.
    ASSERT_EQ(RunSilently(host, InstallerPath, "/S"), 0u);
    EXPECT_TRUE(FileExists(InstalledDll()));
    EXPECT_EQ(ReadRegistryText(UninstallKey.c_str(), "InstallLocation"),
              host.PluginFolder().substr(0, host.PluginFolder().size() - 1));
}

// Scripts and launchers quote an argument with a blank in it as a whole ("/D=C:\Player Four"), as
// Wine does too; people quote the folder after the "=".
TEST_F(Installer, AQuotedFolderIsTakenAsItIs)
{
    host.MakeDirectory("Player Four");
    host.MakeDirectory("Player Four\\Plugins");
    const std::string folder = host.PathOf("Player Four");
    for (const std::string& argument : {"/D=\"" + folder + "\"", "\"/D=" + folder + "\""}) {
        SCOPED_TRACE(argument);
        // A last install elsewhere, whose folder a dropped /D would fall back to.
        ASSERT_EQ(RunSilently(host, InstallerPath, "/S /D=" + PlayerFolder()), 0u);
        host.DeleteFileAt(InstalledDll());
        host.DeleteFileAt(folder + "\\Plugins\\gen_tessaline.dll");
        ASSERT_EQ(RunSilently(host, InstallerPath, "/S " + argument), 0u);
        EXPECT_TRUE(FileExists(folder + "\\Plugins\\gen_tessaline.dll"));
        EXPECT_FALSE(FileExists(InstalledDll())) << "installed in the last folder instead";
        EXPECT_EQ(ReadRegistryText(UninstallKey.c_str(), "InstallLocation"), folder + "\\Plugins");
    }
}

// The player moved or removed since the last install: its own record still leads to a player.
TEST_F(Installer, AStaleLastFolderFallsBackToThePlayersRecord)
{
    host.MakeDirectory("old player");
    host.MakeDirectory("old player\\Plugins");
    ASSERT_EQ(RunSilently(host, InstallerPath, "/S /D=" + host.PathOf("old player")), 0u);
    DeleteTree(host.PathOf("old player\\"));
    ASSERT_FALSE(FileExists(host.PathOf("old player")));
    HKEY player;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, PlayerKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &player, nullptr),
              ERROR_SUCCESS);
    const std::string recorded = PlayerFolder();
    RegSetValueExA(player, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(recorded.c_str()),
                   static_cast<DWORD>(recorded.size() + 1));
    RegCloseKey(player);

    ASSERT_EQ(RunSilently(host, InstallerPath, "/S"), 0u);
    EXPECT_TRUE(FileExists(InstalledDll()));
    EXPECT_EQ(ReadRegistryText(UninstallKey.c_str(), "InstallLocation"),
              host.PluginFolder().substr(0, host.PluginFolder().size() - 1));
}

TEST_F(Installer, UninstallingOneOfTwoCopiesKeepsTheOthersRegistration)
{
    host.MakeDirectory("second player");
    host.MakeDirectory("second player\\Plugins");
    const std::string secondPlugins = host.PathOf("second player\\Plugins");
    ASSERT_EQ(RunSilently(host, InstallerPath, "/S /D=" + PlayerFolder()), 0u);
    ASSERT_EQ(RunSilently(host, InstallerPath, "/S /D=" + host.PathOf("second player")), 0u);
    EXPECT_EQ(ReadRegistryText(UninstallKey.c_str(), "InstallLocation"), secondPlugins);

    // The first copy's own uninstaller, run in place as the registration would run it.
    std::string firstPlugins = host.PluginFolder().substr(0, host.PluginFolder().size() - 1);
    ASSERT_EQ(RunCommand(host, "\"" + Uninstaller() + "\" /S _?=" + firstPlugins), 0u);
    EXPECT_FALSE(FileExists(InstalledDll()));
    EXPECT_TRUE(FileExists(secondPlugins + "\\gen_tessaline.dll"));
    EXPECT_EQ(ReadRegistryText(UninstallKey.c_str(), "InstallLocation"), secondPlugins)
        << "the second copy stays listed";

    ASSERT_EQ(RunCommand(host, ReadRegistryText(UninstallKey.c_str(), "QuietUninstallString")), 0u);
    EXPECT_FALSE(FileExists(secondPlugins + "\\gen_tessaline.dll"));
    EXPECT_FALSE(RegistryKeyExists(UninstallKey.c_str()));
}
