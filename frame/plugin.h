/* The four exports of a plug-in: undecorated, default calling convention,
 * every argument 32 bits wide, every result a 32-bit int.
 *
 * 1. dll_open_ stores a 2-byte zeroed instance block through `instance`
 *    and returns 0, or returns 1 with a report posted when the heap is
 *    exhausted (the slot is then left alone).
 * 2. dll_close_ releases a block (null is accepted) and returns 0.
 * 3. get_name fills `width` bytes with the display name, space-padded, no
 *    terminator; a width of 0 or less writes nothing. It returns 0.
 * 4. setup_parms returns 0 accepted, 1 cancelled, 2 failed (report posted).
 * The instance arguments of get_name and setup_parms are not consulted.
 */
#ifndef FRAME_PLUGIN_H
#define FRAME_PLUGIN_H

#include "host_records.h"

#if defined(_WIN32)
#define FRAME_EXPORT /* exported by plugin.def, at fixed ordinals */
#else
#define FRAME_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
FRAME_EXPORT int dll_open_(int host_value, void **instance);
FRAME_EXPORT int dll_close_(void *instance);
FRAME_EXPORT int get_name(void *instance, char *name, int width);
FRAME_EXPORT int setup_parms(void *instance, host_context *context, char *parameters);
}

#endif
