// A plug-in whose get_name fails and writes nothing: the four exports and
// nothing else, for the host program's handling of a name it never got.
#if defined(_WIN32)
#define NAMELESS_EXPORT extern "C" __declspec(dllexport)
#else
#define NAMELESS_EXPORT extern "C" __attribute__((visibility("default")))
#endif

NAMELESS_EXPORT int dll_open_(int /*host_value*/, void **instance) {
    *instance = nullptr;
    return 0;
}

NAMELESS_EXPORT int dll_close_(void * /*instance*/) { return 0; }

NAMELESS_EXPORT int get_name(void * /*instance*/, char * /*name*/, int /*width*/) { return 1; }

NAMELESS_EXPORT int setup_parms(void * /*instance*/, void * /*context*/, char * /*parameters*/) { return 2; }
