// A general-purpose plug-in loaded as the player loads one: the DLL, its export and descriptor,
// and the calls of its lifecycle in the player's order. It knows whether it started the plug-in,
// so that a started plug-in is always quit before its DLL goes.
#pragma once

#include <windows.h>

#include <string>

#include "PluginInterface.h"

enum class PluginLoadError {
    None,
    CannotLoad,  // LoadLibrary failed; SystemError() tells why
    NoEntry,  // the DLL has no winampGetGeneralPurposePlugin, or it returned no descriptor
};

class LoadedPlugin {
public:
    LoadedPlugin() = default;
    ~LoadedPlugin() { Unload(); }
    LoadedPlugin(const LoadedPlugin&) = delete;
    LoadedPlugin& operator=(const LoadedPlugin&) = delete;

    // Loads the DLL and calls its export; a DLL without the export is unloaded again.
    PluginLoadError Load(const std::string& path);  // an ANSI path
    PluginLoadError Load(const std::wstring& path);
    DWORD SystemError() const { return systemError_; }

    // Writes the player's main window and the DLL's instance into the descriptor, then calls init.
    void Start(HWND hostWindow);
    void Configure() { descriptor_->config(); }
    // Calls quit, started or not: a player may quit a plug-in that it never started.
    void Stop();
    // Calls quit first when the plug-in was started and not stopped since, then frees the DLL.
    void Unload();

    HMODULE Module() const { return module_; }
    PluginDescriptor* Descriptor() const { return descriptor_; }

private:
    HMODULE module_ = nullptr;
    PluginDescriptor* descriptor_ = nullptr;
    DWORD systemError_ = 0;
    bool started_ = false;
};
