// Loads the staged plug-ins as the host does and gives the tests the host's
// side of every call: raw host records at their byte offsets, the stand-ins'
// traces, and an allocation failure injected into the plug-in itself.
#ifndef TESTS_HARNESS_H
#define TESTS_HARNESS_H

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "loader.h"

namespace harness {

// The tests hand setup_parms the host's records as raw bytes.
struct plugin : devsupport::plugin<void> {
    std::string path;
};

// Directory of the staged tree, with a trailing separator.
std::string stage_dir();
// The staged sample screen files' home: its DLLS/XFER holds them.
std::string samples_dir();
// Path of a staged plug-in by its base, "Framing_" or "Rawline_".
std::string plugin_path(const char *base);
// Loads a plug-in (kept loaded for the whole test program); fails the test
// on a missing export.
const plugin &load(const char *base);
// Loads and looks up afresh, for tests of loading itself; unload() undoes it.
bool load_fresh(const std::string &path, plugin *p, std::string *why);
void unload(plugin *p);
// The address of export `name` and, where the platform has them, of ordinal.
void *export_by_name(const plugin &p, const char *name);
void *export_by_ordinal(const plugin &p, int ordinal);

// Makes the plug-in's own calls of the C runtime's malloc fail while set.
void fail_plugin_malloc(const plugin &p, bool on);
// False in the sanitizer build, which keeps malloc to itself.
bool plugin_malloc_can_fail();

// The host's records as raw bytes at the offsets the host uses.
struct host_records {
    uint8_t context[0x40];
    uint8_t settings[0x80];
    uint8_t source[0x20];
    uint8_t preferences[0x40];

    host_records();
    void set_screen_set(int32_t set);
    void set_fallback(int16_t set);
    void set_attributes(uint8_t a0, uint8_t a1, uint8_t a2, uint8_t a3);
    void set_source(const char *name, size_t length);  // up to 8 bytes
    void *active_window() const;
    void set_active_window(void *window);
};

void put_u16(uint8_t *at, uint16_t value);
void put_u32(uint8_t *at, uint32_t value);
uint16_t get_u16(const uint8_t *at);
uint32_t get_u32(const uint8_t *at);

// Every line the two stand-ins trace, in order, from start() until stop().
struct trace {
    static void start(bool with_hooks);
    static void stop();
    static std::vector<std::string> &lines();
};

// The bytes as a printable text, for failure messages.
std::string show(const void *data, size_t length);

// Resets both stand-ins and sets the home directory.
void reset_standins(const std::string &home);

}  // namespace harness

#endif
