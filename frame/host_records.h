/* The host's records that setup_parms reads, at the host's byte offsets.
 *
 * 1. The host owns them and lends them for one setup_parms call; every
 *    pointer in them is valid and is not tested.
 * 2. Only the members named here are touched; the rest is the host's.
 * 3. Pointers are 32 bits: these layouts exist for the 32-bit targets only.
 */
#ifndef FRAME_HOST_RECORDS_H
#define FRAME_HOST_RECORDS_H

#include <stddef.h>
#include <stdint.h>

static_assert(sizeof(void *) == 4, "the host's records hold 32-bit pointers");

#pragma pack(push, 1)

struct host_settings {
    uint8_t reserved0[0x1C];
    uint8_t attribute_0;
    uint8_t attribute_1;
    uint8_t attribute_2;
    uint8_t attribute_3;
    uint8_t reserved20[0x61 - 0x20];
    int16_t fallback_screen_set; /* at an odd offset */
};

struct host_source {
    uint8_t reserved0[0x12];
    char source_name[8];
};

struct host_preferences {
    uint8_t reserved0[0x30];
    int32_t screen_set;
};

struct host_context {
    uint8_t reserved0[0x08];
    host_settings *settings;
    uint8_t reserved0c[0x04];
    host_source *source;
    uint8_t reserved14[0x04];
    host_preferences *preferences;
    uint8_t reserved1c[0x0C];
    void *active_window;
};

#pragma pack(pop)

static_assert(offsetof(host_settings, attribute_0) == 0x1C, "attribute_0");
static_assert(offsetof(host_settings, attribute_1) == 0x1D, "attribute_1");
static_assert(offsetof(host_settings, attribute_2) == 0x1E, "attribute_2");
static_assert(offsetof(host_settings, attribute_3) == 0x1F, "attribute_3");
static_assert(offsetof(host_settings, fallback_screen_set) == 0x61, "fallback_screen_set");
static_assert(offsetof(host_source, source_name) == 0x12, "source_name");
static_assert(offsetof(host_preferences, screen_set) == 0x30, "screen_set");
static_assert(offsetof(host_context, settings) == 0x08, "settings");
static_assert(offsetof(host_context, source) == 0x10, "source");
static_assert(offsetof(host_context, preferences) == 0x18, "preferences");
static_assert(offsetof(host_context, active_window) == 0x28, "active_window");

#endif
