/* Small helpers the host program, the tests and the benchmarks share: where
 * the running program lives, whether a library is still loaded, and
 * (Windows) a loaded module's import slots.
 * Development tools only; nothing here goes into a plug-in. */
#ifndef DEVSUPPORT_PROCESS_H
#define DEVSUPPORT_PROCESS_H

#include <string.h>

#include <string>

#if defined(_WIN32)
#include <windows.h>

#include "wide.h"
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace devsupport {

/* The directory of the running program, with a trailing separator (Windows:
 * in UTF-8, whatever the ANSI code page holds). */
inline std::string program_directory() {
#if defined(_WIN32)
    wchar_t path[32768];
    DWORD n = GetModuleFileNameW(nullptr, path, sizeof path / sizeof path[0]);
    if (n == 0 || n >= sizeof path / sizeof path[0]) return ".\\";
    std::string s = utf8(path, n);
    return s.substr(0, s.find_last_of("\\/") + 1);
#else
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "./";
    std::string s(path, static_cast<size_t>(n));
    return s.substr(0, s.rfind('/') + 1);
#endif
}

/* True when the library at `path` is still mapped into the process. */
inline bool still_loaded(const std::string &path) {
#if defined(_WIN32)
    return GetModuleHandleW(widened(path).c_str()) != nullptr;
#else
    void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (module) dlclose(module);
    return module != nullptr;
#endif
}

#if defined(_WIN32)
/* Calls visit(name, slot) for every import of `module` from `dll` made by
 * name; `slot` is the module's import address table entry for it. */
template <typename Visit>
void for_each_import(HMODULE module, const char *dll, Visit visit) {
    auto *base = reinterpret_cast<unsigned char *>(module);
    auto *dos = reinterpret_cast<IMAGE_DOS_HEADER *>(base);
    auto *nt = reinterpret_cast<IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto *imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(base + dir.VirtualAddress); imp->Name; imp++) {
        if (_stricmp(reinterpret_cast<const char *>(base + imp->Name), dll) != 0) continue;
        auto *names = reinterpret_cast<IMAGE_THUNK_DATA *>(base + imp->OriginalFirstThunk);
        auto *slots = reinterpret_cast<IMAGE_THUNK_DATA *>(base + imp->FirstThunk);
        for (; names->u1.AddressOfData; names++, slots++) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            auto *by_name = reinterpret_cast<IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData);
            visit(reinterpret_cast<const char *>(by_name->Name), reinterpret_cast<void **>(&slots->u1.Function));
        }
    }
}

/* The import slot of `name` from `dll` in `module`, or null. */
inline void **import_slot(HMODULE module, const char *dll, const char *name) {
    void **found = nullptr;
    for_each_import(module, dll, [&](const char *imported, void **slot) {
        if (strcmp(imported, name) == 0) found = slot;
    });
    return found;
}
#endif

}  // namespace devsupport

#endif
