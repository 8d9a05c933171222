// setup_parms of one staged plug-in (XFER_PLUGIN_PATH), loaded with dlopen
// as the host loads it, run in process against the stand-ins.
//
// Input: OPTIONS \0 PARAMETERS \0 KEYS [\0 SCREEN FILE]
//   OPTIONS, letters, some followed by a value:
//     n  null parameter string
//     f  the screen file is at the fallback set only; m  no screen file at all
//     F  the fallback set also has a good screen file (the built-in one)
//     g  screen sets -1 and -32768 instead of 1 and 0; q  1 and 1
//     e  a home directory that makes the preferred name 263 bytes (fits)
//     x  one that makes it 264 bytes (never opened)
//     pN bN  screen sets N: preferred (32 bits) and fallback (16 bits)
//     L  a home directory of 600 bytes (no name fits)
//     w  active_window null at entry
//     i  the host library's identity null;  s  the source name FUZZHOST
//     SNAME  the source name, the next 8 bytes (or fewer, NUL-padded)
//     WN     get_name's width N (-99..35; default the name's length, less
//            3 to plus 3 by the input's size)
//     O      a dll_open_ with the heap exhausted first
//     D      SCREEN FILE is a description (screen_gen.h), not the bytes
//   PARAMETERS  the host's parameter string (no NUL)
//   KEYS        the key script (keys.h), after one key that nothing handles
//   SCREEN FILE the file's bytes, or its description; without a third NUL,
//               a good built-in one, itself written from a description
//
// A described file is valid by construction and its dialogs are known: the
// run is then held against the dialog model of key_model.h, entry by
// entry. Any other file's outcome is asked of the reader, with the symbol
// list the screen-file format documents, before the call. What must hold:
//  - the result is 0, 1 or 2; 2 exactly when no file opens (report 30000
//    naming the fallback's file) or the one that opens has no "popup"
//    (report 30001 naming it), one report then and none otherwise;
//  - on 1 and 2 the host's buffer and its guards are as they were; on 0
//    they hold the answer the option fields' marks gave once the last
//    script entry had been handled (whatever ended the run), and nothing
//    after its terminator changed;
//  - with a description, the run accepts (result 0) exactly when the model
//    ends it with 1 (Enter or the select event on field 0, a click on it,
//    end-run 1), and cancels (result 1, the string as it was) when the
//    model ends it otherwise (Escape, a field's exit value, any other
//    end-run value) or the keys run out; it ends on the entry where the
//    model's ends and not before;
//  - with a description, after every entry: the cursor is on the model's
//    field, every field holds the model's text (so the marks are the
//    model's), and the grid is the model's drawing of the dialog: frame,
//    title, labels, each field's box, text and prompt, and the cursor mark;
//  - without one, only the last entry read says anything: a run ends on an
//    entry that can end one, and only Enter, the select event, a click or
//    end-run 1 can accept;
//  - the host's records are as they were (active_window lent to the dialog
//    during the run, the same on return);
//  - no screen file or dialog is left open;
//  - when the dialog loads, the frame's calls up to the run are the host's
//    attributes in their places, option 1, the toolkit's pointer routine, a
//    key handler and the deliverable's initial field, then paint;
//  - get_name fills exactly its width (nothing for 0 or less) with the name,
//    space-padded, and touches nothing beyond;
//  - dll_open_ with the heap exhausted returns 1, leaves the host's slot
//    alone and posts the one report of the module's own, "no malloc memory".
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "host_records.h"
#include "hostlib.h"
#include "key_model.h"
#include "keys.h"
#include "documented_symbols.h"
#include "heap_switch.h"
#include "screen_gen.h"
#include "homes.h"
#include "loader.h"
#include "screenkit.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {


struct deliverable {
    const char *base;
    const char *display_name;
    const fuzz::key_rules &rules;
    std::vector<fuzz::dialog_desc> screen;  // a good screen file's dialogs
};

fuzz::field_desc menu_item(int number, int row, int column, int width, const char *text, const char *prompt) {
    return fuzz::field_desc{number, false, row, column, width, text, prompt, -1, false};
}

const deliverable framing = {
    "Framing_", "ASTM 1381", fuzz::framing_rules,
    {{"popup", true, "ASTM 1381", 9, 42, {{5, 2, "Space: choose  Enter: next  Esc: quit"}},
      {menu_item(3, 2, 4, 1, "", "plain frames (without blk)"), menu_item(4, 3, 4, 1, "", "blk"),
       menu_item(0, 7, 4, 2, "OK", "")}}}};

const deliverable rawline = {
    "Rawline_", "No protocol", fuzz::rawline_rules,
    {{"popup", true, "No protocol", 11, 42, {{7, 2, "Space: choose  Enter: next  Esc: quit"}},
      {menu_item(2, 2, 4, 1, "", "cs"), menu_item(3, 3, 4, 1, "", "ce (default)"), menu_item(4, 4, 4, 1, "", "cb"),
       menu_item(5, 5, 4, 1, "", "cd"), menu_item(0, 9, 4, 2, "OK", "")}}}};

const deliverable &me = strcmp(XFER_PLUGIN_BASE, "Framing_") == 0 ? framing : rawline;
const bool is_framing = &me == &framing;

struct fuzzed_plugin : devsupport::plugin<host_context> {
    void **malloc_slot = nullptr;  // its import slot for malloc, or null
} plugin;

[[noreturn]] void broken(const char *what, const std::string &detail = std::string()) {
    fprintf(stderr, "fuzz_setup %s: %s%s%s\n", me.base, what, detail.empty() ? "" : ": ", detail.c_str());
    abort();
}

std::string shown(const std::string &s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        char hex[8];
        snprintf(hex, sizeof hex, c >= 0x20 && c < 0x7F && c != '"' && c != '\\' ? "%c" : "\\x%02X", c);
        out += hex;
    }
    return out + "\"";
}

const sk_symbol *const documented = fuzz::documented_symbols();

std::string set_suffix(int set) {
    char s[16];
    snprintf(s, sizeof s, "%.2d", set);
    return s;
}

// The name the plug-in asks for, with the host's backslashes.
std::string screen_name(const std::string &home, int set) {
    return home + "DLLS\\XFER\\" + me.base + ".L" + set_suffix(set);
}

std::string local(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

std::string padded(std::string text, size_t width) {
    text = text.substr(0, std::min(text.find('\0'), width));
    text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
    return text + std::string(width - text.size(), ' ');
}

std::string tail128(const std::string &s) { return s.size() > 128 ? s.substr(s.size() - 128) : s; }

void put_u32(uint8_t *at, uint32_t v) {
    for (int i = 0; i < 4; i++) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t get_u32(const uint8_t *at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

bool marked(const char *text) { return static_cast<unsigned char>(text[0]) == 0xFB; }

// The built-in screen file, written once from the deliverable's dialogs.
std::string built_in_file;

// The marks of the option fields of the running dialog, as a string of the
// marked field numbers.
std::string marks_of(sk_dialog *d) {
    std::string m;
    for (int field : me.rules.option_fields)
        if (marked(get_field_text(d, field))) m += static_cast<char>('0' + field);
    return m;
}

struct watch {
    const uint8_t *context;
    fuzz::dialog_model *model;  // the dialog as its description says, or null
    int model_result;           // what the model's run ended with, or goes_on
    int inputs;                 // script entries the run has read
    int last_input;
    std::string marks;  // the running dialog's, after the last entry
    std::vector<std::string> *trace;
} watched;

// After each script entry, the running dialog against the model.
void check_cursor(sk_dialog *d, int input) {
    const int want = fuzz::cursor_field(*watched.model), now = current_field(d);
    if (now != want)
        broken("the cursor after a key",
               fuzz::key_name(input) + ": field " + std::to_string(now) + ", not " + std::to_string(want));
}

void check_texts(sk_dialog *d, int input) {
    for (const fuzz::model_field &f : watched.model->fields) {
        const std::string now = get_field_text(d, f.desc.number);
        if (now != f.text)
            broken("a field's text after a key", fuzz::key_name(input) + ": field " + std::to_string(f.desc.number) + " holds " +
                                                      shown(now) + ", not " + shown(f.text) + " (marks \"" +
                                                      fuzz::marks_of(*watched.model) + "\" foreseen)");
    }
}

// What the operator sees: the marks as drawn, the cursor mark, the texts.
void check_drawn(sk_dialog *d, int input) {
    static std::vector<char> grid(65536);
    const int n = screenkit_capture(d, grid.data(), static_cast<int>(grid.size()));
    const std::string now(grid.data(), n > 0 ? static_cast<size_t>(n) : 0), want = fuzz::drawn(*watched.model);
    if (now == want) return;
    size_t line = 0, at = 0;
    while (at < now.size() && at < want.size() && now[at] == want[at]) line += now[at++] == '\n';
    const auto row = [&](const std::string &s) {
        size_t b = 0;
        for (size_t k = 0; k < line; k++) b = s.find('\n', b) + 1;
        return s.substr(b, s.find('\n', b) - b);
    };
    broken("what the dialog shows after a key", fuzz::key_name(input) + ": row " + std::to_string(line) + " drawn as\n  " +
                                                    row(now) + "\ninstead of\n  " + row(want));
}

void observe(sk_dialog *d, int input) {
    if (get_u32(watched.context + 0x28) != static_cast<uint32_t>(reinterpret_cast<uintptr_t>(d)))
        broken("active_window does not hold the dialog during the run");
    watched.inputs++;
    watched.last_input = input;
    watched.marks = marks_of(d);
    if (!watched.model) return;
    if (watched.model_result != fuzz::goes_on) broken("the run went on after the entry that ends it", fuzz::key_name(input));
    watched.model_result = fuzz::play(*watched.model, input);
    check_cursor(d, input);
    check_texts(d, input);
    check_drawn(d, input);
}

// The frame's calls that are checked, those up to the run: the trace ends
// there, and the marks' and the scan's calls are not kept.
const char *const frame_calls[] = {"set_attributes ", "set_attribute ", "set_option ", "set_pointer_handler ",
                                   "set_key_handler", "goto_field ", "paint"};

bool frame_call(const char *line) {
    for (const char *prefix : frame_calls)
        if (strncmp(line, prefix, strlen(prefix)) == 0) return true;
    return false;
}

void record_trace(const char *line) {
    if (strcmp(line, "run_dialog") == 0) screenkit_set_trace(nullptr);
    else if (frame_call(line)) watched.trace->push_back(line);
}

// Accepted, cancelled or run out, as the model's run ended: setup_parms
// gives 0 for an acceptance (a run result of 1), else 1.
void check_outcome_foreseen(int result, const std::vector<int> &keys) {
    const int run = watched.model_result == fuzz::goes_on ? 0 : watched.model_result;  // out of keys: as Escape
    if (watched.model_result == fuzz::goes_on && watched.inputs != static_cast<int>(keys.size()))
        broken("the run ended on an entry that goes on", fuzz::key_name(watched.last_input) + ", entry " +
                                                             std::to_string(watched.inputs) + " of " +
                                                             std::to_string(keys.size()));
    if (result != (run == 1 ? 0 : 1))
        broken(run == 1 ? "an acceptance not accepted" : "a cancel not cancelled",
               "the run ends with " + std::to_string(run) + " at " + fuzz::key_name(watched.last_input) + ", setup_parms gave " +
                   std::to_string(result));
}

// Without a description only the last entry read says anything: Escape and
// an end-run other than 1 cancel, Enter, the select event, a click and
// end-run 1 may accept, and no other key ends a run.
void check_outcome_of_last_entry(int result, const std::vector<int> &keys) {
    const int k = watched.last_input, key = k & 0xFFFF;
    const bool ends = SK_IS_END_RUN(k) || SK_IS_CLICK(k) || key == SK_KEY_ESCAPE || key == SK_KEY_ENTER ||
                      key == SK_KEY_SELECT;
    const bool may_accept = SK_IS_END_RUN(k) ? SK_END_RUN_VALUE(k) == 1
                                             : SK_IS_CLICK(k) || key == SK_KEY_ENTER || key == SK_KEY_SELECT;
    if (!ends && watched.inputs != static_cast<int>(keys.size()))
        broken("the run ended on an entry that goes on", fuzz::key_name(k));
    if (result == 0 && !(ends && may_accept)) broken("accepted on an entry that cannot accept", fuzz::key_name(k));
}

std::vector<std::string> split_input(const uint8_t *data, size_t size) {
    std::vector<std::string> chunks(1);
    for (size_t i = 0; i < size; i++) {
        if (data[i] == 0 && chunks.size() < 4) chunks.emplace_back();
        else chunks.back() += static_cast<char>(data[i]);
    }
    return chunks;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    std::string why;
    if (!devsupport::load_plugin(XFER_PLUGIN_PATH, &plugin, &why)) broken("cannot load the plug-in", why);
    plugin.malloc_slot = fuzz::find_malloc_slot(plugin.module, XFER_PLUGIN_PATH);
    if (!plugin.malloc_slot) broken("no import slot for malloc in the plug-in");
    fuzz::make_temporary_root("fuzz_setup");
    fuzz::choices none{std::string()};
    built_in_file = fuzz::write_screen_file(me.screen, fuzz::file_style{false, true}, none, fuzz::no_problem).text;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::vector<std::string> chunks = split_input(data, size);
    const std::string &options = chunks[0];
    const std::string parameters = chunks.size() > 1 ? chunks[1] : std::string();
    const std::string key_bytes = chunks.size() > 2 ? chunks[2] : std::string();
    std::string flags, source_name = "FUZZ";
    // Widths around the name's length come often: one of seven from there.
    int preferred = 1, fallback = 0, name_width = static_cast<int>(strlen(me.display_name)) - 3 + static_cast<int>(size % 7);
    for (size_t i = 0; i < options.size(); i++) {
        const char c = options[i];
        if (c == 'W') {
            size_t digits = options.find_first_not_of("-0123456789", i + 1);
            if (digits == std::string::npos) digits = options.size();
            name_width = std::max(-99, std::min(35, atoi(options.substr(i + 1, digits - i - 1).c_str())));
            i = digits - 1;
        } else if (c == 'p' || c == 'b') {
            size_t digits = options.find_first_not_of("-0123456789", i + 1);
            if (digits == std::string::npos) digits = options.size();
            const long long value = strtoll(options.substr(i + 1, digits - i - 1).c_str(), nullptr, 10);
            if (c == 'p') preferred = static_cast<int32_t>(static_cast<uint32_t>(value));
            else fallback = static_cast<int16_t>(static_cast<uint16_t>(value));
            i = digits - 1;
        } else if (c == 'S') {
            source_name = options.substr(i + 1, 8);
            i += source_name.size();
        } else {
            flags += c;
        }
    }
    const auto option = [&](char c) { return flags.find(c) != std::string::npos; };

    // The screen file: the built-in one, one written from the description
    // the fourth part gives (D), or the fourth part's bytes as they are.
    std::vector<fuzz::dialog_desc> described;
    std::string contents = built_in_file;
    if (chunks.size() > 3 && option('D')) {
        fuzz::choices c(chunks[3]);
        const fuzz::file_style style = fuzz::style_of(c);
        std::vector<int> needed = me.rules.option_fields;
        needed.push_back(0);
        described = fuzz::describe(c, needed, true, c.one_in(16) ? "other" : "popup");
        contents = fuzz::write_screen_file(described, style, c, fuzz::no_problem).text;
    } else if (chunks.size() > 3) {
        contents = chunks[3];
    }
    const auto dialogs_of = [&](const std::string &file) -> const std::vector<fuzz::dialog_desc> * {
        if (file == built_in_file) return &me.screen;
        if (!described.empty() && file == contents) return &described;
        return nullptr;
    };

    const bool null_parameters = option('n');
    if (option('g')) preferred = -1, fallback = -32768;
    if (option('q')) preferred = 1, fallback = 1;
    if (option('s')) source_name = "FUZZHOST";

    const std::string rest = std::string("DLLS\\XFER\\") + me.base + ".L" + set_suffix(preferred);
    std::string home = fuzz::home_of_length(4 + fuzz::temporary_root().size() + 2);  // temp_root + "/hhhh/"
    if (option('e') && !fuzz::home_of_length(263 - rest.size()).empty()) home = fuzz::home_of_length(263 - rest.size());
    if (option('x') && !fuzz::home_of_length(264 - rest.size()).empty()) home = fuzz::home_of_length(264 - rest.size());
    if (option('L')) home = "/" + std::string(600, 'y') + "/";

    // The files.
    const std::string preferred_name = screen_name(home, preferred), fallback_name = screen_name(home, fallback);
    std::map<std::string, std::string> files;
    if (option('F') && !option('m') && !option('f') && !option('L') && fallback_name != preferred_name)
        files[local(fallback_name)] = built_in_file;
    if (!option('m') && !option('L')) files[local(option('f') ? fallback_name : preferred_name)] = contents;
    fuzz::put_files(files);

    hostlib_reset();
    screenkit_reset();
    hostlib_set_home(home.c_str());
    const unsigned char identity[8] = {'F', 'U', 'Z', 'Z', 'I', 'D', '0', '1'};
    hostlib_set_identity(option('i') ? nullptr : identity);

    // The outcome foreseen: the first name that fits and opens (only the
    // files put there exist). A described file opens, and its dialogs are
    // known; any other is asked of the reader.
    std::string opened;
    bool has_popup = false;
    const fuzz::dialog_desc *popup = nullptr;
    for (const std::string &name : {preferred_name, fallback_name}) {
        const auto on = fuzz::files_on_disk().find(local(name));
        if (name.size() >= 264 || on == fuzz::files_on_disk().end()) continue;
        if (const std::vector<fuzz::dialog_desc> *dialogs = dialogs_of(on->second)) {
            opened = name;
            for (const fuzz::dialog_desc &d : *dialogs)
                if (d.name == "popup") popup = &d;
            has_popup = popup != nullptr;
            break;
        }
        sk_file *file = open_screen_file(name.c_str(), documented);
        if (!file) continue;
        opened = name;
        sk_dialog *d = load_dialog(file, "popup", 1);
        close_screen_file(file);
        has_popup = d != nullptr;
        close_dialog(d);
        break;
    }
    if (screenkit_open_files() != 0 || screenkit_live_dialogs() != 0) broken("foreseeing the outcome left something open");
    hostlib_reset();
    hostlib_set_home(home.c_str());
    hostlib_set_identity(option('i') ? nullptr : identity);

    // The host's records, each in a heap block of exactly the bytes the
    // members named end at, everything else a pattern.
    const size_t context_size = 0x2C, settings_size = 0x63, source_size = 0x1A, preferences_size = 0x34;
    uint8_t *context = static_cast<uint8_t *>(malloc(context_size));
    uint8_t *settings = static_cast<uint8_t *>(malloc(settings_size));
    uint8_t *source = static_cast<uint8_t *>(malloc(source_size));
    uint8_t *preferences = static_cast<uint8_t *>(malloc(preferences_size));
    memset(context, 0x5A, context_size);
    memset(settings, 0x5B, settings_size);
    memset(source, 0x5C, source_size);
    memset(preferences, 0x5D, preferences_size);
    put_u32(context + 0x08, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(settings)));
    put_u32(context + 0x10, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(source)));
    put_u32(context + 0x18, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(preferences)));
    put_u32(context + 0x28, option('w') ? 0u : 0x00C0FFEEu);
    settings[0x1C] = 0x70, settings[0x1D] = 0x2F, settings[0x1E] = 0x1F, settings[0x1F] = 0x1E;
    settings[0x61] = static_cast<uint8_t>(fallback & 0xFF);
    settings[0x62] = static_cast<uint8_t>((fallback >> 8) & 0xFF);
    put_u32(preferences + 0x30, static_cast<uint32_t>(preferred));
    memset(source + 0x12, 0, 8);
    memcpy(source + 0x12, source_name.data(), source_name.size());
    const std::vector<uint8_t> context_before(context, context + context_size),
        settings_before(settings, settings + settings_size), source_before(source, source + source_size),
        preferences_before(preferences, preferences + preferences_size);

    // The host's buffer: the string, room for any answer, guards around.
    const size_t guard = 16, room = std::max<size_t>(parameters.size() + 1, 4);
    const size_t block_size = guard + room + guard;
    uint8_t *block = static_cast<uint8_t *>(malloc(block_size));
    memset(block, 0xA5, block_size);
    memcpy(block + guard, parameters.c_str(), parameters.size() + 1);
    const std::vector<uint8_t> block_before(block, block + block_size);
    char *params = null_parameters ? nullptr : reinterpret_cast<char *>(block + guard);

    // The run, one key nothing handles first.
    std::vector<int> keys = fuzz::key_script(key_bytes, 256);
    keys.insert(keys.begin(), 0x0000);
    std::vector<std::string> trace;
    fuzz::dialog_model model;
    if (popup) {
        model = fuzz::model_of(*popup, &me.rules, true);
        fuzz::prepare(model, parameters, null_parameters);
    }
    watched.context = context;
    watched.model = popup ? &model : nullptr;
    watched.model_result = fuzz::goes_on;
    watched.inputs = 0;
    watched.last_input = 0;
    watched.marks.clear();
    watched.trace = &trace;
    screenkit_set_key_observer(observe);
    screenkit_set_trace(record_trace);
    screenkit_set_keys(keys.data(), static_cast<int>(keys.size()));

    if (option('O')) {
        void *const untouched = reinterpret_cast<void *>(static_cast<uintptr_t>(0x5EED5EED));
        void *slot = untouched;
        fuzz::exhaust_heap(plugin.malloc_slot, true);
        const int opened_as = plugin.dll_open_(0x7FFF, &slot);
        fuzz::exhaust_heap(plugin.malloc_slot, false);
        if (opened_as != 1 || slot != untouched) broken("dll_open_ with the heap exhausted", std::to_string(opened_as));
        unsigned char request[HOSTLIB_REQUEST_SIZE], record[HOSTLIB_RECORD_SIZE];
        if (hostlib_post_count() != 1 || hostlib_post(0, request, record) != 0) broken("no report of the exhausted heap");
        if (get_u32(record + 12) != 0x85F5E100u ||
            std::string(reinterpret_cast<const char *>(record + 2), 8) != me.base ||
            std::string(reinterpret_cast<const char *>(record + 20), 128) != padded("no malloc memory", 128))
            broken("the exhausted heap's report", shown(std::string(reinterpret_cast<const char *>(record), 148)));
        hostlib_reset();
        hostlib_set_home(home.c_str());
        hostlib_set_identity(option('i') ? nullptr : identity);
    }
    void *instance = nullptr;
    if (plugin.dll_open_(0, &instance) != 0 || !instance) broken("dll_open_ failed");
    char name[40];
    memset(name, '#', sizeof name);
    if (plugin.get_name(instance, name + 4, name_width) != 0) broken("get_name's result");
    const size_t filled = name_width > 0 ? static_cast<size_t>(name_width) : 0;
    if (std::string(name, 4) != "####" || std::string(name + 4, filled) != padded(me.display_name, filled) ||
        std::string(name + 4 + filled, sizeof name - 4 - filled) != std::string(sizeof name - 4 - filled, '#'))
        broken("get_name", std::to_string(name_width) + ": " + shown(std::string(name, sizeof name)));
    const int result = plugin.setup_parms(instance, reinterpret_cast<host_context *>(context), params);
    plugin.dll_close_(instance);
    screenkit_set_key_observer(nullptr);
    screenkit_set_trace(nullptr);

    // The frame's calls from the loaded dialog up to the run.
    if (has_popup) {
        const std::vector<std::string> want = {"set_attributes 31 112 30", "set_attribute 47", "set_option 1",
                                               "set_pointer_handler pointer_routine", "set_key_handler",
                                               "goto_field " + std::to_string(is_framing ? 3 : 0), "paint"};
        if (trace != want) {
            std::string got;
            for (const std::string &c : trace) got += "\n  " + c;
            broken("the frame's calls before the run", got);
        }
    }

    if (result < 0 || result > 2) broken("result out of range", std::to_string(result));

    // Reports.
    const int posts = hostlib_post_count();
    if (opened.empty() || !has_popup) {
        if (result != 2) broken("a run without a usable file did not fail", std::to_string(result));
        if (posts != 1) broken("not exactly one report for a failure", std::to_string(posts));
        unsigned char request[HOSTLIB_REQUEST_SIZE], record[HOSTLIB_RECORD_SIZE];
        hostlib_post(0, request, record);
        const uint32_t code = get_u32(record + 12);
        const uint32_t want_code = opened.empty() ? 0x80007530u : 0x80007531u;
        const std::string want_text = padded(tail128(opened.empty() ? fallback_name : opened), 128);
        const std::string text(reinterpret_cast<const char *>(record + 20), 128);
        if (code != want_code) broken("report code", std::to_string(code));
        if (text != want_text) broken("report text", shown(text) + " instead of " + shown(want_text));
        const std::string source_field(reinterpret_cast<const char *>(record + 2), 8);
        if (source_field != padded(source_name, 8)) broken("report source", shown(source_field));
    } else {
        if (result == 2) broken("failed with a usable file", opened);
        if (posts != 0) broken("a report without a failure", std::to_string(posts));
    }

    // The host's buffer.
    std::string answer;
    size_t changed_from = block_size;  // bytes before this may have changed
    if (result == 0 && params) {
        answer = std::string(params, strnlen(params, room));
        if (answer.size() >= room) broken("answer without a terminator in the buffer");
        if (std::find(me.rules.answers.begin(), me.rules.answers.end(), answer) == me.rules.answers.end())
            broken("answer is none of the deliverable's", shown(answer));
        changed_from = guard;
        for (size_t i = 0; i < guard; i++)
            if (block[i] != block_before[i]) broken("guard before the buffer written");
        for (size_t i = guard + answer.size() + 1; i < block_size; i++)
            if (block[i] != block_before[i]) broken("written past the answer's terminator", shown(answer));
    }
    if (changed_from == block_size && memcmp(block, block_before.data(), block_size) != 0)
        broken("buffer changed without an acceptance", std::to_string(result));
    if (has_popup && watched.inputs == 0) broken("the run read no entry");
    if (has_popup && watched.model) check_outcome_foreseen(result, keys);
    else if (has_popup) check_outcome_of_last_entry(result, keys);
    if (result == 0 && params) {
        // From the marks the dialog held after the last entry, which the
        // model has checked where there is one.
        const std::string &marks = watched.marks;
        const std::string expected = fuzz::answer_of(me.rules, marks);
        if (answer != expected) broken("answer is not what the marks gave", shown(answer) + " with marks \"" + marks + "\"");
    }

    // The host's records.
    if (memcmp(context, context_before.data(), context_size) != 0) broken("host context changed (active_window?)");
    if (memcmp(settings, settings_before.data(), settings_size) != 0) broken("host settings changed");
    if (memcmp(source, source_before.data(), source_size) != 0) broken("host source changed");
    if (memcmp(preferences, preferences_before.data(), preferences_size) != 0) broken("host preferences changed");

    if (screenkit_open_files() != 0 || screenkit_live_dialogs() != 0)
        broken("left open", std::to_string(screenkit_open_files()) + " files, " +
                                std::to_string(screenkit_live_dialogs()) + " dialogs");

    if (getenv("FUZZ_SETUP_TRACE"))
        fprintf(stderr, "fuzz_setup %s: result %d, answer %s, posts %d, file %s%s, modelled %s, %d entries read, last marks \"%s\"\n",
                me.base, result, params ? shown(answer).c_str() : "(null)", posts,
                opened.empty() ? "(none)" : local(opened).c_str(), has_popup ? "" : " (no popup)",
                watched.model ? "yes" : "no", watched.inputs, watched.marks.c_str());

    free(block);
    free(context);
    free(settings);
    free(source);
    free(preferences);
    return 0;
}
