#include "ImportPatch.h"

namespace {

const IMAGE_NT_HEADERS32* NtHeaders(HMODULE module)
{
    const BYTE* base = reinterpret_cast<const BYTE*>(module);
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    return reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
}

template <typename Visit> void ForEachImport(HMODULE module, Visit visit)
{
    BYTE* base = reinterpret_cast<BYTE*>(module);
    const IMAGE_DATA_DIRECTORY& directory =
        NtHeaders(module)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0) {
        return;
    }
    for (auto* descriptor = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         descriptor->Name != 0; ++descriptor) {
        const char* dll = reinterpret_cast<const char*>(base + descriptor->Name);
        DWORD lookupRva = descriptor->OriginalFirstThunk != 0 ? descriptor->OriginalFirstThunk : descriptor->FirstThunk;
        auto* lookup = reinterpret_cast<IMAGE_THUNK_DATA32*>(base + lookupRva);
        auto* bound = reinterpret_cast<IMAGE_THUNK_DATA32*>(base + descriptor->FirstThunk);
        for (; lookup->u1.AddressOfData != 0; ++lookup, ++bound) {
            if (IMAGE_SNAP_BY_ORDINAL32(lookup->u1.Ordinal)) {
                continue;
            }
            auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + lookup->u1.AddressOfData);
            visit(dll, reinterpret_cast<const char*>(byName->Name), &bound->u1.Function);
        }
    }
}

}  // namespace

std::vector<ImportedFunction> ListImports(HMODULE module)
{
    std::vector<ImportedFunction> imports;
    ForEachImport(module, [&](const char* dll, const char* name, DWORD*) { imports.push_back({dll, name}); });
    return imports;
}

std::vector<std::string> ListExports(HMODULE module)
{
    std::vector<std::string> names;
    const BYTE* base = reinterpret_cast<const BYTE*>(module);
    const IMAGE_DATA_DIRECTORY& directory =
        NtHeaders(module)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (directory.VirtualAddress == 0) {
        return names;
    }
    auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
    auto* nameRvas = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    for (DWORD at = 0; at < exports->NumberOfNames; ++at) {
        names.push_back(reinterpret_cast<const char*>(base + nameRvas[at]));
    }
    return names;
}

void* PatchImport(HMODULE module, const char* dllName, const char* functionName, void* replacement)
{
    void* previous = nullptr;
    ForEachImport(module, [&](const char* dll, const char* name, DWORD* slot) {
        if (previous != nullptr || lstrcmpiA(dll, dllName) != 0 || lstrcmpA(name, functionName) != 0) {
            return;
        }
        DWORD protection;
        VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
        previous = reinterpret_cast<void*>(*slot);
        *slot = reinterpret_cast<DWORD>(replacement);
        VirtualProtect(slot, sizeof *slot, protection, &protection);
    });
    return previous;
}
