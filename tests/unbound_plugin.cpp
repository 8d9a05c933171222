// A plug-in that imports a routine no library has, as one built against a
// newer host library would: the four exports work until setup_parms calls
// it. The host program must refuse it when it loads, not die in the call.
#include <string.h>

extern "C" int routine_no_library_has(void);

#define UNBOUND_EXPORT extern "C" __attribute__((visibility("default")))

UNBOUND_EXPORT int dll_open_(int /*host_value*/, void **instance) {
    *instance = nullptr;
    return 0;
}

UNBOUND_EXPORT int dll_close_(void * /*instance*/) { return 0; }

UNBOUND_EXPORT int get_name(void * /*instance*/, char *name, int width) {
    if (width < 8) return 1;
    strcpy(name, "Unbound");
    return 0;
}

UNBOUND_EXPORT int setup_parms(void * /*instance*/, void * /*context*/, char * /*parameters*/) {
    return routine_no_library_has();
}
