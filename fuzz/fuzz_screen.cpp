// The toolkit stand-in's screen-file reader, loader and drawing, on
// arbitrary file contents.
//
// The input is the file. A comment line "#!KEYS" (the last one counts) gives
// a key script (keys.h) that each loaded dialog is run with; the reader
// ignores it as a comment.
//
// What must hold, from the toolkit's conventions and the screen-file
// format:
//  - open_screen_file gives a file, with no reason left, or null, with a
//    reason that names the file; the checker refuses a file that does not
//    open with the same reason. The checker's report is terminated, a line
//    each naming the file; in a block shorter than the report (one input in
//    four, cut anywhere) it is the report's start, with the same verdict.
//  - In a file that opens, every "dialog NAME" statement loads and "popup"
//    loads only if the file has it; other modes than 1 are refused.
//  - A dialog stays usable after its file is closed. Once painted, its grid
//    is ROWS lines of COLUMNS cells (3..60 by 10..200) framed by the border;
//    no key, field or label changes the frame; captures fit exactly.
//  - A run ends with 1, 0 or an exit value (0..255), or with the value of
//    the script's end-run entry; a handler may close the dialog during the
//    run.
//  - At the end nothing is open and no dialog is alive, and nothing leaks.
#include <ctype.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "escapes.h"
#include "keys.h"
#include "loader.h"
#include "plugin_symbols.h"
#include "scratch_file.h"
#include "screenkit.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

sk_routine as_routine(int (*r)(sk_dialog *, int)) { return reinterpret_cast<sk_routine>(r); }
sk_routine as_routine(int (*r)(sk_dialog *, int, int)) { return reinterpret_cast<sk_routine>(r); }

sk_field_funcs mixed_funcs;

// The list the staged plug-in hands over, then entries the toolkit must
// refuse: a record that is neither kind, a record-less entry, routines in
// the wrong section, sections that hold nothing. A section opened again
// goes on where it left off.
std::vector<sk_symbol> symbols;

std::string directory, file_name;

[[noreturn]] void broken(const char *what, const std::string &detail = std::string()) {
    fprintf(stderr, "fuzz_screen: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
    abort();
}

void fill_symbols() {
    static devsupport::plugin<host_context> plugin;  // stays loaded: the list lives in it
    std::string why;
    if (!devsupport::load_plugin(XFER_PLUGIN_PATH, &plugin, &why)) broken("cannot load the plug-in", why);
    const sk_symbol *handed = devsupport::plugin_symbols(plugin.setup_parms);
    if (!handed) broken("the plug-in handed the toolkit no symbol list");
    const void *menu = nullptr;  // the plug-in's menu-item record, for the odd entries
    for (const sk_symbol *e = handed; e->name || e->routine || e->data; e++) {
        symbols.push_back(*e);
        if (e->data && static_cast<const sk_field_funcs *>(e->data)->key == as_routine(gmenu_key_routine)) menu = e->data;
    }
    if (!menu) broken("the plug-in's list has no menu-item record");
    mixed_funcs = {as_routine(gmenu_key_routine), nullptr, as_routine(string_draw_routine), nullptr, nullptr, 0};
    const sk_symbol extra[] = {
        {"$0", nullptr, nullptr},
        {"mixed_funcs", nullptr, &mixed_funcs},
        {"no_funcs", nullptr, nullptr},
        {"$10", nullptr, nullptr},
        {"wrong_Class", as_routine(border_routine), nullptr},
        {"$5", nullptr, nullptr},
        {"bd_wrong", as_routine(window_class_routine), nullptr},
        {nullptr, nullptr, menu},  // unnamed: passed over
        {"$6x", nullptr, nullptr},
        {"odd_entry", nullptr, menu},
        {"$1234567", nullptr, nullptr},
        {"far_entry", nullptr, menu},
        {nullptr, nullptr, nullptr},
    };
    symbols.insert(symbols.end(), extra, extra + sizeof extra / sizeof extra[0]);
}

void remove_directory() {
    unlink(file_name.c_str());
    rmdir(directory.c_str());
}

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at <= text.size()) {
        size_t eol = text.find('\n', at);
        if (eol == std::string::npos) eol = text.size();
        std::string line = text.substr(at, eol - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        at = eol + 1;
    }
    return lines;
}

// The names of "dialog NAME" statements, as the reader splits words, and
// the lines they are on.
std::vector<std::string> dialog_names(const std::vector<std::string> &lines, std::vector<int> *on = nullptr) {
    std::vector<std::string> names;
    for (size_t i = 1; i < lines.size(); i++) {
        const std::string &l = lines[i];
        size_t at = l.find_first_not_of(" \t");
        if (at == std::string::npos || l.compare(at, 6, "dialog") != 0) continue;
        at += 6;
        if (at >= l.size() || (l[at] != ' ' && l[at] != '\t')) continue;
        at = l.find_first_not_of(" \t", at);
        if (at == std::string::npos) continue;
        size_t end = l.find_first_of(" \t\"#", at);
        names.push_back(l.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (on) on->push_back(static_cast<int>(i) + 1);
    }
    return names;
}

// Whether NAME is within two edits of "popup", letter case aside: a name
// an author meant as it, which the toolkit names when popup is missing.
bool near_popup(const std::string &name) {
    const std::string popup = "popup";
    std::vector<size_t> row(popup.size() + 1);
    for (size_t j = 0; j <= popup.size(); j++) row[j] = j;
    for (char c : name) {
        std::vector<size_t> next(popup.size() + 1);
        next[0] = row[0] + 1;
        for (size_t j = 1; j <= popup.size(); j++) {
            bool same = tolower(static_cast<unsigned char>(c)) == popup[j - 1];
            next[j] = std::min(std::min(row[j], next[j - 1]) + 1, row[j - 1] + (same ? 0 : 1));
        }
        row = next;
    }
    return row[popup.size()] <= 2;
}

std::string script_line(const std::vector<std::string> &lines) {
    std::string keys;
    for (const std::string &l : lines)
        if (l.compare(0, 2, "#!") == 0) keys = l.substr(2);
    return keys;
}

// UTF-8 of a capture split in lines of code points; false if not UTF-8.
bool code_points(const std::string &s, std::vector<std::vector<unsigned>> &lines) {
    lines.assign(1, std::vector<unsigned>());
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        unsigned cp;
        size_t n;
        if (c < 0x80) cp = c, n = 1;
        else if ((c & 0xE0) == 0xC0) cp = c & 0x1F, n = 2;
        else if ((c & 0xF0) == 0xE0) cp = c & 0x0F, n = 3;
        else return false;
        if (i + n > s.size()) return false;
        for (size_t k = 1; k < n; k++) {
            unsigned char t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            cp = cp << 6 | (t & 0x3F);
        }
        i += n;
        if (cp == '\n') lines.push_back(std::vector<unsigned>());
        else lines.back().push_back(cp);
    }
    return true;
}

std::string capture_of(sk_dialog *d) {
    static std::vector<char> big(65536);
    int n = screenkit_capture(d, big.data(), static_cast<int>(big.size()));
    if (n < 0) broken("a capture does not fit 64 KiB");
    std::string text(big.data(), static_cast<size_t>(n));
    // Exactly its length and a terminator, in a block of that size.
    char *exact = static_cast<char *>(malloc(static_cast<size_t>(n) + 1));
    if (screenkit_capture(d, exact, n + 1) != n || exact[n] != '\0' || memcmp(exact, text.data(), text.size()) != 0)
        broken("capture into a block of exactly its size");
    if (screenkit_capture(d, exact, n) != -1) broken("capture into a block one byte short did not fail");
    free(exact);
    return text;
}

void grid_size(sk_dialog *d, int *rows, int *columns) {
    *rows = 0;
    while (*rows <= 60 && screenkit_attribute(d, *rows, 0) >= 0) ++*rows;
    *columns = 0;
    while (*columns <= 200 && screenkit_attribute(d, 0, *columns) >= 0) ++*columns;
    if (*rows < 3 || *rows > 60 || *columns < 10 || *columns > 200)
        broken("grid size out of range", std::to_string(*rows) + "x" + std::to_string(*columns));
    if (screenkit_attribute(d, -1, 0) != -1 || screenkit_attribute(d, 0, -1) != -1 ||
        screenkit_attribute(d, *rows - 1, *columns) != -1 || screenkit_attribute(d, *rows, *columns - 1) != -1)
        broken("a cell outside the grid has an attribute");
}

// A painted grid: every line full width, the frame of '+', '-' and '|'
// untouched but for the title on the top edge.
void check_frame(sk_dialog *d, const char *when) {
    int rows, columns;
    grid_size(d, &rows, &columns);
    const std::string text = capture_of(d);
    std::vector<std::vector<unsigned>> lines;
    if (!code_points(text, lines)) broken("capture is not UTF-8", when);
    if (static_cast<int>(lines.size()) != rows) broken("capture has not one line a row", when);
    for (int r = 0; r < rows; r++) {
        const std::vector<unsigned> &l = lines[static_cast<size_t>(r)];
        if (static_cast<int>(l.size()) != columns) broken("a line of the capture is not the grid's width", when);
        bool edge = r == 0 || r == rows - 1;
        if (l.front() != (edge ? '+' : '|') || l.back() != (edge ? '+' : '|'))
            broken("frame corner or side overwritten", when);
        if (r == rows - 1)
            for (int c = 1; c < columns - 1; c++)
                if (l[static_cast<size_t>(c)] != '-') broken("bottom edge overwritten", when);
    }
}

bool closed_by_handler;

unsigned char handler(sk_dialog *d, int key) {
    if (key == SK_KEY_INSERT) {
        close_dialog(d);
        closed_by_handler = true;
        return 1;
    }
    if (key == SK_KEY_PAGE_UP) {
        if (run_dialog(d) != -1) broken("a run inside a run was not refused with -1");
        return 1;
    }
    return 0;
}

bool ended_by_toolkit;
int ended_with;

void observe(sk_dialog *d, int input) {
    ended_by_toolkit = SK_IS_END_RUN(input);
    ended_with = SK_END_RUN_VALUE(input);
    if (closed_by_handler) return;
    int field = current_field(d);
    if (field < -1 || field > 99) broken("current field out of range", std::to_string(field));
    if (field >= 0 && get_field_text(d, field) == nullptr) broken("get_field_text gave null");
}

// Runs a loaded dialog with the script; true if it is still alive after.
bool run(sk_dialog *d, const std::vector<int> &keys) {
    set_key_handler(d, handler);
    set_option(d, 1);
    set_pointer_handler(d, reinterpret_cast<sk_routine>(pointer_routine));
    closed_by_handler = false;
    ended_by_toolkit = false;
    const int live = screenkit_live_dialogs();
    screenkit_set_key_observer(observe);
    screenkit_set_keys(keys.data(), static_cast<int>(keys.size()));
    int result = run_dialog(d);
    screenkit_set_key_observer(nullptr);
    // The toolkit's own end gives its value; anything else 0, 1 or an exit value.
    if (ended_by_toolkit ? result != ended_with : result < 0 || result > 255)
        broken("run result out of range", std::to_string(result));
    if (closed_by_handler) {
        if (result != 0) broken("a run whose dialog was closed did not give 0");
        if (screenkit_live_dialogs() != live - 1) broken("closing during a run did not end the dialog");
        return false;
    }
    check_frame(d, "after the run");
    if (capture_of(d) != screenkit_last_screen()) broken("last screen is not the grid as the run ended");
    return true;
}

// Probes field `number` of a fresh copy of `name`: present, and whether
// typing changes it (a text field) or not (a menu item).
struct probe {
    bool present, text_field;
};

probe probe_field(sk_file *file, const char *name, int number) {
    probe p = {false, false};
    sk_dialog *d = load_dialog(file, name, 1);
    if (!d) return p;
    set_field_text(d, "x", number);
    p.present = strcmp(get_field_text(d, number), "x") == 0;
    if (p.present) {
        set_field_text(d, "", number);
        goto_field(d, number);
        if (current_field(d) != number) broken("goto_field did not reach a field the dialog has");
        const int typed = 0x00FB;
        screenkit_set_keys(&typed, 1);
        if (run_dialog(d) != 0) broken("a run that runs out of keys did not give 0");
        p.text_field = strcmp(get_field_text(d, number), "\xFB") == 0;
    }
    close_dialog(d);
    return p;
}

// Room for all the checker says, one block for every input (a fresh 1 MiB
// each time cost more than the check), with no NUL byte in it before a call
// so that a report without its terminator still shows as one.
const size_t whole_room = 1 << 20;
char *whole_report;

// The checker's report into REPORT of SIZE bytes, which it must terminate.
std::string checked(const int *fields, int count, char *report, int size, int *status) {
    *status = screenkit_check(file_name.c_str(), symbols.data(), "popup", fields, count, report, size);
    std::string text(report, strnlen(report, static_cast<size_t>(size)));
    if (text.size() >= static_cast<size_t>(size)) broken("checker report fills its buffer without a terminator");
    return text;
}

// Whether this input also has the report checked in a short buffer: one in
// four, always the same ones. It costs a third parse of the file, and what
// it tests is the checker's copying out, which varies with the report far
// less than the parse with the file.
bool short_report_checked(const std::string &contents, unsigned *hash) {
    unsigned h = 2166136261u;
    for (unsigned char c : contents) h = (h ^ c) * 16777619u;
    *hash = h >> 2;
    return (h & 3u) == 0;
}

// A warning or a note says so right after its place, "FILE:LINE: " or
// "FILE: "; the same words later in the line are the file's own text.
bool remark(const std::string &line) {
    size_t at = file_name.size();
    if (at < line.size() && line[at] == ':') {
        size_t end = at + 1;
        while (end < line.size() && isdigit(static_cast<unsigned char>(line[end]))) end++;
        if (end > at + 1) at = end;
    }
    return line.compare(at, 11, ": warning: ") == 0 || line.compare(at, 8, ": note: ") == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fill_symbols();
    const char *tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz_screen.XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) broken("cannot make a temporary directory");
    directory = buffer.data();
    file_name = directory + "/Screen_.L01";
    atexit(remove_directory);
    whole_report = static_cast<char *>(malloc(whole_room));
    memset(whole_report, 'Z', whole_room);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string contents(reinterpret_cast<const char *>(data), size);
    if (!fuzz::put_file(file_name.c_str(), data, size)) broken("cannot write the screen file");
    screenkit_reset();

    const std::vector<std::string> lines = lines_of(contents);
    const std::vector<int> keys = fuzz::key_script(script_line(lines), 64);

    sk_file *file = open_screen_file(file_name.c_str(), symbols.data());
    const std::string reason = screenkit_last_error();
    const int fields[] = {0, 3, 4};
    int status = -1;
    const std::string report = checked(fields, 3, whole_report, static_cast<int>(whole_room), &status);
    memset(whole_report, 'Z', report.size() + 1);
    // A block of exactly the short size, anywhere from one byte to the whole
    // report with its terminator. A report that does not fit is its first
    // whole lines and one that says where it stops, or nothing where not
    // even that line fits.
    unsigned hash = 0;
    if (short_report_checked(contents, &hash)) {
        int short_status = -1;
        const int short_size = static_cast<int>(hash % (report.size() + 1)) + 1;
        char *room = static_cast<char *>(malloc(static_cast<size_t>(short_size)));
        const std::string short_report = checked(fields, 3, room, short_size, &short_status);
        free(room);
        const size_t kept_end = short_report.empty() ? 0 : short_report.rfind('\n', short_report.size() - 2) + 1;
        const std::string stop = file_name + ": the report stops here, after ";
        const bool whole = report.size() < static_cast<size_t>(short_size)
                               ? short_report == report
                               : short_report.empty() || (report.compare(0, kept_end, short_report, 0, kept_end) == 0 &&
                                                          short_report.compare(kept_end, stop.size(), stop) == 0);
        if (short_status != status || !whole || short_report.size() >= static_cast<size_t>(short_size))
            broken("checker report in a short buffer is not its first whole lines and where it stops");
    }
    // Problems make a file unfit; warnings and notes, a line each after
    // them, do not.
    std::vector<std::string> problems;
    for (size_t at = 0; at < report.size();) {
        size_t end = report.find('\n', at);
        if (end == std::string::npos) broken("checker report does not end its last line", report);
        const std::string line = report.substr(at, end - at);
        if (line.compare(0, file_name.size(), file_name) != 0) broken("checker line does not name the file", line);
        if (!remark(line)) problems.push_back(line);
        at = end + 1;
    }
    if ((status == 0) != problems.empty()) broken("checker status and its problems disagree", report);

    if (!file) {
        if (reason.empty()) broken("open failed without a reason");
        if (reason.compare(0, file_name.size(), file_name) != 0) broken("reason does not name the file", reason);
        if (screenkit_open_files() != 0) broken("a failed open counts as open");
        // The reader stops at the first problem the checker says; of a file
        // that is UTF-16 (its byte-order mark, or without one a NUL in its
        // first two bytes, as the first character, a line end among them,
        // has in UTF-16), whatever the reader finds wrong with its first
        // line, the checker says what it is.
        const std::string utf16 = file_name + ": the file is UTF-16";
        const bool named_utf16 =
            status == 1 && problems.front().compare(0, utf16.size(), utf16) == 0 &&
            reason.compare(0, file_name.size() + 4, file_name + ":1: ") == 0 &&
            (contents.compare(0, 2, "\xFF\xFE") == 0 || contents.compare(0, 2, "\xFE\xFF") == 0 ||
             (contents.size() >= 2 && (contents[0] == '\0' || contents[1] == '\0')));
        if (!named_utf16 && (status != 1 || problems.front() != reason))
            broken("checker and reader disagree", reason + " / " + report);
        if (screenkit_live_dialogs() != 0) broken("dialogs alive without a file");
        return 0;
    }
    if (!reason.empty()) broken("reason left after a successful open", reason);
    if (screenkit_open_files() != 1) broken("open file not counted");

    if (load_dialog(file, "popup", 0) || load_dialog(file, "popup", 2) || load_dialog(file, nullptr, 1))
        broken("load_dialog took a mode other than 1, or no name");
    if (std::string(screenkit_last_error()).empty()) broken("refused load without a reason");

    std::vector<int> on;
    std::vector<std::string> names = dialog_names(lines, &on);
    bool has_popup = false;
    for (const std::string &n : names) has_popup = has_popup || n == "popup";
    if (!has_popup) {
        if (load_dialog(file, "popup", 1)) broken("loaded a popup the file does not have");
        std::string why = file_name + ": no dialog \"popup\"";
        for (size_t k = 0; k < names.size(); k++) {
            if (!near_popup(names[k])) continue;
            const std::string name = devsupport::c_escaped(names[k].data(), names[k].size(), false);
            why = file_name + ":" + std::to_string(on[k]) + ": dialog \"" + name +
                  "\" is not the dialog asked for, \"popup\"; did you mean popup? (names match exactly, letter case too)";
            break;
        }
        if (std::string(screenkit_last_error()) != why)
            broken("wrong reason for a missing dialog", std::string(screenkit_last_error()) + " (not " + why + ")");
        if (status != 1) broken("checker accepted a file without popup");
    } else {
        probe zero = probe_field(file, "popup", 0), three = probe_field(file, "popup", 3),
              four = probe_field(file, "popup", 4);
        if (!zero.present) broken("popup loaded without its field 0");
        bool fit = three.present && four.present && !zero.text_field;
        if ((status == 0) != fit) broken("checker's verdict differs from the loaded dialog", report);
    }

    std::vector<sk_dialog *> dialogs;
    for (size_t i = 0; i < names.size() && i < 8; i++) {
        sk_dialog *d = load_dialog(file, names[i].c_str(), 1);
        if (!d) broken("a dialog the file names does not load", names[i]);
        if (!std::string(screenkit_last_error()).empty()) broken("reason left after a load", screenkit_last_error());
        dialogs.push_back(d);
    }
    if (screenkit_live_dialogs() != static_cast<int>(dialogs.size())) broken("live dialogs miscounted");

    close_screen_file(file);
    if (screenkit_open_files() != 0) broken("closed file still counted");

    for (sk_dialog *d : dialogs) {
        set_attributes(d, 0x1F, 0x70, 0x1E);
        set_attribute(d, 0x2F);
        paint(d);
        check_frame(d, "after paint");
        if (run(d, keys)) close_dialog(d);
    }
    close_dialog(nullptr);
    close_screen_file(nullptr);
    if (screenkit_open_files() != 0 || screenkit_live_dialogs() != 0)
        broken("left open", std::to_string(screenkit_open_files()) + " files, " +
                                std::to_string(screenkit_live_dialogs()) + " dialogs");
    return 0;
}
