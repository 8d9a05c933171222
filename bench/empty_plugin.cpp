// A library built and linked as the plug-ins are, with their four exports,
// but none of their code: what loading costs before a plug-in adds anything.
// Each stub touches one import of each library a plug-in binds to, so that
// all three stay linked. Built with BENCH_ALL_IMPORTS (Imports_) it also
// binds to everything a plug-in imports, and still runs nothing at load.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#if !defined(_WIN32)
#include <strings.h>
#endif

#include "host_library.h"
#include "plugin.h"
#include "toolkit.h"

int dll_open_(int /*host_value*/, void **instance) {
    entry_hook();
    *instance = nullptr;
    return 0;
}

int dll_close_(void * /*instance*/) {
    entry_hook();
    return 0;
}

int get_name(void * /*instance*/, char *name, int width) {
    entry_hook();
    if (width > 0) memset(name, ' ', static_cast<size_t>(width));
    return 0;
}

#if defined(BENCH_ALL_IMPORTS)
#if defined(_WIN32)
extern "C" __declspec(dllimport) int __stdcall DisableThreadLibraryCalls(void *module);
#endif
typedef void (*any_routine)(void);
static volatile any_routine bound;

// Never called: its taking of every address is what binds them.
static void bind_everything(void) {
    const any_routine all[] = {
        reinterpret_cast<any_routine>(current_identity), reinterpret_cast<any_routine>(post_request),
        reinterpret_cast<any_routine>(home_directory), reinterpret_cast<any_routine>(key_char),
        reinterpret_cast<any_routine>(open_screen_file), reinterpret_cast<any_routine>(load_dialog),
        reinterpret_cast<any_routine>(current_field), reinterpret_cast<any_routine>(set_attributes),
        reinterpret_cast<any_routine>(set_pointer_handler), reinterpret_cast<any_routine>(set_attribute),
        reinterpret_cast<any_routine>(set_option), reinterpret_cast<any_routine>(set_key_handler),
        reinterpret_cast<any_routine>(paint), reinterpret_cast<any_routine>(run_dialog),
        reinterpret_cast<any_routine>(close_dialog), reinterpret_cast<any_routine>(goto_field),
        reinterpret_cast<any_routine>(field_up), reinterpret_cast<any_routine>(field_down),
        reinterpret_cast<any_routine>(next_field), reinterpret_cast<any_routine>(prev_field),
        reinterpret_cast<any_routine>(redraw_field), reinterpret_cast<any_routine>(get_field_text),
        reinterpret_cast<any_routine>(set_field_text), window_class_routine, pointer_routine,
        gmenu_select_routine, gmenu_key_routine, string_key_routine, gmenu_draw_routine,
        string_draw_routine, border_routine, reinterpret_cast<any_routine>(malloc),
        reinterpret_cast<any_routine>(free), reinterpret_cast<any_routine>(memcpy),
        reinterpret_cast<any_routine>(strlen), reinterpret_cast<any_routine>(sprintf),
#if defined(_WIN32)
        reinterpret_cast<any_routine>(_stricmp), reinterpret_cast<any_routine>(DisableThreadLibraryCalls),
#else
        reinterpret_cast<any_routine>(strcasecmp),
#endif
    };
    for (any_routine routine : all) bound = routine;
}
#endif

int setup_parms(void * /*instance*/, host_context * /*context*/, char * /*parameters*/) {
    entry_hook();
    close_screen_file(nullptr);
#if defined(BENCH_ALL_IMPORTS)
    if (bound) bind_everything();
#endif
    return 2;
}

#if defined(_WIN32)
extern "C" int __stdcall DllMain(void * /*module*/, unsigned long reason, void * /*reserved*/);

extern "C" int __stdcall DllMain(void * /*module*/, unsigned long /*reason*/, void * /*reserved*/) {
    entry_hook();
    return 1;
}
#else
__attribute__((constructor)) static void library_loaded(void) { entry_hook(); }
#endif
