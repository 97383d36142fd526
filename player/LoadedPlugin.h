// A general-purpose plug-in loaded as the player loads one: the DLL, its export and descriptor,
// and the calls of its lifecycle in the player's order.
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
    void Stop() { descriptor_->quit(); }
    void Unload();

    HMODULE Module() const { return module_; }
    PluginDescriptor* Descriptor() const { return descriptor_; }

private:
    HMODULE module_ = nullptr;
    PluginDescriptor* descriptor_ = nullptr;
    DWORD systemError_ = 0;
};
