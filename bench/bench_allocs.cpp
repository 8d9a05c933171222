// The heap allocations a staged plug-in makes itself, in setup_parms,
// get_name and dll_open_, over rounds of the round-trip scenario
// (roundtrip.h). Target: none in setup_parms and get_name.
//
//   bench_allocs BASE ROUNDS    BASE is Framing_ or Rawline_
#include <stdio.h>
#include <string.h>
#if !defined(_WIN32)
#include <execinfo.h>
#include <malloc.h>
#endif

#include <string>
#include <vector>

#include "common.h"
#include "roundtrip.h"

namespace {

using bench::check_round;
using bench::host;
using bench::plugin;
using bench::prepare_round;

// A fresh value has both fields at zero, so assigning allocation_counts() resets a window. On
// Windows nothing increments other, because the swapped entries see the plug-in's calls alone.
struct allocation_counts {
    long plugin = 0;  // called from the plug-in, directly or through the C library
    long other = 0;   // everything else during the window: toolkit, host library
};

// The hooks stay in place for the rest of the run. This flag opens and closes each measured
// window, so set-up, checks and printing pass through uncounted.
bool counting = false;
allocation_counts counts;

#if defined(_WIN32)
// The plug-in's own binding to the C runtime's allocators: its import
// address table entries for msvcrt.dll, swapped for counting ones.
typedef void *(__cdecl *malloc_fn)(size_t);
typedef void *(__cdecl *calloc_fn)(size_t, size_t);
typedef void *(__cdecl *realloc_fn)(void *, size_t);
typedef char *(__cdecl *strdup_fn)(const char *);
// Filled from the import slot just before that slot is swapped, so a counting function has its
// real one by the time the plug-in can reach it. One the plug-in does not import stays null and is
// not called.
malloc_fn real_malloc;
calloc_fn real_calloc;
realloc_fn real_realloc;
strdup_fn real_strdup;

void *__cdecl counting_malloc(size_t n) {
    if (counting) counts.plugin++;
    return real_malloc(n);
}
void *__cdecl counting_calloc(size_t n, size_t size) {
    if (counting) counts.plugin++;
    return real_calloc(n, size);
}
void *__cdecl counting_realloc(void *p, size_t n) {
    if (counting) counts.plugin++;
    return real_realloc(p, n);
}
char *__cdecl counting_strdup(const char *s) {
    if (counting) counts.plugin++;
    return real_strdup(s);
}

std::vector<std::string> imported_from_msvcrt;

// Swaps entries in the plug-in's table alone, so it must run after the plug-in is loaded. A
// _strdup counts once: the memory it takes inside the C runtime does not go through this table.
// Freeing needs no hook, since the blocks still come from the real allocators.
void hook_allocators() {
    devsupport::for_each_import(reinterpret_cast<HMODULE>(plugin.module), "msvcrt.dll",
                                [](const char *name, void **slot) {
        imported_from_msvcrt.push_back(name);
        void *replacement = nullptr;
        if (!strcmp(name, "malloc")) {
            real_malloc = reinterpret_cast<malloc_fn>(*slot);
            replacement = reinterpret_cast<void *>(counting_malloc);
        } else if (!strcmp(name, "calloc")) {
            real_calloc = reinterpret_cast<calloc_fn>(*slot);
            replacement = reinterpret_cast<void *>(counting_calloc);
        } else if (!strcmp(name, "realloc")) {
            real_realloc = reinterpret_cast<realloc_fn>(*slot);
            replacement = reinterpret_cast<void *>(counting_realloc);
        } else if (!strcmp(name, "_strdup") || !strcmp(name, "strdup")) {
            real_strdup = reinterpret_cast<strdup_fn>(*slot);
            replacement = reinterpret_cast<void *>(counting_strdup);
        }
        if (!replacement) return;
        DWORD old_protect;
        // The table's page may be read-only, so it is made writable for the one store and then
        // given its former protection back.
        VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old_protect);
        *slot = replacement;
        VirtualProtect(slot, sizeof *slot, old_protect, &old_protect);
    });
}

const char *allocation_method = "the plug-in's import address table entries for msvcrt.dll's "
                                "malloc, calloc, realloc and _strdup, swapped for counting ones";
#else
// An interposed allocator that walks the stack: an allocation is the
// plug-in's when the first frame outside the C library lies in the
// plug-in, so one made for it inside a C library call counts too.
const void *plugin_base;
const void *libc_base;
const void *program_base;
// Set while classify() works. backtrace and dladdr may allocate, which would enter classify()
// again and recurse without end.
bool inside;

// Walks outwards from the allocator to find who asked. For a strdup in the plug-in the frames are
// classify and malloc (this program, skipped), strdup (C library, skipped), then the plug-in, so
// it counts as the plug-in's. If the toolkit comes first instead, it goes to other.
void classify() {
    if (!counting || inside) return;
    inside = true;
    void *frames[32];
    int n = backtrace(frames, 32);
    bool mine = false;
    int i = 0;
    Dl_info info;
    while (i < n && dladdr(frames[i], &info) && info.dli_fbase == program_base) i++;  // the allocator here
    for (; i < n; i++) {
        // A frame that belongs to no known object ends the walk, and the allocation goes to other.
        if (!dladdr(frames[i], &info)) break;
        if (info.dli_fbase == libc_base) continue;
        mine = info.dli_fbase == plugin_base;
        break;
    }
    if (mine) counts.plugin++;
    else counts.other++;
    inside = false;
}

// Installs nothing, since the allocators at the end of the file are in force from the start. It
// records the load address of each object that classify() compares frames with, taken from one
// function known to lie in it.
void hook_allocators() {
    Dl_info info;
    if (!dladdr(reinterpret_cast<void *>(plugin.setup_parms), &info)) bench::die("dladdr of the plug-in");
    plugin_base = info.dli_fbase;
    if (!dladdr(reinterpret_cast<void *>(&strlen), &info)) bench::die("dladdr of the C library");
    libc_base = info.dli_fbase;
    if (!dladdr(reinterpret_cast<void *>(&hook_allocators), &info)) bench::die("dladdr of this program");
    program_base = info.dli_fbase;
    void *frames[4];
    backtrace(frames, 4);  // its first call loads the unwinder, which allocates
}

const char *allocation_method = "an interposed malloc, calloc, realloc and memalign that walks the "
                                "stack and charges the plug-in with an allocation whose first caller "
                                "outside the C library lies in it";
#endif

// Measures three windows: opening, get_name and setup_parms. The last two add up over the rounds,
// so the printed figures are totals: two allocations a call over 1000 rounds would print 2000.
int allocations(long rounds) {
    hook_allocators();
    void *instance = nullptr;
    counting = true;
    counts = allocation_counts();
    int opened = plugin.dll_open_(0, &instance);
    counting = false;
    allocation_counts open_counts = counts;

    allocation_counts name_counts;
    for (long i = 0; i < rounds; i++) {
        char name[32];
        counts = allocation_counts();
        counting = true;
        // Each round makes three calls, with the whole buffer, a short width and a negative one,
        // so 1000 rounds cover 3000 calls.
        plugin.get_name(instance, name, sizeof name);
        plugin.get_name(instance, name, 4);
        plugin.get_name(instance, name, -1);
        counting = false;
        name_counts.plugin += counts.plugin;
        name_counts.other += counts.other;
    }

    allocation_counts setup_counts;
    for (long i = 0; i < rounds; i++) {
        // Preparing comes before the window opens and checking the result after it closes, so what
        // either allocates is not charged to setup_parms.
        prepare_round();
        counts = allocation_counts();
        counting = true;
        int result = plugin.setup_parms(instance, &host.context, host.buffer.data());
        counting = false;
        check_round("plug-in", result);
        setup_counts.plugin += counts.plugin;
        setup_counts.other += counts.other;
    }
    // An instance is closed only if dll_open_ reported success with 0.
    if (opened == 0) plugin.dll_close_(instance);

    printf("method: %s\n", allocation_method);
#if defined(_WIN32)
    printf("imports from msvcrt.dll:");
    for (const std::string &name : imported_from_msvcrt) printf(" %s", name.c_str());
    printf("\n");
#endif
    printf("rounds: %ld\n", rounds);
    printf("setup_parms plug-in allocations: %ld\n", setup_counts.plugin);
#if !defined(_WIN32)
    printf("setup_parms other allocations: %ld\n", setup_counts.other);
#endif
    printf("get_name plug-in allocations: %ld\n", name_counts.plugin);
    printf("dll_open_ plug-in allocations: %ld (its instance block: shows the count sees the plug-in's calls)\n",
           open_counts.plugin);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) bench::die("usage: bench_allocs BASE ROUNDS");
    const bench::scenario &chosen = bench::scenario_of(argv[1]);
    long rounds = bench::number_argument(argv[2], "rounds");

    bench::set_up_host(chosen);
    bench::load_plugin(chosen.base);

    // Warm-up: first calls bind symbols and fill caches.
    for (int i = 0; i < 2; i++) {
        // These rounds run before hook_allocators() and with counting off, so one-time allocations
        // of first calls stay out of the figures.
        prepare_round();
        check_round("plug-in", bench::plugin_setup());
    }
    return allocations(rounds);
}

#if !defined(_WIN32)
extern "C" {
// glibc's own entry points to its allocator. Calling malloc by its plain name from the
// replacements below would call them again.
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *__libc_memalign(size_t, size_t);

// Defined in the program, this takes precedence over the C library's malloc for the shared objects
// too, and default visibility keeps it open to them. free is left alone because the memory still
// comes from glibc's heap.
__attribute__((visibility("default"))) void *malloc(size_t size) {
    classify();
    return __libc_malloc(size);
}
__attribute__((visibility("default"))) void *calloc(size_t n, size_t size) {
    classify();
    return __libc_calloc(n, size);
}
__attribute__((visibility("default"))) void *realloc(void *p, size_t size) {
    classify();
    return __libc_realloc(p, size);
}
__attribute__((visibility("default"))) void *memalign(size_t alignment, size_t size) {
    classify();
    return __libc_memalign(alignment, size);
}
}
#endif
