// The toolkit stand-in's reader and checker against screen files written
// from a description (screen_gen.h), whose fate and contents are known
// before either of them reads a byte.
//
// Input: DESCRIPTION [\0 KEYS]: the generator's choices, then a key script
// (keys.h) that each dialog of a valid file is run with.
//
// What must hold:
//  - a valid file opens, and each described dialog loads with exactly its
//    fields: painted, it shows the frame, the title, the labels and each
//    field where the description puts them, with the cursor on the
//    selectable field of the lowest number; every field's text is the
//    file's, a number it lacks gives "", and no other dialog loads;
//  - played with the key script (the pointer on), after every entry the
//    cursor, the texts and the grid are the dialog model's (key_model.h),
//    and the run ends with the model's result;
//  - the checker passes a valid file exactly when its dialog "popup" has
//    fields 0, 3 and 4 and field 0 is a menu item, and then names no error;
//  - a file with a planted problem does not open, its reason being the
//    problem's message on its line, and the checker's report has that line,
//    with "did you mean" for a misspelt symbol exactly when the nearest name
//    its place allows is at most max(2, a third of that name's length)
//    edits away (letter case aside), and naming that one.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "documented_symbols.h"
#include "key_model.h"
#include "keys.h"
#include "scratch_file.h"
#include "screen_gen.h"
#include "text.h"
#include "screenkit.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

std::string directory, path;

[[noreturn]] void broken(const char *what, const std::string &detail = std::string()) {
    fprintf(stderr, "fuzz_screen_files: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
    abort();
}

std::string capture_of(sk_dialog *d) {
    static std::vector<char> grid(65536);
    const int n = screenkit_capture(d, grid.data(), static_cast<int>(grid.size()));
    if (n < 0) broken("a capture does not fit 64 KiB");
    return std::string(grid.data(), static_cast<size_t>(n));
}

// The first row where two grids differ, both ways.
std::string first_difference(const std::string &now, const std::string &want) {
    const std::vector<std::string> a = fuzz::lines_of(now), b = fuzz::lines_of(want);
    size_t row = 0;
    while (row < a.size() && row < b.size() && a[row] == b[row]) row++;
    const auto at = [&](const std::vector<std::string> &l) { return row < l.size() ? l[row] : std::string("(no such row)"); };
    return "row " + std::to_string(row) + " drawn as\n  " + at(a) + "\ninstead of\n  " + at(b);
}

void check_refusal(const fuzz::screen_file &f, sk_file *file) {
    const std::string want = path + ":" + std::to_string(f.line) + ": " + f.message;
    if (file) broken("a file with a planted problem opens", want);
    const std::string why = screenkit_last_error();
    if (why.compare(0, want.size(), want) != 0) broken("the reason a file is refused", why + "\ninstead of\n" + want + "...");
}

void check_report(const fuzz::screen_file &f, int status, const std::string &report) {
    const std::string want = path + ":" + std::to_string(f.line) + ": " + f.message;
    if (status != 1) broken("the checker passes a file with a planted problem", want);
    for (const std::string &l : fuzz::lines_of(report)) {
        if (l.compare(0, want.size(), want) != 0) continue;
        if (f.problem != fuzz::unknown_symbol) return;
        const bool suggests = l.find("did you mean ") != std::string::npos;
        if (suggests != f.suggested || (suggests && l.find("did you mean " + f.nearest + "?") == std::string::npos))
            broken(f.suggested ? "no suggestion, or the wrong one, for a near name" : "a suggestion for a name not near any",
                   l + " (nearest: " + f.nearest + ", " + std::to_string(fuzz::edit_distance(f.message.substr(16, f.message.find('"', 16) - 16), f.nearest)) + " edits)");
        return;
    }
    broken("the checker does not say the planted problem on its line", want + "...\nin\n" + report);
}

// The checker on a valid file: fit for a plug-in with option fields 3 and 4
// exactly when its popup has them and a menu item as field 0.
void check_verdict_on_valid(const fuzz::screen_file &f, int status, const std::string &report) {
    bool fit = false;
    for (const fuzz::dialog_desc &d : f.dialogs) {
        if (d.name != "popup") continue;
        int have = 0;
        for (const fuzz::field_desc &field : d.fields) {
            if (field.number == 0 && !field.text_field) have |= 1;
            if (field.number == 3) have |= 2;
            if (field.number == 4) have |= 4;
        }
        fit = have == 7;
    }
    if (status != (fit ? 0 : 1)) broken(fit ? "the checker refuses a fit file" : "the checker passes a file unfit for the plug-in", report);
    if (!fit) return;
    for (const std::string &l : fuzz::lines_of(report))
        if (l.find(": warning: ") == std::string::npos && l.find(": note: ") == std::string::npos)
            broken("the checker names an error in a fit file", l);
}

struct watch {
    fuzz::dialog_model *model;
    int result;
    int inputs;
} watched;

void observe(sk_dialog *d, int input) {
    fuzz::dialog_model &m = *watched.model;
    watched.inputs++;
    if (watched.result != fuzz::goes_on) broken("the run went on after the entry that ends it", fuzz::key_name(input));
    watched.result = fuzz::play(m, input);
    if (current_field(d) != fuzz::cursor_field(m))
        broken("the cursor after a key", fuzz::key_name(input) + ": field " + std::to_string(current_field(d)) + ", not " +
                                             std::to_string(fuzz::cursor_field(m)));
    for (const fuzz::model_field &f : m.fields)
        if (get_field_text(d, f.desc.number) != f.text) broken("a field's text after a key", fuzz::key_name(input) + ": field " + std::to_string(f.desc.number));
    const std::string now = capture_of(d), want = fuzz::drawn(m);
    if (now != want) broken("what the dialog shows after a key", fuzz::key_name(input) + ": " + first_difference(now, want));
}

void check_dialog(sk_file *file, const fuzz::dialog_desc &desc, const std::vector<int> &keys) {
    sk_dialog *d = load_dialog(file, desc.name.c_str(), 1);
    if (!d) broken("a described dialog does not load", desc.name + ": " + screenkit_last_error());
    fuzz::dialog_model m = fuzz::model_of(desc, nullptr, true);
    paint(d);
    const std::string now = capture_of(d), want = fuzz::drawn(m);
    if (now != want) broken("a loaded dialog is not the one described", desc.name + ": " + first_difference(now, want));
    if (current_field(d) != fuzz::cursor_field(m)) broken("the cursor of a loaded dialog", std::to_string(current_field(d)));
    for (int n = 0; n < 100; n++)
        if (get_field_text(d, n) != fuzz::text_of(m, n)) broken("a loaded field's text", desc.name + ": field " + std::to_string(n));
    set_option(d, 1);
    set_pointer_handler(d, reinterpret_cast<sk_routine>(pointer_routine));
    watched = {&m, fuzz::goes_on, 0};
    screenkit_set_key_observer(observe);
    screenkit_set_keys(keys.data(), static_cast<int>(keys.size()));
    const int result = run_dialog(d);
    screenkit_set_key_observer(nullptr);
    const int want_result = watched.result == fuzz::goes_on ? 0 : watched.result;
    if (watched.result == fuzz::goes_on && watched.inputs != static_cast<int>(keys.size()))
        broken("the run ended on an entry that goes on", std::to_string(watched.inputs) + " of " + std::to_string(keys.size()));
    if (result != want_result) broken("the run's result", std::to_string(result) + ", not " + std::to_string(want_result));
    close_dialog(d);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    const char *tmp = getenv("TMPDIR");
    char pattern[4096];
    snprintf(pattern, sizeof pattern, "%s/fuzz_screen_files.XXXXXX", tmp && *tmp ? tmp : "/tmp");
    if (!mkdtemp(pattern)) broken("cannot make a temporary directory");
    directory = pattern;
    path = directory + "/Framing_.L01";
    atexit([] {
        unlink(path.c_str());
        rmdir(directory.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string input(reinterpret_cast<const char *>(data), size);
    const size_t nul = input.find('\0');
    fuzz::choices c(input.substr(0, nul));
    const std::vector<int> keys =
        fuzz::key_script(nul == std::string::npos ? std::string() : input.substr(nul + 1), 256);

    const fuzz::file_style style = fuzz::style_of(c);
    const bool plant = c.pick(2) == 1;
    const fuzz::problem_kind kind =
        plant ? static_cast<fuzz::problem_kind>(1 + c.pick(fuzz::problem_kinds - 1)) : fuzz::no_problem;
    std::vector<int> needed = {0};
    for (int n : {2, 3, 4, 5})
        if (!c.one_in(3)) needed.push_back(n);
    const std::vector<fuzz::dialog_desc> dialogs = fuzz::describe(c, needed, false, c.one_in(4) ? "other" : "popup");
    const fuzz::screen_file f = fuzz::write_screen_file(dialogs, style, c, kind);
    if (!fuzz::put_file(path.c_str(), f.text.data(), f.text.size())) broken("cannot write the screen file");

    screenkit_reset();
    const sk_symbol *symbols = fuzz::documented_symbols();
    static std::vector<char> report(1 << 20);
    const int fields[] = {3, 4};
    const int status = screenkit_check(path.c_str(), symbols, "popup", fields, 2, report.data(), static_cast<int>(report.size()));
    const std::string said(report.data(), strnlen(report.data(), report.size()));

    sk_file *file = open_screen_file(path.c_str(), symbols);
    if (f.problem != fuzz::no_problem) {
        check_refusal(f, file);
        check_report(f, status, said);
    } else {
        if (!file) broken("a valid file is refused", screenkit_last_error());
        check_verdict_on_valid(f, status, said);
        for (const fuzz::dialog_desc &d : f.dialogs) check_dialog(file, d, keys);
        if (load_dialog(file, "no such dialog", 1)) broken("a dialog the file lacks loads");
        close_screen_file(file);
    }
    if (screenkit_open_files() != 0 || screenkit_live_dialogs() != 0) broken("left open");
    if (getenv("FUZZ_SCREEN_FILES_TRACE"))
        fprintf(stderr, "fuzz_screen_files: %s, %zu dialogs, %zu bytes, checker %d, %zu keys\n",
                f.problem == fuzz::no_problem ? "valid" : ("line " + std::to_string(f.line) + ": " + f.message).c_str(),
                f.dialogs.size(), f.text.size(), status, keys.size());
    return 0;
}
