#include "LoadedPlugin.h"

#include "WideText.h"

PluginLoadError LoadedPlugin::Load(const std::string& path)
{
    return Load(Widen(path, CP_ACP));
}

PluginLoadError LoadedPlugin::Load(const std::wstring& path)
{
    Unload();
    module_ = LoadLibraryW(path.c_str());
    if (module_ == nullptr) {
        systemError_ = GetLastError();
        return PluginLoadError::CannotLoad;
    }
    auto entry =
        reinterpret_cast<PluginDescriptor* (*)()>(reinterpret_cast<void*>(GetProcAddress(module_, PluginEntryName)));
    descriptor_ = entry != nullptr ? entry() : nullptr;
    if (descriptor_ == nullptr) {
        Unload();
        return PluginLoadError::NoEntry;
    }
    return PluginLoadError::None;
}

void LoadedPlugin::Start(HWND hostWindow)
{
    descriptor_->hostWindow = hostWindow;
    descriptor_->moduleInstance = module_;
    started_ = true;
    descriptor_->init();
}

void LoadedPlugin::Stop()
{
    started_ = false;
    descriptor_->quit();
}

void LoadedPlugin::Unload()
{
    if (started_) {
        Stop();
    }
    if (module_ != nullptr) {
        FreeLibrary(module_);
        module_ = nullptr;
        descriptor_ = nullptr;
    }
}
