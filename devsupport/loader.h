/* Loading a plug-in as the host does, for the host program, the tests, the
 * fuzzers and the benchmarks.
 *  1. A library is a `void *`: an HMODULE on Windows, dlopen's handle on
 *     Linux. open_library is the one place a path becomes a loaded library.
 *  2. A failure comes back as false or null with the reason in *why, in the
 *     words the host program prints after the path.
 *  3. A plug-in whose exports are not all there stays loaded; the caller
 *     closes it or exits.
 *  4. A Windows path is UTF-8 or ANSI text as wide.h reads it, and is
 *     loaded through the wide API.
 *  5. A path is a path: a bare file name is one in the current directory,
 *     never a name looked up on the library search path (LD_LIBRARY_PATH,
 *     the program's directory, PATH), which could load another library of
 *     the same name.
 * Development tools only; nothing here goes into a plug-in. */
#ifndef DEVSUPPORT_LOADER_H
#define DEVSUPPORT_LOADER_H

#include <string>

#if defined(_WIN32)
#include <windows.h>

#include "wide.h"
#else
#include <dlfcn.h>
#endif

namespace devsupport {

/* Loads the library at `path`, binding every symbol at once (`lazy`: at
 * their first use, Linux only); null with the reason in *why. */
inline void *open_library(const std::string &path, std::string *why, bool lazy = false) {
#if defined(_WIN32)
    (void)lazy;
    // A full path is the one place LoadLibrary looks.
    std::wstring wide = widened(path);
    DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring full(n ? n : 1, L'\0');
    n = n ? GetFullPathNameW(wide.c_str(), n, &full[0], nullptr) : 0;
    full.resize(n);
    HMODULE module = n ? LoadLibraryW(full.c_str()) : nullptr;
    if (!module) *why = "cannot load (error " + std::to_string(GetLastError()) + ")";
    return reinterpret_cast<void *>(module);
#else
    // dlopen searches the library path for a name without a slash.
    const std::string named = path.find('/') == std::string::npos ? "./" + path : path;
    void *module = dlopen(named.c_str(), (lazy ? RTLD_LAZY : RTLD_NOW) | RTLD_LOCAL);
    if (!module) {
        const char *error = dlerror();
        *why = error ? error : "cannot load";
    }
    return module;
#endif
}

/* The address of the export `name` of `library`, or null. */
inline void *find_export(void *library, const char *name) {
#if defined(_WIN32)
    return reinterpret_cast<void *>(GetProcAddress(reinterpret_cast<HMODULE>(library), name));
#else
    return dlsym(library, name);
#endif
}

inline void close_library(void *library) {
#if defined(_WIN32)
    FreeLibrary(reinterpret_cast<HMODULE>(library));
#else
    dlclose(library);
#endif
}

/* A loaded plug-in and its four exports. `Context` is what setup_parms is
 * handed: the host's record, or raw bytes (void) for a test that lays the
 * record out itself. */
template <typename Context>
struct plugin {
    void *module = nullptr;
    int (*dll_open_)(int, void **) = nullptr;
    int (*dll_close_)(void *) = nullptr;
    int (*get_name)(void *, char *, int) = nullptr;
    int (*setup_parms)(void *, Context *, char *) = nullptr;
};

/* Loads the plug-in at `path` into *p and finds its four exports; false with
 * the reason in *why. */
template <typename Context>
bool load_plugin(const std::string &path, plugin<Context> *p, std::string *why) {
    p->module = open_library(path, why);
    if (!p->module) return false;
    p->dll_open_ = reinterpret_cast<decltype(p->dll_open_)>(find_export(p->module, "dll_open_"));
    p->dll_close_ = reinterpret_cast<decltype(p->dll_close_)>(find_export(p->module, "dll_close_"));
    p->get_name = reinterpret_cast<decltype(p->get_name)>(find_export(p->module, "get_name"));
    p->setup_parms = reinterpret_cast<decltype(p->setup_parms)>(find_export(p->module, "setup_parms"));
    if (!p->dll_open_ || !p->dll_close_ || !p->get_name || !p->setup_parms) {
        *why = "not a plug-in: it lacks one of dll_open_, dll_close_, get_name, setup_parms";
        return false;
    }
    return true;
}

}  // namespace devsupport

#endif
