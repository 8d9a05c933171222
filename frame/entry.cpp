// The library's outer face: the four exports and what runs at load.
#include <stdlib.h>
#include <string.h>

#include "frame.h"
#include "plugin.h"
#include "report.h"

int dll_open_(int /*host_value*/, void **instance) {
    entry_hook();
    void *block = malloc(2);
    if (block == nullptr) {
        report_error(plugin.module_name, REPORT_NO_MEMORY, "no malloc memory");
        return 1;
    }
    memset(block, 0, 2);
    *instance = block;
    return 0;
}

int dll_close_(void *instance) {
    entry_hook();
    free(instance);
    return 0;
}

int get_name(void * /*instance*/, char *name, int width) {
    entry_hook();
    if (width <= 0) return 0;
    size_t length = strlen(plugin.display_name);
    size_t copied = static_cast<size_t>(width) < length ? static_cast<size_t>(width) : length;
    memset(name, ' ', static_cast<size_t>(width));
    memcpy(name, plugin.display_name, copied);
    return 0;
}

// The toolkit's routine addresses exist only once its library is mapped,
// so the screen tables are filled as we are loaded, before any export.
#if defined(_WIN32)
extern "C" __declspec(dllimport) int __stdcall DisableThreadLibraryCalls(void *module);
extern "C" int __stdcall DllMain(void *module, unsigned long reason, void * /*reserved*/);

// The host's threads are not ours: thread notifications are turned off at
// attach, so after the load only the unload enters here, and does nothing
// of its own.
extern "C" int __stdcall DllMain(void *module, unsigned long reason, void * /*reserved*/) {
    entry_hook();
    if (reason == 1 /* DLL_PROCESS_ATTACH */) {
        DisableThreadLibraryCalls(module);
        fill_screen_tables();
    }
    return 1;
}
#else
__attribute__((constructor)) static void library_loaded(void) {
    entry_hook();
    fill_screen_tables();
}
#endif
