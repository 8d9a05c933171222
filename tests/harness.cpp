#include "harness.h"

#include <stdio.h>
#include <stdlib.h>

#include <map>

#include <gtest/gtest.h>

#include "hostlib.h"
#include "loader.h"
#include "process.h"
#include "screenkit.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
extern "C" void *__libc_malloc(size_t);  // glibc's own, under the interposed one
#endif

namespace harness {

std::string stage_dir() {
#if defined(_WIN32)
    return devsupport::program_directory() + "..\\stage\\";
#else
    return devsupport::program_directory() + "../stage/";
#endif
}

std::string samples_dir() {
#if defined(_WIN32)
    return stage_dir() + "samples\\";
#else
    return stage_dir() + "samples/";
#endif
}

std::string plugin_path(const char *base) {
#if defined(_WIN32)
    return stage_dir() + "DLLS\\XFER\\" + base + ".dll";
#else
    return stage_dir() + "DLLS/XFER/" + base + ".so";
#endif
}

bool load_fresh(const std::string &path, plugin *p, std::string *why) {
    p->path = path;
    return devsupport::load_plugin(path, p, why);
}

void unload(plugin *p) {
    if (!p->module) return;
    devsupport::close_library(p->module);
    *p = plugin();
}

const plugin &load(const char *base) {
    static std::map<std::string, plugin> loaded;
    auto found = loaded.find(base);
    if (found != loaded.end()) return found->second;
    plugin p;
    std::string why;
    bool ok = load_fresh(plugin_path(base), &p, &why);
    // EXPECT records a failure but goes on, so a plug-in that did not load is stored too, and
    // later calls for this base return it without another try. References handed out stay valid
    // because a std::map does not move its elements.
    EXPECT_TRUE(ok) << plugin_path(base) << ": " << why;
    return loaded[base] = p;
}

void *export_by_name(const plugin &p, const char *name) { return devsupport::find_export(p.module, name); }

void *export_by_ordinal(const plugin &p, int ordinal) {
#if defined(_WIN32)
    // MAKEINTRESOURCEA puts the number in the pointer's low word with the rest zero, which is how
    // GetProcAddress tells an ordinal from a name.
    return reinterpret_cast<void *>(
        GetProcAddress(reinterpret_cast<HMODULE>(p.module), MAKEINTRESOURCEA(ordinal)));
#else
    (void)p;
    (void)ordinal;
    return nullptr;
#endif
}

// The failure switch works on the plug-in's own binding to malloc: on
// Windows its import address table entry, on Linux an interposed malloc
// that fails only when called from inside the plug-in.
#if defined(_WIN32)
namespace {

void *__cdecl failing_malloc(size_t) { return nullptr; }

}  // namespace

bool plugin_malloc_can_fail() { return true; }

void fail_plugin_malloc(const plugin &p, bool on) {
    // Survives between calls: switching on saves the slot's address here and switching off puts it
    // back. With nothing saved yet, switching off leaves the slot alone.
    static void *original = nullptr;
    void **slot = devsupport::import_slot(reinterpret_cast<HMODULE>(p.module), "msvcrt.dll", "malloc");
    ASSERT_NE(slot, nullptr) << "the plug-in does not import malloc from msvcrt.dll";
    DWORD old_protect;
    VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old_protect);
    if (on) {
        original = *slot;
        *slot = reinterpret_cast<void *>(failing_malloc);
    } else if (original) {
        *slot = original;
    }
    // VirtualProtect fails without a place for the previous protection, so old_protect serves as
    // both input and output.
    VirtualProtect(slot, sizeof *slot, old_protect, &old_protect);
}
#elif defined(__SANITIZE_ADDRESS__)
// The sanitizer owns malloc; the failure switch is not available here.
bool plugin_malloc_can_fail() { return false; }
void fail_plugin_malloc(const plugin &, bool) {}
#else
namespace {
void *failing_module_base = nullptr;
}

bool plugin_malloc_can_fail() { return true; }

void fail_plugin_malloc(const plugin &p, bool on) {
    Dl_info info;
    // Any address inside the plug-in would do: dladdr turns it into the load base of the library
    // that contains it.
    ASSERT_NE(dladdr(reinterpret_cast<void *>(p.dll_open_), &info), 0);
    failing_module_base = on ? info.dli_fbase : nullptr;
}

}  // namespace harness

extern "C" __attribute__((visibility("default"))) void *malloc(size_t size) {
    if (harness::failing_module_base) {
        Dl_info info;
        // The return address belongs to the immediate caller, so an allocation the C library makes
        // on the plug-in's behalf still succeeds.
        if (dladdr(__builtin_return_address(0), &info) && info.dli_fbase == harness::failing_module_base)
            return nullptr;
    }
    return __libc_malloc(size);
}

namespace harness {
#endif

host_records::host_records() {
    memset(context, 0, sizeof context);
    memset(settings, 0, sizeof settings);
    memset(source, 0, sizeof source);
    memset(preferences, 0, sizeof preferences);
    // The context holds its pointers as 32-bit values, here to this object's own arrays. A copy of
    // the object would therefore still point at the original's arrays.
    put_u32(context + 0x08, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(settings)));
    put_u32(context + 0x10, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(source)));
    put_u32(context + 0x18, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(preferences)));
    set_screen_set(1);
    set_fallback(0);
    set_attributes(0x70, 0x2F, 0x1F, 0x1E);
    set_source("XFERTEST", 8);
}

void host_records::set_screen_set(int32_t set) { put_u32(preferences + 0x30, static_cast<uint32_t>(set)); }

void host_records::set_fallback(int16_t set) { put_u16(settings + 0x61, static_cast<uint16_t>(set)); }

void host_records::set_attributes(uint8_t a0, uint8_t a1, uint8_t a2, uint8_t a3) {
    settings[0x1C] = a0;
    settings[0x1D] = a1;
    settings[0x1E] = a2;
    settings[0x1F] = a3;
}

void host_records::set_source(const char *name, size_t length) {
    // Clearing first removes the rest of a longer earlier name: "AB" after "XFERTEST" leaves two
    // letters and six zeros. A full 8-byte name has no terminator.
    memset(source + 0x12, 0, 8);
    memcpy(source + 0x12, name, length > 8 ? 8 : length);
}

void *host_records::active_window() const {
    return reinterpret_cast<void *>(static_cast<uintptr_t>(get_u32(context + 0x28)));
}

void host_records::set_active_window(void *window) {
    put_u32(context + 0x28, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window)));
}

void put_u16(uint8_t *at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void put_u32(uint8_t *at, uint32_t value) {
    // Low byte first: 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; i++) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint16_t get_u16(const uint8_t *at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

uint32_t get_u32(const uint8_t *at) {
    // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
           static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

namespace {
bool tracing = false;
void record_line(const char *line) {
    if (tracing) trace::lines().push_back(line);
}
}  // namespace

std::vector<std::string> &trace::lines() {
    static std::vector<std::string> all;
    return all;
}

void trace::start(bool with_hooks) {
    lines().clear();
    tracing = true;
    hostlib_set_trace(record_line);
    hostlib_trace_hooks(with_hooks ? 1 : 0);
    screenkit_set_trace(record_line);
}

void trace::stop() {
    tracing = false;
    hostlib_set_trace(nullptr);
    hostlib_trace_hooks(0);
    screenkit_set_trace(nullptr);
}

std::string show(const void *data, size_t length) {
    std::string out = "\"";
    const auto *bytes = static_cast<const unsigned char *>(data);
    for (size_t i = 0; i < length; i++) {
        char escaped[8];
        // Quotes and backslashes are escaped as well, so the text stays unambiguous: the bytes 41
        // 22 0A come out as A\x22\x0A between quotes.
        if (bytes[i] >= 0x20 && bytes[i] < 0x7F && bytes[i] != '"' && bytes[i] != '\\') {
            out += static_cast<char>(bytes[i]);
        } else {
            snprintf(escaped, sizeof escaped, "\\x%02X", bytes[i]);
            out += escaped;
        }
    }
    return out + "\"";
}

void reset_standins(const std::string &home) {
    hostlib_reset();
    screenkit_reset();
    hostlib_set_home(home.c_str());
}

}  // namespace harness
