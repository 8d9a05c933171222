// One setup_parms round trip of a staged plug-in (open, load, marks, scan,
// a scripted run, accept, copy), and the same toolkit calls made directly on
// the same dialog by a hand-written dialog with no frame: the baseline the
// frame's cost is measured against.
//
//   bench_roundtrip plugin|direct BASE ROUNDS   rounds for callgrind, collected in
//                                               bench_plugin_round / bench_direct_round
//   bench_roundtrip verify BASE                 both sides' toolkit calls, compared
//   bench_allocs allocs BASE ROUNDS             the plug-in's own heap allocations
//   bench_roundtrip time BASE ROUNDS            wall time of both, interleaved
//   bench_roundtrip scan BASE SIZE ROUNDS       setup_parms with a SIZE-byte parameter
//                                               string, cancelled, collected in bench_scan_round
// BASE is Framing_ or Rawline_.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#if defined(BENCH_COUNT_ALLOCATIONS) && !defined(_WIN32)
#include <malloc.h>
#endif

#include <string>
#include <vector>

#include "common.h"
#include "host_records.h"
#include "hostlib.h"
#include "screenkit.h"

#if !defined(_WIN32)
#include <execinfo.h>
#include <strings.h>
// True when the two strings match regardless of case, so a parameter of "BLK" selects the same
// field as "blk". Neither argument may be null, which is why the callers test `params` first.
#define same_text(a, b) (strcasecmp((a), (b)) == 0)
#else
#define same_text(a, b) (_stricmp((a), (b)) == 0)
#endif

namespace {

// `keys` has to lead from `params` to `expected`. For Framing_, each space swaps the two marks, so
// two of them return to "blk". For Rawline_, Home goes to field 2, space marks it in place of the
// "cb" field, and the answer becomes "cs".
struct scenario {
    const char *base;
    const char *params;   // the parameter string the host hands over
    const char *keys;     // the run's script
    const char *expected; // the accepted answer
};

// Each run changes the marks, moves to OK and accepts.
const scenario scenarios[] = {
    {"Framing_", "blk", "space,space,end,enter", "blk"},
    {"Rawline_", "cb", "home,space,end,enter", "cs"},
};

// One byte, 0xFB, written as a field's whole text. An unmarked field holds the empty string.
const char mark[] = "\xFB";

// The pointers inside `context` refer to sibling members, so this object has to stay where it is
// once `set_up_host` has run; a copy would still point into the original.
struct host_side {
    host_settings settings;
    host_source source;
    host_preferences preferences;
    host_context context;
    std::string params;
    std::vector<char> buffer;
    std::vector<int> keys;
    const scenario *run;
} host;

void set_up_host(const scenario &s) {
    // Assigning a value-initialised object zeroes the plain records and empties the containers, so
    // the lines below set just what differs from zero.
    host = host_side();
    host.settings.attribute_0 = 0x70;
    host.settings.attribute_1 = 0x2F;
    host.settings.attribute_2 = 0x1F;
    host.settings.attribute_3 = 0x1E;
    host.settings.fallback_screen_set = 0;
    // Copies the eight characters without a terminator; the bytes after them stay as the reset
    // above left them.
    memcpy(host.source.source_name, "XFERBENC", 8);
    host.preferences.screen_set = 1;
    host.context.settings = &host.settings;
    host.context.source = &host.source;
    host.context.preferences = &host.preferences;
    host.run = &s;
    host.params = s.params;
    std::string list = s.keys;
    size_t start = 0;
    for (;;) {
        // Splits the script at commas: in "home,space,end,enter" the first comma is at 4, giving
        // "home", and the next search starts at 5. The last name has no comma after it, so it runs
        // to the end of the string and ends the loop.
        size_t comma = list.find(',', start);
        std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int code = screenkit_key_code(name.c_str());
        if (code < 0) bench::die("unknown key " + name);
        host.keys.push_back(code);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    hostlib_reset();
    screenkit_reset();
    hostlib_set_home(bench::samples_directory().c_str());
}

// What the host does between two calls, outside the measured round.
void prepare_round() {
    // A round writes its answer over the parameters, so the buffer is rebuilt each time; otherwise
    // the second Rawline_ round would start from "cs" instead of "cb". The 64 extra zero bytes
    // supply the terminator and room for a longer answer: "cb" gets 66 bytes.
    host.buffer.assign(host.params.size() + 64, '\0');
    memcpy(host.buffer.data(), host.params.data(), host.params.size());
    // A non-null placeholder. The direct side just saves this pointer and puts it back, and never
    // dereferences it.
    host.context.active_window = reinterpret_cast<void *>(static_cast<uintptr_t>(0x00C0FFEE));
    screenkit_set_keys(host.keys.data(), static_cast<int>(host.keys.size()));
}

// ---- the plug-in, loaded from the staged tree as the host loads it

devsupport::plugin<host_context> plugin;

void load_plugin(const char *base) {
    std::string path = bench::staged_plugin(base);
    std::string why;
    if (!devsupport::load_plugin(path, &plugin, &why)) bench::die(path + ": " + why);
}

// Passes no instance, unlike `allocations`, which opens one first. It takes no arguments, as
// `direct_setup` does, so `traced` can run either side through the same function pointer.
int plugin_setup() { return plugin.setup_parms(nullptr, &host.context, host.buffer.data()); }

// ---- the same dialogs written straight onto the toolkit

namespace direct {

// The name is composed once, before the rounds: the direct side does no
// more than the toolkit calls themselves.
char screen_name[512];
// Valid only while `setup` is running and null again after a completed run. The mark and compose
// helpers reach the dialog through it rather than through a parameter.
sk_dialog *dialog;
// Set once the key handler has formed the answer, so that `setup` knows whether it still has to do
// so.
bool composed;
// Holds the longest answer, "blk", and its terminator; a longer token needs a larger array.
char answer[4];

void set_up(const char *base) {
    // The format puts no separator after the samples directory, so that string has to end with its
    // own.
    snprintf(screen_name, sizeof screen_name, "%sDLLS\\XFER\\%s.L01", bench::samples_directory().c_str(), base);
}

// The cast matters where plain char is signed: 0xFB would then read as -5 and never equal the
// constant. An empty field yields its terminator and counts as unmarked.
bool marked(int field) { return static_cast<unsigned char>(get_field_text(dialog, field)[0]) == 0xFB; }

// The six navigation keys, consumed in every field; Home goes to `home`.
bool navigate(sk_dialog *d, int key, int home) {
    // Returns true when the key was used. Both key handlers call this after their own Enter and
    // Select cases and before looking at printable characters.
    switch (key) {
    case SK_KEY_UP: field_up(d); return true;
    case SK_KEY_DOWN: field_down(d); return true;
    case SK_KEY_TAB: next_field(d); return true;
    case SK_KEY_SHIFT_TAB: prev_field(d); return true;
    case SK_KEY_HOME: goto_field(d, home); return true;
    // Field 0 is the OK field, where both key handlers compose the answer on Enter or Select.
    case SK_KEY_END: goto_field(d, 0); return true;
    default: return false;
    }
}

// FRAMING_: fields 3 (plain) and 4 (blk), exactly one marked.
void framing_toggle(int field) {
    // Flips a single field, so callers toggle 3 and 4 as a pair; toggling one alone would leave
    // both marked or neither.
    set_field_text(dialog, marked(field) ? "" : mark, field);
    redraw_field(dialog, field);
}

void framing_compose() {
    answer[0] = '\0';
    // Looking at field 4 is enough because exactly one of the two is marked. When it is field 3,
    // the answer stays empty.
    if (marked(4)) strcpy(answer, "blk");
    composed = true;
}

// Returns 1 for keys it has fully dealt with and 0 for the rest. Enter and Select on OK also
// return 0: the handler composes the answer but does not end the dialog itself.
unsigned char framing_keys(sk_dialog *d, int key) {
    int field = current_field(d);
    bool option = field == 3 || field == 4;
    if (key == SK_KEY_ENTER && option) {
        // Enter on an option moves on without changing a mark: 3 to 4, then 4 to OK.
        goto_field(d, field == 3 ? 4 : 0);
        return 1;
    }
    if ((key == SK_KEY_ENTER || key == SK_KEY_SELECT) && field == 0) {
        framing_compose();
        return 0;
    }
    if (key == SK_KEY_SELECT && option) {
        // Flips the current option and then its partner. With 3 marked and 4 current, 4 gains the
        // mark and 3 loses it.
        framing_toggle(field);
        framing_toggle(field == 3 ? 4 : 3);
        return 0;
    }
    if (navigate(d, key, 3)) return 1;
    if (option) {
        int c = key_char(key);
        // Printable characters are consumed in the option fields, so typing cannot overwrite a
        // mark. Space alone has an effect, swapping the two marks whichever option is current.
        if (c >= 0x20 && c <= 0x7E) {
            if (c == ' ') {
                framing_toggle(3);
                framing_toggle(4);
            }
            return 1;
        }
    }
    return 0;
}

void framing_marks(const char *params) {
    // Plain is the default, and it stands for a null, empty or unrecognised parameter. Nothing is
    // redrawn here because `setup` paints the dialog afterwards.
    set_field_text(dialog, mark, 3);
    set_field_text(dialog, "", 4);
    if (params && same_text(params, "blk")) {
        set_field_text(dialog, "", 3);
        set_field_text(dialog, mark, 4);
    }
}

// RAWLINE_: fields 2 to 5, one of cs ce cb cd.
const char *const tokens[4] = {"cs", "ce", "cb", "cd"};

// Rewrites all four fields rather than just the old and new ones, so exactly one mark remains
// whatever was there before. With `field` 4, fields 2, 3 and 5 are cleared.
void rawline_choose(int field) {
    for (int f = 2; f < 6; f++) {
        set_field_text(dialog, f == field ? mark : "", f);
        redraw_field(dialog, f);
    }
}

void rawline_compose() {
    answer[0] = '\0';
    // Token i belongs to field 2 + i, so a mark in field 4 gives `tokens[2]`, "cb". The first
    // marked field wins; with none marked the answer is empty.
    for (int i = 0; i < 4; i++)
        if (marked(2 + i)) {
            strcpy(answer, tokens[i]);
            break;
        }
    composed = true;
}

unsigned char rawline_keys(sk_dialog *d, int key) {
    int field = current_field(d);
    bool option = field >= 2 && field <= 5;
    if (key == SK_KEY_ENTER && option) {
        // Enter steps through 2, 3, 4 and 5 and then goes to OK.
        goto_field(d, field < 5 ? field + 1 : 0);
        return 1;
    }
    if ((key == SK_KEY_ENTER || key == SK_KEY_SELECT) && field == 0) {
        rawline_compose();
        return 0;
    }
    if (key == SK_KEY_SELECT && option) {
        rawline_choose(field);
        return 0;
    }
    if (navigate(d, key, 2)) return 1;
    if (option) {
        int c = key_char(key);
        if (c >= 0x20 && c <= 0x7E) {
            // Chooses the current field instead of toggling it, so a second space on the same
            // field leaves the mark in place.
            if (c == ' ') rawline_choose(field);
            return 1;
        }
    }
    return 0;
}

void rawline_marks(const char *params) {
    // Field 3, "ce", is the default for a null or unknown parameter. A match moves the mark: "cb"
    // is `tokens[2]`, so `rawline_choose(4)` also clears field 3.
    set_field_text(dialog, mark, 3);
    for (int i = 0; i < 4; i++)
        if (params && same_text(params, tokens[i])) rawline_choose(2 + i);
}

// Selects which of the two dialogs `setup` runs: its marks, key handler, starting field and
// compose step. `main` sets it to match BASE before the first round.
bool framing = true;

// Returns 0 when accepted, 1 when the dialog ended in any other way, and 2 when the screen file or
// its dialog could not be loaded. `params` is changed only on 0.
int setup(host_context *context, char *params) {
    sk_file *file = open_screen_file(screen_name, screenkit_plugin_symbols());
    if (!file) return 2;
    dialog = load_dialog(file, "popup", 1);
    // Closed before the dialog is tested, so the file is released on the failure path too.
    close_screen_file(file);
    if (!dialog) return 2;
    const host_settings *s = context->settings;
    // `verify` compares the two sides call by call, so moving, adding or dropping a toolkit call
    // in this function shows up there as a difference.
    set_attributes(dialog, s->attribute_2, s->attribute_0, s->attribute_3);
    if (framing) framing_marks(params);
    else rawline_marks(params);
    set_attribute(dialog, s->attribute_1);
    set_option(dialog, 1);
    set_pointer_handler(dialog, reinterpret_cast<sk_routine>(pointer_routine));
    set_key_handler(dialog, framing ? framing_keys : rawline_keys);
    // Rawline_ starts on OK rather than on an option, which is why its script begins with Home.
    goto_field(dialog, framing ? 3 : 0);
    paint(dialog);
    // The context names this dialog as the active window only while it runs. The caller's value is
    // restored before the result is examined, so a cancelled run restores it too.
    void *saved = context->active_window;
    context->active_window = dialog;
    composed = false;
    int result = run_dialog(dialog);
    context->active_window = saved;
    // Covers a dialog accepted without passing through the key handler's OK case. It has to come
    // before `close_dialog`, because composing reads the field texts.
    if (result == 1 && !composed) {
        if (framing) framing_compose();
        else rawline_compose();
    }
    close_dialog(dialog);
    dialog = nullptr;
    if (result != 1) return 1;
    if (params) strcpy(params, answer);
    return 0;
}

}  // namespace direct

int direct_setup() { return direct::setup(&host.context, host.buffer.data()); }

}  // namespace

// ---- the rounds callgrind collects

BENCH_MEASURED int bench_plugin_round(void);
BENCH_MEASURED int bench_direct_round(void);
BENCH_MEASURED int bench_scan_round(void);
// These wrappers sit outside the unnamed namespace, so they have external linkage and a name
// callgrind can select. Preparing and checking a round stay in the callers, which keeps that work
// out of the collected cost.
BENCH_MEASURED int bench_plugin_round(void) { return plugin_setup(); }
BENCH_MEASURED int bench_direct_round(void) { return direct_setup(); }
// Does the same as `bench_plugin_round` under its own name, so the long-parameter cost is
// collected separately.
BENCH_MEASURED int bench_scan_round(void) { return plugin_setup(); }

namespace {

// Dies unless the round returned 0 and left the expected answer in the buffer, so a side that
// failed early cannot pass for a fast one.
void check_round(const char *side, int result) {
    if (result != 0 || strcmp(host.buffer.data(), host.run->expected) != 0)
        bench::die(std::string(side) + " round gave result " + std::to_string(result) + " params \"" +
                   host.buffer.data() + "\", not 0 \"" + host.run->expected + "\": " + screenkit_last_error());
}

int scan_rounds(long size, long rounds) {
    host.params = bench::parameter_text(size);
    // Escape is the whole script, so each round ends with result 1 and no answer. That is why
    // `check_round`, which insists on 0, is not used here.
    host.keys.assign(1, SK_KEY_ESCAPE);
    // For 10 rounds this runs 11 times: the first goes through `plugin_setup` and is not
    // collected, and the other 10 are.
    for (long i = 0; i < rounds + 1; i++) {
        prepare_round();
        int result = i == 0 ? plugin_setup() : bench_scan_round();  // the first one warms up
        if (result != 1) bench::die("a cancelled round gave " + std::to_string(result));
    }
    printf("size: %ld\nrounds: %ld\n", size, rounds);
    return 0;
}

// ---- the toolkit calls of both sides, side by side

std::vector<std::string> *recording;
// The trace callback receives only the line, so the destination has to come from the global
// `recording`. Each line is copied into a string of its own.
void record(const char *line) { recording->push_back(line); }

std::vector<std::string> traced(int (*round)()) {
    std::vector<std::string> lines;
    recording = &lines;
    prepare_round();
    // Tracing starts after the round is prepared and stops before it is checked, so only calls
    // made during the round are recorded. It also has to be off before `lines` goes to the caller,
    // since `recording` points at this local.
    screenkit_set_trace(record);
    int result = round();
    screenkit_set_trace(nullptr);
    check_round("traced", result);
    return lines;
}

int verify() {
    std::vector<std::string> a = traced(plugin_setup), b = traced(direct_setup);
    // Length of the common prefix. If one side made calls p, q, r and the other p, q, it ends at 2
    // and the report says they differ at call 3, with "(end)" for the shorter side. The sequences
    // are identical only when it reaches both lengths.
    size_t same = 0;
    while (same < a.size() && same < b.size() && a[same] == b[same]) same++;
    printf("toolkit calls: plug-in %zu, direct %zu\n", a.size(), b.size());
    if (same == a.size() && same == b.size()) {
        printf("sequences: identical\n");
        return 0;
    }
    printf("sequences: differ at call %zu: plug-in \"%s\", direct \"%s\"\n", same + 1,
           same < a.size() ? a[same].c_str() : "(end)", same < b.size() ? b[same].c_str() : "(end)");
    return 1;
}

// ---- heap allocations the plug-in makes itself (bench_allocs)
#if defined(BENCH_COUNT_ALLOCATIONS)

struct allocation_counts {
    long plugin = 0;  // called from the plug-in, directly or through the C library
    long other = 0;   // everything else during the window: toolkit, host library
};

// Open only around the plug-in calls being measured; allocations by the benchmark's own strings
// and vectors fall outside it.
bool counting = false;
allocation_counts counts;

#if defined(_WIN32)
// The plug-in's own binding to the C runtime's allocators: its import
// address table entries for msvcrt.dll, swapped for counting ones.
typedef void *(__cdecl *malloc_fn)(size_t);
typedef void *(__cdecl *calloc_fn)(size_t, size_t);
typedef void *(__cdecl *realloc_fn)(void *, size_t);
typedef char *(__cdecl *strdup_fn)(const char *);
malloc_fn real_malloc;
calloc_fn real_calloc;
realloc_fn real_realloc;
strdup_fn real_strdup;

// Only calls through the plug-in's import table arrive here, so no check of the caller is needed.
// For the same reason `counts.other` stays zero on Windows and is not printed there.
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

void hook_allocators() {
    devsupport::for_each_import(reinterpret_cast<HMODULE>(plugin.module), "msvcrt.dll",
                                [](const char *name, void **slot) {
        imported_from_msvcrt.push_back(name);
        void *replacement = nullptr;
        if (!strcmp(name, "malloc")) {
            // The original address is saved before the slot is overwritten, because the counting
            // function forwards to it from the first call on.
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
        // Other imports keep their slot, but their names have already been listed for the report.
        if (!replacement) return;
        DWORD old_protect;
        // The import table may be read-only, so it is made writable for this one pointer and then
        // put back. The second call also needs somewhere to store the previous protection, hence
        // `old_protect` twice.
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
// Guards against recursion: `backtrace` and `dladdr` may allocate, which would enter `classify`
// again through the replaced malloc.
bool inside;

void classify() {
    if (!counting || inside) return;
    inside = true;
    void *frames[32];
    int n = backtrace(frames, 32);
    bool mine = false;
    int i = 0;
    Dl_info info;
    while (i < n && dladdr(frames[i], &info) && info.dli_fbase == program_base) i++;  // the allocator here
    // For a plug-in call to strdup, the leading frames of this program are skipped, then strdup's
    // own as part of the C library, and the next frame lies in the plug-in, so it is charged. A
    // first outside frame in another library counts as other, as does a frame `dladdr` cannot
    // place.
    for (; i < n; i++) {
        if (!dladdr(frames[i], &info)) break;
        if (info.dli_fbase == libc_base) continue;
        mine = info.dli_fbase == plugin_base;
        break;
    }
    if (mine) counts.plugin++;
    else counts.other++;
    inside = false;
}

void hook_allocators() {
    Dl_info info;
    // `dladdr` gives the load address of the module containing an address, so one known function
    // from each module is enough to identify it.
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

int allocations(long rounds) {
    hook_allocators();
    void *instance = nullptr;
    counting = true;
    counts = allocation_counts();
    int opened = plugin.dll_open_(0, &instance);
    counting = false;
    // Saved now because the loops below reset `counts` every round.
    allocation_counts open_counts = counts;

    allocation_counts name_counts;
    for (long i = 0; i < rounds; i++) {
        char name[32];
        counts = allocation_counts();
        counting = true;
        // Three buffer lengths per round: ample, too short for a long name, and negative. The
        // reported total covers all three calls over all rounds; it is not an average.
        plugin.get_name(instance, name, sizeof name);
        plugin.get_name(instance, name, 4);
        plugin.get_name(instance, name, -1);
        counting = false;
        name_counts.plugin += counts.plugin;
        name_counts.other += counts.other;
    }

    allocation_counts setup_counts;
    for (long i = 0; i < rounds; i++) {
        // Refilling the buffer and checking the result may allocate, so both stay outside the
        // counting window.
        prepare_round();
        counts = allocation_counts();
        counting = true;
        int result = plugin.setup_parms(instance, &host.context, host.buffer.data());
        counting = false;
        check_round("plug-in", result);
        setup_counts.plugin += counts.plugin;
        setup_counts.other += counts.other;
    }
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
    // Only the stack-walking method sees allocations made outside the plug-in, so only it has a
    // figure to print here.
    printf("setup_parms other allocations: %ld\n", setup_counts.other);
#endif
    printf("get_name plug-in allocations: %ld\n", name_counts.plugin);
    printf("dll_open_ plug-in allocations: %ld (its instance block: shows the count sees the plug-in's calls)\n",
           open_counts.plugin);
    return 0;
}

#endif

// ---- wall time, for information: the two sides interleaved

int timing(long rounds) {
    std::vector<double> a, b;
    for (long i = 0; i < rounds; i++) {
        // Alternating the sides within each round spreads slow changes in machine speed over both.
        // Each side has its own `prepare_round` before its clock starts, so refilling the buffer
        // is not timed.
        prepare_round();
        int64_t t0 = bench::now_ns();
        int r = plugin_setup();
        int64_t t1 = bench::now_ns();
        check_round("plug-in", r);
        prepare_round();
        int64_t t2 = bench::now_ns();
        r = direct_setup();
        int64_t t3 = bench::now_ns();
        check_round("direct", r);
        a.push_back(static_cast<double>(t1 - t0));
        b.push_back(static_cast<double>(t3 - t2));
    }
    double ma = bench::median(a), mb = bench::median(b);
    printf("rounds: %ld\n", rounds);
    printf("plug-in median ns: %.0f\n", ma);
    printf("direct median ns: %.0f\n", mb);
    // Above 1 means the plug-in is slower: medians of 10500 and 10000 ns give 1.0500. A direct
    // median of zero prints 0 instead of dividing by it.
    printf("ratio: %.4f\n", mb > 0 ? ma / mb : 0);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3) bench::die("usage: bench_roundtrip plugin|direct|verify|allocs|time BASE [ROUNDS]");
    std::string mode = argv[1];
    const scenario *chosen = nullptr;
    for (const scenario &s : scenarios)
        if (!strcmp(s.base, argv[2])) chosen = &s;
    if (!chosen) bench::die(std::string("no scenario for ") + argv[2]);
    // The third argument is parsed once for all modes and defaults to 1 when absent. In scan mode
    // this number is the SIZE.
    long rounds = argc > 3 ? bench::number_argument(argv[3], "rounds") : 1;

    // The host and toolkit are reset and given their home directory before the plug-in is loaded.
    // `direct::framing` has to be set before the warm-up, which already runs the direct dialog.
    set_up_host(*chosen);
    load_plugin(chosen->base);
    direct::set_up(chosen->base);
    direct::framing = !strcmp(chosen->base, "Framing_");

    // Warm-up: first calls bind symbols and fill caches, on both sides.
    for (int i = 0; i < 2; i++) {
        prepare_round();
        // Warm-up rounds are checked as well, so a side that gives the wrong answer stops the
        // program before anything is measured.
        check_round("plug-in", plugin_setup());
        prepare_round();
        check_round("direct", direct_setup());
    }

    if (mode == "verify") return verify();
#if defined(BENCH_COUNT_ALLOCATIONS)
    if (mode == "allocs") return allocations(rounds);
#endif
    if (mode == "time") return timing(rounds);
    // For "scan Framing_ 4096 50", `rounds` already holds 4096 and is passed as the size, while 50
    // comes from the fourth argument.
    if (mode == "scan") return scan_rounds(rounds, argc > 4 ? bench::number_argument(argv[4], "rounds") : 1);
    // A build without `BENCH_COUNT_ALLOCATIONS` has no allocs branch, so that mode ends here as
    // unknown.
    if (mode != "plugin" && mode != "direct") bench::die("unknown mode " + mode);
    bool of_plugin = mode == "plugin";
    for (long i = 0; i < rounds; i++) {
        prepare_round();
        check_round(mode.c_str(), of_plugin ? bench_plugin_round() : bench_direct_round());
    }
    printf("rounds: %ld\n", rounds);
    return 0;
}

#if defined(BENCH_COUNT_ALLOCATIONS) && !defined(_WIN32)
extern "C" {
// glibc's own entry points. The replacements below forward to these because calling malloc from
// here would come straight back to them. Blocks still come from the C library's heap, so its free
// needs no replacement.
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *__libc_memalign(size_t, size_t);

// C linkage and default visibility let the plug-in and the other loaded libraries bind to this
// definition instead of the C library's.
__attribute__((visibility("default"))) void *malloc(size_t size) {
    classify();
    return __libc_malloc(size);
}
__attribute__((visibility("default"))) void *calloc(size_t n, size_t size) {
    classify();
    return __libc_calloc(n, size);
}
// Counted as one allocation per call, whether or not the block grows or moves.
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
