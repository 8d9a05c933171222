// Reading screen files: what is refused and why, accounting of handles,
// and the checker for screen-file authors.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#if defined(_WIN32)
#include <windows.h>
#else
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

#include "files.h"
#include "toolkit_fixture.h"

using namespace fixture;

namespace {

// The result of read_file is dropped, so a caller cannot tell a missing file from an empty one.
// Two tests lean on that: the damage test asserts a size before it loops, and the conversion test
// expects "" when it looks for a leftover .part file.
std::string slurp(const std::string &path) {
    std::string data;
    devsupport::read_file(path, &data);
    return data;
}

// Binary mode keeps '\n' a single byte on Windows, so line ends and byte counts in the tests are
// the ones written in the literals. NUL bytes go out too, because a std::string is written by its
// size. The stream closes when the function returns, so the file can be opened right after the
// call.
void spill(const std::string &path, const std::string &data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

// Adds nothing to the base fixture; it gives the tests here a suite name of their own.
class files : public toolkit {};

TEST_F(files, refuses_bad_files_with_the_reason_and_line) {
    static const struct {
        const char *file;
        const char *reason;  // what follows the file's name
    } cases[] = {
        {"empty.scr", ": empty file, not a screen file"},
        {"truncated.scr", ":7: dialog \"popup\" (line 2) has no end"},
        {"cut_string.scr", ":4: unterminated string"},
        {"binary.scr", ":1: not a screen file (the first line must be \"screenkit 1\")"},
        {"version_2.scr", ":1: screen file version \"2\" is not supported (this toolkit reads 1)"},
        {"unknown_symbol.scr", ":6: unknown symbol \"my_menu_funcs\" (not in the symbol list); did you mean "
                               "my_gmenu_funcs? A field behaviour ($0) may be my_gmenu_funcs or my_string_funcs"},
        {"wrong_section.scr", ":4: symbol \"bd_prompt\" is a border ($5), not a window class ($10)"},
        {"class_as_field.scr", ":6: symbol \"sedwin_Class\" is a window class ($10), not a field behaviour ($0)"},
        {"duplicate_field.scr", ":8: duplicate field 3 (first on line 6)"},
        {"no_field_0.scr", ":8: dialog \"popup\" has no field 0 (the accepting field)"},
        {"huge_size.scr", ":3: size 4000000 40 out of range (rows 3..60, columns 10..200)"},
        {"long_number.scr", ":3: bad number \"99999999999999999999\" for rows"},
        {"negative_size.scr", ":3: bad number \"-40\" for columns"},
        {"field_outside.scr", ":6: field 0 at 9 3 is outside the dialog: a menu item of width 2 fits at rows 1..7, "
                              "columns 2..35"},
        {"huge_position.scr", ":6: field 0 at 999999999 999999999 is outside the dialog: a menu item of width 2 "
                              "fits at rows 1..7, columns 2..35"},
        {"label_outside.scr", ":7: label at 2 40 is outside the dialog (rows 1..7, columns 1..38)"},
        {"field_too_wide.scr", ":6: field 0: width 36 does not fit inside the dialog (last column 38)"},
        {"long_line.scr", ":2: line longer than 1024 characters"},
        {"exit_1.scr", ":7: exit 1 means accepted; only field 0 gives it"},
        {"exit_on_field_0.scr", ":6: field 0 accepts the dialog; it cannot have an exit value"},
        {"exit_on_text.scr", ":7: field 1: only a menu item can have an exit value"},
        {"field_0_noselect.scr", ":6: field 0 accepts the dialog; it must be selectable"},
        {"unknown_keyword.scr", ":7: unknown keyword \"colour\""},  // nothing near
        {"misspelt_keyword.scr", ":7: unknown keyword \"titel\"; did you mean title?"},
        {"misspelt_option.scr", ":6: unexpected \"widht\" in a field; did you mean width?"},
        {"nul_escape.scr", ":6: \\x00: a text cannot hold a NUL byte"},
        {"bad_escape.scr", ":6: unknown escape in a string (use \\\\, \\\" or \\xHH)"},
        {"nul_byte.scr", ":6: NUL byte: this is not a text file"},
        {"end_outside.scr", ":8: end outside a dialog"},
        {"long_name.scr", ":2: dialog name longer than 31 characters"},
        {"no_width.scr", ":6: field 0 has no width"},
        {"duplicate_dialog.scr", ":8: dialog \"popup\" already defined on line 2"},
        {"field_before_size.scr", ":5: field before size: give the size first"},
        {"no_class.scr", ":6: dialog \"popup\" has no window class"},
        {"nosuch.scr", nullptr},  // the reason is the C library's
    };
    symbols s;
    for (const auto &c : cases) {
        std::string path = file("bad/" + std::string(c.file));
        std::string want = path + (c.reason ? c.reason : std::string(": cannot open: ") + strerror(ENOENT));
        sk_file *f = open_screen_file(path.c_str(), s.list);
        EXPECT_EQ(f, nullptr) << c.file;
        EXPECT_EQ(screenkit_last_error(), want) << c.file;
        close_screen_file(f);
    }
    for (const char *name : {static_cast<const char *>(nullptr), ""}) {
        EXPECT_EQ(open_screen_file(name, s.list), nullptr);
        EXPECT_STREQ(screenkit_last_error(), "open_screen_file: no file name");
    }
}

// Whatever the bytes, an open either succeeds or names a reason; the
// prefixes and single-byte damage of a real file cover most ways to break it.
TEST_F(files, survives_cut_and_damaged_files) {
    const std::string good = slurp(source("samples/DLLS/XFER/Framing_.L01"));
    // Without this an unreadable sample would give an empty string, both loops below would run
    // zero times, and the test would pass having tried nothing.
    ASSERT_GT(good.size(), 100u);
    const std::string path = "damaged.scr";
    symbols s;
    // One trial: write the bytes, open them, and check the contract for whichever way it went. A
    // successful open must leave the last error empty; a failed one must leave a message that
    // starts with the path and a colon, which is what rfind(..., 0) == 0 tests.
    auto attempt = [&](const std::string &data, const std::string &what) {
        spill(path, data);
        sk_file *f = open_screen_file(path.c_str(), s.list);
        if (f) {
            EXPECT_STREQ(screenkit_last_error(), "") << what;
            // Damage may have hit the dialog's name while the file still opens, so a null dialog
            // is accepted here. When there is one it is painted too, because a changed size,
            // position or text has its effect only then.
            sk_dialog *d = load_dialog(f, "popup", 1);
            if (d) paint(d);
            close_dialog(d);
        } else {
            EXPECT_EQ(std::string(screenkit_last_error()).rfind(path + ":", 0), 0u)
                << what << ": " << screenkit_last_error();
        }
        close_screen_file(f);
    };
    // Covers the proper prefixes, from the empty file up to one byte short of the whole.
    for (size_t n = 0; n < good.size(); n++) attempt(good.substr(0, n), "first " + std::to_string(n) + " bytes");
    // Bytes that mean something to a line-based text reader: a NUL, the quote and the backslash of
    // strings, a line end that splits a line in two, a digit that alters a number or name, and a
    // byte outside ASCII.
    const char damage[] = {'\0', '"', '\\', '\n', '9', '\xFF'};
    for (size_t i = 0; i < good.size(); i++)
        for (char c : damage) {
            // A fresh copy for each trial, so at most one byte differs from the good file and the
            // message "byte N set to C" is enough to reproduce a failure.
            std::string bad = good;
            bad[i] = c;
            // Where char is signed, '\xFF' is -1; the cast makes it 255 before it is formatted.
            attempt(bad, "byte " + std::to_string(i) + " set to " + hex(static_cast<unsigned char>(c)));
        }
    // A single line of 3145728 bytes with no line end, far past the 1024 characters a line may
    // have.
    attempt(std::string(3 << 20, 'x'), "3 MiB of x");
    remove(path.c_str());
}

TEST_F(files, refuses_what_load_dialog_cannot_give) {
    symbols s;
    std::string path = file("small.scr");
    sk_file *f = open_screen_file(path.c_str(), s.list);
    ASSERT_NE(f, nullptr) << screenkit_last_error();
    static const struct {
        const char *name;
        int mode;
        const char *reason;
    } cases[] = {
        {"popup", 1, ": no dialog \"popup\""},
        {"Form", 1, ":8: dialog \"form\" is not the dialog asked for, \"Form\"; did you mean Form? (names match "
                    "exactly, letter case too)"},
        {"form", 0, ": load_dialog mode 0 is not supported (only 1, modal)"},
        {"form", 2, ": load_dialog mode 2 is not supported (only 1, modal)"},
        {nullptr, 1, ": no dialog \"\""},
    };
    for (const auto &c : cases) {
        sk_dialog *d = load_dialog(f, c.name, c.mode);
        EXPECT_EQ(d, nullptr) << (c.name ? c.name : "(null)") << " mode " << c.mode;
        EXPECT_EQ(screenkit_last_error(), path + c.reason) << (c.name ? c.name : "(null)");
        close_dialog(d);
    }
    EXPECT_EQ(load_dialog(nullptr, "form", 1), nullptr);
    EXPECT_STREQ(screenkit_last_error(), "load_dialog: no screen file");
    close_screen_file(f);
}

// Counts are compared with files_before and dialogs_before, not with zero, so the test does not
// depend on what was open when it began.
TEST_F(files, counts_handles_and_dialogs_outlive_their_file) {
    symbols s;
    std::string path = file("small.scr");
    // The same path opened twice gives two handles that count separately, and each needs its own
    // close.
    sk_file *a = open_screen_file(path.c_str(), s.list);
    sk_file *b = open_screen_file(path.c_str(), s.list);
    ASSERT_TRUE(a && b) << screenkit_last_error();
    EXPECT_EQ(screenkit_open_files(), files_before + 2);
    EXPECT_EQ(open_screen_file(file("bad/empty.scr").c_str(), s.list), nullptr);
    EXPECT_EQ(screenkit_open_files(), files_before + 2) << "a failed open was counted";

    // Two dialogs come from one handle and the third from the other, so the checks after the
    // closes cover both files, and the text check has two copies of the same form to compare.
    sk_dialog *form = load_dialog(a, "form", 1);
    sk_dialog *again = load_dialog(a, "form", 1);
    sk_dialog *second = load_dialog(b, "second", 1);
    ASSERT_TRUE(form && again && second) << screenkit_last_error();
    EXPECT_EQ(screenkit_live_dialogs(), dialogs_before + 3);
    // The files are closed while their dialogs are still live: the file count must drop back at
    // once and the dialog count must stay at plus three. The extra close of null must not lower
    // the count, which the next check would show as one too few.
    close_screen_file(a);
    close_screen_file(b);
    close_screen_file(nullptr);
    EXPECT_EQ(screenkit_open_files(), files_before);
    EXPECT_EQ(screenkit_live_dialogs(), dialogs_before + 3);

    // Two dialogs from one file do not share their texts.
    set_field_text(form, "abc", 1);
    EXPECT_STREQ(get_field_text(again, 1), "");
    // The files are closed by now, so painting and running the form shows that the dialog no
    // longer needs its file for labels, texts or behaviour.
    paint(form);
    EXPECT_NE(screen(form).find("Name abc__"), std::string::npos) << screen(form);
    // The keys have to be queued before run_dialog, which takes its input from them. Enter accepts
    // the form, and accepting gives 1.
    const int keys[] = {SK_KEY_ENTER};
    screenkit_set_keys(keys, 1);
    EXPECT_EQ(run_dialog(form), 1);

    close_dialog(form);
    close_dialog(again);
    close_dialog(second);
    // Closing null must leave the count alone; a decrement here would make the last check come out
    // one below dialogs_before.
    close_dialog(nullptr);
    EXPECT_EQ(screenkit_live_dialogs(), dialogs_before);
}

// The plug-in's records may be gone once the dialog is loaded.
TEST_F(files, dialog_keeps_its_own_copy_of_the_records) {
    // Held by pointer so that the records can be destroyed in the middle of the test, while the
    // dialog made from them is still in use.
    auto s = std::make_unique<symbols>();
    sk_file *f = open_screen_file(file("small.scr").c_str(), s->list);
    ASSERT_NE(f, nullptr) << screenkit_last_error();
    sk_dialog *d = load_dialog(f, "form", 1);
    // Closed before the assertion, because a failed ASSERT leaves the test at once and would skip
    // a later close.
    close_screen_file(f);
    ASSERT_NE(d, nullptr);
    // Freed memory often still holds its old contents, and a dialog that kept pointers into the
    // records might go on working by luck. Zeroing them first makes such a dialog fail.
    memset(&s->menu, 0, sizeof s->menu);
    memset(&s->text, 0, sizeof s->text);
    s.reset();
    // Sends the dialog through its behaviour records after those are gone. The keys move between
    // fields, put one character in, and end with Enter so that run_dialog returns; field 1 must
    // then hold "a" and nothing from the movement keys. The count passed below has to match the
    // seven entries.
    const int keys[] = {SK_KEY_TAB, 0x1E61, SK_KEY_UP, SK_KEY_DOWN, SK_KEY_DOWN, SK_KEY_DOWN, SK_KEY_ENTER};
    screenkit_set_keys(keys, 7);
    paint(d);
    EXPECT_EQ(run_dialog(d), 1);
    EXPECT_STREQ(get_field_text(d, 1), "a");
    close_dialog(d);
}

TEST_F(files, backslashes_separate_directories) {
    std::string path = file("small.scr");
    // Rewrites the path in place. Outside Windows a backslash is an ordinary character of a file
    // name, so the open can succeed there only if the toolkit itself treats it as a separator.
    for (char &c : path)
        if (c == '/') c = '\\';
    symbols s;
    // Must be set before the open, as the open's own call is the line that is looked at.
    screenkit_set_trace(record_trace);
    sk_file *f = open_screen_file(path.c_str(), s.list);
    EXPECT_NE(f, nullptr) << path << ": " << screenkit_last_error();
    close_screen_file(f);
    // Guards the index below: with no trace lines, [0] would read past the end.
    ASSERT_FALSE(trace_lines().empty());
    EXPECT_EQ(trace_lines()[0], "open_screen_file " + path) << "the trace shows the name as given";
}

// Runs each sample through the checker and then through the real load and paint, so that a file
// the checker passes is also seen to work. The field lists are the numbers the plug-in uses, with
// field 0, the accepting one, first.
TEST_F(files, every_sample_file_passes_the_checker) {
    static const int framing[] = {0, 3, 4};
    static const int rawline[] = {0, 2, 3, 4, 5};
    static const struct {
        const char *file;
        const int *fields;
        int count;
    } cases[] = {
        {"samples/DLLS/XFER/Framing_.L00", framing, 3},
        {"samples/DLLS/XFER/Framing_.L01", framing, 3},
        {"samples/DLLS/XFER/Rawline_.L00", rawline, 5},
        {"samples/DLLS/XFER/Rawline_.L01", rawline, 5},
        {"samples/DLLS/XFER/Framing_.L02", framing, 3},  // German, in code page 437
        {"samples/DLLS/XFER/Rawline_.L02", rawline, 5},
    };
    symbols s;
    for (const auto &c : cases) {
        // Starts with a text in it, so the check for "" fails if a clean run leaves the buffer
        // untouched instead of writing an empty report.
        char report[512] = "unchanged";
        EXPECT_EQ(screenkit_check(source(c.file).c_str(), s.list, "popup", c.fields, c.count, report,
                                  sizeof report), 0) << c.file << ": " << report;
        // Nothing wrong, nothing that works against the plug-in, and no
        // note on the Cancel a file that follows the guide has.
        EXPECT_STREQ(report, "") << c.file;
        // The option fields are empty one-character boxes for the plug-in to mark.
        sk_file *f = open_screen_file(source(c.file).c_str(), s.list);
        // A failed open needs no check of its own: load_dialog returns null for a null file, and
        // the assertion after the close catches both cases.
        sk_dialog *d = load_dialog(f, "popup", 1);
        close_screen_file(f);
        ASSERT_NE(d, nullptr) << c.file << ": " << screenkit_last_error();
        paint(d);
        std::string grid = screen(d);
        // Starts at 1 to pass over field 0, which is the [OK] item and does have a text.
        for (int i = 1; i < c.count; i++) EXPECT_STREQ(get_field_text(d, c.fields[i]), "") << c.file;
        EXPECT_NE(grid.find("[OK]"), std::string::npos) << c.file << "\n" << grid;
        close_dialog(d);
    }
}

// The checker says every problem of a file, each with its file and line,
// then what works against the plug-in (warnings) and fields it never uses
// (notes); only problems make a file unfit.
TEST_F(files, checker_reports_every_problem_warning_and_note) {
    const std::string small = file("small.scr"), entry = file("text_accept.scr"), empty = file("bad/empty.scr");
    const std::string mistakes = file("check/mistakes.scr"), options = file("check/options.scr"),
                      utf8 = file("check/utf8.scr"), cut = file("check/cut.scr"), french = file("check/french.utf8");
    // Written here: a byte-order mark, a binary file, UTF-8 in a comment
    // only, one such character, capital names, and words of the file that
    // hold terminal control sequences.
    const std::string marked = "marked.scr", binary = "binary.scr", comment = "comment.scr", one = "one.scr",
                      capitals = "capitals.scr", control = "control.scr", full = "full.scr", del = "del.scr";
    const std::string popup = "dialog popup\n  size 9 42\n  class sedwin_Class\n  border bd_prompt\n"
                              "  field 0 my_gmenu_funcs at 7 4 width 2 text \"OK\"\n";
    spill(marked, "\xEF\xBB\xBF" "screenkit 1\n" + popup + "end\n");
    spill(binary, std::string("MZ\x90\0\x03\0\0\0\n\xC3\xBC\xC3\xA4 \"\xE2\x80\x99\"\n", 20));
    spill(comment, "screenkit 1\n# f\xC3\xBCr die Bl\xC3\xB6" "cke\n" + popup + "end\n");
    spill(one, "screenkit 1\n" + popup + "  label 2 3 \"caf\xC3\xA9\" # \xC3\xA9\nend\n");
    spill(del, "screenkit 1\n" + popup + "  label 2 3 \"a\\x7Fb\\x01\\x02\"\nend\n");
    // 38 characters, as many as the frame shows, in 39 bytes.
    spill(full, "screenkit 1\n" + popup + "  label 2 3 \"" + std::string(37, 'x') + "\xC3\xA9\"\nend\n");
    spill(capitals, "screenkit 1\ndialog popup\n  size 9 42\n  class SEDWIN_CLASS\n  border BD_PROMPT\n"
                    "  field 0 MY_GMENU_FUNCS at 7 4 width 2 text \"OK\"\nend\n");
    spill(control, "screenkit 1\ndialog \x1B[2J\n  size 9 42\ndialog \x1B]0;x\x07\n  size 9 42\n"
                   "  class sedwin_Class\n  border bd_prompt\n  field 0 my_gmenu_funcs at 7 4 width 2\nend\n"
                   "dialog \x1B]0;x\x07\n");
    static const int present[] = {0, 3, 5};
    static const int absent[] = {0, 6, 3, 42};
    static const int framing[] = {0, 3, 4};
    const std::string own = " is the screen file's own (the plug-in uses fields ";
    const std::string text_own = " is a text field of the screen file's own (the plug-in uses fields ";
    const std::string no_exit = " only) and has no exit value: Enter or a click on it does nothing; give it an exit "
                                "value to make it a Cancel, or noselect";
    const std::string thrown = " only): what the operator types there is thrown away";
    const std::string convert = "; screen files are code page 437: convert the file with xferhost --convert ";
    const std::string after = " NEW-FILE, then check that: whether the texts fit is judged after conversion";
    const struct {
        std::string file;
        const char *dialog;
        const int *fields;
        int count;
        int result;
        std::vector<std::string> lines;
    } cases[] = {
        // Field 2 passes the cursor by and field 4 is a Quit: both meant.
        {small, "form", present, 3, 0, {small + ":14: note: field 1" + text_own + "0, 3 and 5" + thrown}},
        {small, "form", nullptr, 0, 0, {}},
        {small, "form", absent, 4, 1,
         {small + ":8: dialog \"form\" has no field 6", small + ":8: dialog \"form\" has no field 42",
          small + ":14: note: field 1" + text_own + "0, 6, 3 and 42" + thrown,
          small + ":17: note: field 5" + own + "0, 6, 3 and 42" + no_exit}},
        {small, "popup", present, 3, 1, {small + ": no dialog \"popup\" (the file has only form, second)"}},
        // A name that differs in letter case only: the line of the one meant.
        {small, "Form", present, 3, 1,
         {small + ":8: dialog \"form\" is not the dialog asked for, \"Form\"; did you mean Form? (names match exactly, "
                  "letter case too)"}},
        {entry, "entry", nullptr, 0, 1,
         {entry + ":7: field 0 is a text field; the accepting field must be a menu item"}},
        {empty, "popup", present, 3, 1, {empty + ": empty file, not a screen file"}},
        // Every mistake, not only the first; a letter-case slip gets the name.
        {mistakes, "popup", framing, 3, 1,
         {mistakes + ":6: unknown symbol \"sedwin_class\" (not in the symbol list); did you mean sedwin_Class? "
                     "A window class ($10) may be sedwin_Class",
          mistakes + ":8: unknown symbol \"My_Gmenu_Funcs\" (not in the symbol list); did you mean "
                     "my_gmenu_funcs? A field behaviour ($0) may be my_gmenu_funcs or my_string_funcs",
          mistakes + ":9: field 4 at 3 40 is outside the dialog: a menu item of width 1 fits at rows 1..7, "
                     "columns 2..38",
          mistakes + ":10: unknown keyword \"colour\"", mistakes + ":11: unterminated string"}},
        {options, "popup", framing, 3, 0,
         {options + ":8: warning: field 3 is a text field, but the plug-in marks it as an option: the toolkit "
                    "edits it with the keys the plug-in leaves alone, so the operator can type over the mark; make "
                    "it a menu item (my_gmenu_funcs)",
          options + ":9: warning: field 4 has exit 7, but the plug-in uses it as an option: a click on it, which "
                    "the plug-in leaves to the toolkit, ends the dialog with 7, as a cancel; leave the exit out"}},
        // The comment on line 2 is not counted, nor pointed at.
        {utf8, "popup", framing, 3, 0,
         {utf8 + ":8: warning: 3 characters in the texts look like UTF-8, the first, \xC3\xBC (U+00FC), in "
                 "\"ohne blk (\\xC3\\xBCblich)\", which the operator would see as \"ohne blk (\xE2\x94\x9C"
                 "\xE2\x95\x9D" "blich)\"" + convert + utf8 + after}},
        {one, "popup", nullptr, 0, 0,
         {one + ":7: warning: 1 character in the texts looks like UTF-8, \xC3\xA9 (U+00E9), in \"caf\\xC3\\xA9\", "
                "which the operator would see as \"caf\xE2\x94\x9C\xE2\x8C\x90\"" + convert + one + after}},
        // DEL is drawn as "?" as the controls are; one warning a text, for its first.
        {del, "popup", nullptr, 0, 0,
         {del + ":7: warning: the control character \\x7F in label \"a\\x7Fb\\x01\\x02\" is drawn as \"?\""}},
        // Its bytes are not what the operator sees: no word of a cut.
        {full, "popup", nullptr, 0, 0,
         {full + ":7: warning: 1 character in the texts looks like UTF-8, \xC3\xA9 (U+00E9), in \"" +
          std::string(37, 'x') + "\\xC3\\xA9\", which the operator would see as \"" + std::string(37, 'x') +
          "\xE2\x94\x9C\xE2\x8C\x90\"" + convert + full + after}},
        {comment, "popup", nullptr, 0, 0, {}},
        {french, "popup", framing, 3, 0,
         {french + ":8: warning: 10 characters in the texts look like UTF-8, the first, \xC3\xA9 (U+00E9), in "
                   "\"Comment les messages de la ligne sont encadr\\xC3\\xA9s :\", which the operator would see "
                   "as \"Comment les messages de la ligne sont encadr\xE2\x94\x9C\xE2\x8C\x90s :\"" + convert +
                   french + after}},
        // The mark is named, and a binary file is only not a screen file.
        {marked, "popup", nullptr, 0, 1,
         {marked + ":1: not a screen file: it begins with a UTF-8 byte-order mark (the bytes EF BB BF), so it was "
                   "saved as UTF-8, and screen files are code page 437; convert it with xferhost --convert " +
                   marked + " NEW-FILE, which leaves the mark out"}},
        {binary, "popup", nullptr, 0, 1,
         {binary + ":1: not a screen file (the first line must be \"screenkit 1\")"}},
        // Letter case does not count against the nearest name.
        {capitals, "popup", nullptr, 0, 1,
         {capitals + ":4: unknown symbol \"SEDWIN_CLASS\" (not in the symbol list); did you mean sedwin_Class? "
                     "A window class ($10) may be sedwin_Class",
          capitals + ":5: unknown symbol \"BD_PROMPT\" (not in the symbol list); did you mean bd_prompt? "
                     "A border ($5) may be bd_prompt",
          capitals + ":6: unknown symbol \"MY_GMENU_FUNCS\" (not in the symbol list); did you mean "
                     "my_gmenu_funcs? A field behaviour ($0) may be my_gmenu_funcs or my_string_funcs",
          capitals + ":7: dialog \"popup\" has no field 0 (the accepting field)"}},
        // Every word of the file reaches the report escaped.
        {control, "popup", nullptr, 0, 1,
         {control + ":4: dialog inside dialog \"\\x1B[2J\" (line 2): missing end?",
          control + ":10: dialog \"\\x1B]0;x\\x07\" already defined on line 4",
          control + ":10: dialog \"\\x1B]0;x\\x07\" (line 10) has no end"}},
        {cut, "popup", framing, 3, 0,
         {cut + ":4: warning: the title \"A title far too long for this frame\" is cut at the frame: the last 11 "
                "characters (\" this frame\") do not show",
          cut + ":8: warning: label \"This label runs past the frame\" is cut at the frame: the last 4 characters "
                "(\"rame\") do not show",
          cut + ":9: warning: field 3's prompt \"a prompt that is too long\" is cut at the frame: the last 4 "
                "characters (\"long\") do not show",
          cut + ":10: warning: a tab in field 4's prompt \"tab\\x09here\" is drawn as \"?\"; use spaces",
          cut + ":11: warning: the control character \\x07 in label \"bell \\x07\" is drawn as \"?\"",
          cut + ":12: warning: field 0's text \"OK!\" is cut at its width 2: the last character (\"!\") does not "
                "show"}},
    };
    symbols s;
    for (const auto &c : cases) {
        char report[4096];
        EXPECT_EQ(screenkit_check(c.file.c_str(), s.list, c.dialog, c.fields, c.count, report, sizeof report),
                  c.result) << c.file << " " << c.dialog << "\n" << report;
        std::vector<std::string> lines;
        std::istringstream in(report);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        EXPECT_EQ(lines, c.lines) << c.file << " " << c.dialog;
    }
    for (const std::string &path : {marked, binary, comment, one, capitals, control, full, del}) remove(path.c_str());
}

// What Windows editors save besides UTF-8: UTF-16 is named, and says how to
// convert it; an 8-bit file whose bytes between letters are code page
// 437's Greek or box drawing is warned of, naming the option to convert it
// from Windows-1252. Code page 437's own letters are not: ß (0xE1) between
// letters is German, and ó (0xA2), Ñ (0xA5) are below those rows.
TEST_F(files, checker_names_another_encoding) {
    static const int framing[] = {0, 3, 4};
    const std::string cp1252 = file("convert/spanish.cp1252"), le = file("convert/spanish.utf16le"),
                      be = file("convert/spanish.utf16be"), bare = "bare.utf16", german = "german.L02",
                      spanish = "spanish437.L04", ansi = "ansi.L04";
    spill(bare, std::string("s\0c\0r\0e\0e\0n\0k\0i\0t\0 \0001\0\n\0", 24));
    const std::string dialog = "dialog popup\n  size 15 60\n  class sedwin_Class\n  border bd_prompt\n";
    const std::string fields = "  field 3 my_gmenu_funcs at 4 5 width 1\n  field 4 my_gmenu_funcs at 5 5 width 1\n"
                               "  field 0 my_gmenu_funcs at 12 5 width 2 text \"OK\"\nend\n";
    spill(german, "screenkit 1\n" + dialog + "  label 2 3 \"Stra\xE1" "e, Gr\x94\xE1" "e\"\n" + fields);
    spill(spanish, "screenkit 1\n" + dialog + "  label 2 3 \"Opci\xA2n: ESPA\xA5OL, se\xA4or\"\n" + fields);
    spill(ansi, "screenkit 1\n" + dialog + "  label 2 3 \"Opciones\"\n  label 3 3 \"DISE\xD1O y l\xEDnea\"\n" + fields);
    const std::string option = "; if the file was saved as Windows-1252 (Notepad's \"ANSI\"), convert it with "
                               "xferhost --convert ";
    const struct {
        std::string file;
        int result;
        std::string said;
    } cases[] = {
        {cp1252, 0,
         cp1252 + ":8: warning: 1 byte between letters in the texts looks like another code page's letter, in "
                  "\"\\xBFC\\xF3mo se enmarcan los mensajes de esta l\\xEDnea?\", which the operator would see as "
                  "\"\xE2\x94\x90" "C\xE2\x89\xA4mo se enmarcan los mensajes de esta l\xCF\x86nea?\" and which "
                  "Windows-1252 reads as \"\xC2\xBF" "C\xC3\xB3mo se enmarcan los mensajes de esta l\xC3\xADnea?\"" +
             option + cp1252 + " NEW-FILE --from windows-1252, then check that\n"},
        {ansi, 0,
         ansi + ":7: warning: 2 bytes between letters in the texts look like another code page's letters, the "
                "first in \"DISE\\xD1O y l\\xEDnea\", which the operator would see as \"DISE\xE2\x95\xA4O y "
                "l\xCF\x86nea\" and which Windows-1252 reads as \"DISE\xC3\x91O y l\xC3\xADnea\"" +
             option + ansi + " NEW-FILE --from windows-1252, then check that\n"},
        {spanish, 0, ""},
        {german, 0, ""},
        {le, 1,
         le + ": the file is UTF-16, and screen files are code page 437: convert it with xferhost --convert " + le +
             " NEW-FILE, then check that\n"},
        {be, 1,
         be + ": the file is UTF-16 big-endian, and screen files are code page 437: convert it with xferhost "
              "--convert " + be + " NEW-FILE, then check that\n"},
        {bare, 1,
         bare + ": the file is UTF-16 without a byte-order mark, and screen files are code page 437: save it as "
                "UTF-8, or as UTF-16 with its mark, then convert it with xferhost --convert\n"},
    };
    symbols s;
    for (const auto &c : cases) {
        char report[4096];
        EXPECT_EQ(screenkit_check(c.file.c_str(), s.list, "popup", framing, 3, report, sizeof report), c.result)
            << c.file << "\n" << report;
        EXPECT_EQ(std::string(report), c.said) << c.file;
    }
    // A control character in such a text is drawn as "?" in both readings:
    // as itself it would break the message's line in two.
    const std::string control = "control.L04";
    spill(control, "screenkit 1\n" + dialog + "  label 2 3 \"l\xEDnea\\x0Afin\"\n" + fields);
    char report[4096];
    EXPECT_EQ(screenkit_check(control.c_str(), s.list, "popup", framing, 3, report, sizeof report), 0) << report;
    std::istringstream lines(report);
    int count = 0;
    for (std::string line; std::getline(lines, line); count++)
        EXPECT_EQ(line.compare(0, control.size() + 4, control + ":6: "), 0) << line;
    EXPECT_EQ(count, 2) << report;  // the control character, then the code page
    EXPECT_NE(std::string(report).find("which the operator would see as \"l\xCF\x86nea?fin\" and which Windows-1252 "
                                       "reads as \"l\xC3\xADnea?fin\""),
              std::string::npos)
        << report;
    for (const std::string &path : {bare, german, spanish, ansi, control}) remove(path.c_str());
}

// What the checker says of a text is what the operator sees of it.
TEST_F(files, checker_warns_of_what_the_frame_cuts) {
    symbols s;
    sk_file *f = open_screen_file(file("check/cut.scr").c_str(), s.list);
    sk_dialog *d = load_dialog(f, "popup", 1);
    close_screen_file(f);
    ASSERT_NE(d, nullptr) << screenkit_last_error();
    paint(d);
    const std::string grid = screen(d);
    static const struct {
        // Each hidden text is picked so that it can turn up only if the cut or the replacement did
        // not happen: "OK!" would need a third column, and the raw tab or bell would have to reach
        // the grid undrawn.
        const char *shown, *hidden;
    } cases[] = {
        {" A title far too long for -+", "this frame"},
        {"This label runs past the f|", "rame"},
        {"[ ] a prompt that is too |", "is too long"},
        {"[ ] tab?here", "tab\there"},
        {"bell ?", "\x07"},
        {"[OK]", "OK!"},
        {"exactly to the edge|", nullptr},  // fits, and nothing is said of it
    };
    for (const auto &c : cases) {
        EXPECT_NE(grid.find(c.shown), std::string::npos) << c.shown << "\n" << grid;
        // A null hidden text must not reach find, which needs a real string.
        if (c.hidden) {
            EXPECT_EQ(grid.find(c.hidden), std::string::npos) << c.hidden << "\n" << grid;
        }
    }
    close_dialog(d);
}

// The list handed to open_screen_file is kept whether or not the file
// opens, and the refusal switch refuses even a good file but still keeps
// the list: that is how the host program gets a plug-in's own list.
TEST_F(files, keeps_the_list_it_was_handed_and_refuses_on_request) {
    // Two separate lists, used in turn by the rows, so that a pointer left over from the row
    // before cannot pass for the one just handed over.
    symbols first, second;
    const std::string good = file("small.scr"), missing = file("nosuch.scr");
    const struct {
        const char *note;
        bool refusing;
        const std::string *name;
        const symbols *handed;
        bool opens;
    } cases[] = {
        {"a file that opens", false, &good, &first, true},
        {"a file that is missing", false, &missing, &second, false},
        {"a good file while refusing", true, &good, &first, false},
        {"a missing file while refusing", true, &missing, &second, false},
    };
    for (const auto &c : cases) {
        // The order matters: the reset clears both the remembered list and the refusal, so the
        // switch has to be set after it and before the open. The check in between shows that the
        // list seen later came from this row's open.
        screenkit_reset();
        EXPECT_EQ(screenkit_handed_symbols(), nullptr) << c.note << ": a reset forgets the list";
        screenkit_refuse_files(c.refusing);
        sk_file *f = open_screen_file(c.name->c_str(), c.handed->list);
        EXPECT_EQ(f != nullptr, c.opens) << c.note << ": " << screenkit_last_error();
        // Compares pointers: the host must get back the very list that was passed, also when the
        // open failed.
        EXPECT_EQ(screenkit_handed_symbols(), c.handed->list) << c.note;
        // Refusal comes before any look at the file, so the missing file gives this message too,
        // not "cannot open".
        if (c.refusing) {
            EXPECT_EQ(screenkit_last_error(), *c.name + ": refused: the toolkit refuses every screen file now")
                << c.note;
        }
        close_screen_file(f);
    }
    // Switching the refusal on forgets what was handed before it; a reset
    // switches it off.
    screenkit_reset();
    // Hands over a list so that switching the refusal on has something to forget; the handle
    // itself is not needed.
    close_screen_file(open_screen_file(good.c_str(), first.list));
    screenkit_refuse_files(1);
    EXPECT_EQ(screenkit_handed_symbols(), nullptr);
    // The refusal is still on here and is not switched off by hand, so the open below can succeed
    // only through the reset. It also leaves the switch off when the test ends.
    screenkit_reset();
    sk_file *f = open_screen_file(good.c_str(), first.list);
    EXPECT_NE(f, nullptr) << "still refusing after a reset: " << screenkit_last_error();
    close_screen_file(f);
}

// A file of nothing but mistakes is reported up to a hundred of them.
TEST_F(files, checker_stops_after_a_hundred_problems) {
    const std::string path = "many-problems.scr";
    std::string text = "screenkit 1\n";
    for (int i = 0; i < 150; i++) text += "colour blue\n";
    spill(path, text);
    symbols s;
    // Static to keep 64 KiB off the stack; large enough that this first report is not cut.
    static char report[1 << 16];
    EXPECT_EQ(screenkit_check(path.c_str(), s.list, "popup", nullptr, 0, report, sizeof report), 1);
    std::vector<std::string> lines;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // A hundred problems and the closing notice. It is an ASSERT because the checks below index up
    // to 100.
    ASSERT_EQ(lines.size(), 101u);
    EXPECT_EQ(lines[0], path + ":2: unknown keyword \"colour\"");
    EXPECT_EQ(lines[99], path + ":101: unknown keyword \"colour\"");
    EXPECT_EQ(lines[100], path + ":102: 100 problems so far; the rest of the file is not read");

    // A report that does not fit ends with whole lines and says where.
    const std::string whole = report;
    // The line that must end a report too long for its buffer: it names how many whole lines were
    // kept and the buffer's size.
    auto stop = [&](size_t kept, int size) {
        return path + ": the report stops here, after " + std::to_string(kept) +
               " of its 101 lines: the rest does not fit in " + std::to_string(size) + " bytes\n";
    };
    // Each turn moves the end just past the next line end; n = 0 gives an empty string. N must not
    // exceed the report's line count, because a failed find gives npos, and npos + 1 wraps to 0.
    auto first = [&](size_t n) {  // the report's first N lines
        size_t end = 0;
        for (size_t i = 0; i < n; i++) end = whole.find('\n', end) + 1;
        return whole.substr(0, end);
    };
    // The sizes lie around what the stop line needs. With no lines kept and a three-digit size it
    // is 103 characters, 104 bytes with the terminator: 110 takes it alone, while 103 is one byte
    // short and leaves the report empty.
    static const struct {
        int size;
        bool said;  // false: not even the line that says where it stops fits
    } cases[] = {{1000, true}, {4096, true}, {300, true}, {110, true}, {103, false}, {8, false}};
    for (const auto &c : cases) {
        // Exactly as long as the size passed, and filled with 'x' so that there is no terminator
        // unless the checker writes one.
        std::vector<char> small(static_cast<size_t>(c.size), 'x');
        EXPECT_EQ(screenkit_check(path.c_str(), s.list, "popup", nullptr, 0, small.data(), c.size), 1);
        std::string cut = small.data();
        if (!c.said) {
            EXPECT_EQ(cut, "") << c.size;
            continue;
        }
        // One line end belongs to the stop line; the others are the report lines that were kept.
        size_t kept = static_cast<size_t>(std::count(cut.begin(), cut.end(), '\n')) - 1;
        EXPECT_EQ(cut, first(kept) + stop(kept, c.size)) << c.size;
        // The cut must keep as much as fits. At 300 bytes four problem lines of 46 characters and
        // the stop line make 287; a fifth would make 333. A text as long as the buffer does not
        // fit either, since the terminator needs a byte, hence "at least" the size.
        EXPECT_GE((first(kept + 1) + stop(kept + 1, c.size)).size(), static_cast<size_t>(c.size))
            << c.size << ": another whole line would have fitted";
    }
    remove(path.c_str());
}

// Only a regular file is read: nothing else can hang or fool the reader.
TEST_F(files, refuses_what_is_not_a_regular_file_at_once) {
    symbols s;
    // Pairs of a path and the words that the refusal must use for it. The directory is common to
    // all platforms; the rest are added below.
    std::vector<std::pair<std::string, std::string>> cases = {{file("check"), "a directory"}};
#if defined(_WIN32)
    // A device name is the device in any directory, with any extension; a
    // pipe stands for what a FIFO is under Wine.
    const std::string pipe = "\\\\.\\pipe\\screenkit-test";
    // The pipe's name exists only while a handle to it is open, so the server end is kept until
    // the loop is done.
    HANDLE server = CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 512, 512, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE) << GetLastError();
    for (const char *device : {"NUL", "nul", "CON", "sub\\NUL.scr", "C:/x/aux.txt", "COM1", "LPT9.L01"})
        cases.push_back({device, "a device"});
    cases.push_back({pipe, "a FIFO"});
#else
    const std::string fifo = "screen.fifo";
    // A FIFO left by a run that was broken off would make mkfifo fail, as it does not replace an
    // existing name.
    remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << strerror(errno);
    cases.push_back({fifo, "a FIFO"});      // with no writer: an open that waits would never return
    cases.push_back({"/dev/null", "a device"});
#endif
    // For each of them the open must return, and with a message that says what the thing is, not
    // merely that it could not be read.
    for (const auto &c : cases) {
        EXPECT_EQ(open_screen_file(c.first.c_str(), s.list), nullptr) << c.first;
        EXPECT_EQ(screenkit_last_error(), c.first + ": " + c.second + ", not a screen file");
    }
#if defined(_WIN32)
    CloseHandle(server);
#else
    remove(fifo.c_str());
#endif
}

// A UTF-8 file converted as the checker advises is whole and fit: each
// character code page 437 has becomes its byte, each one it lacks its
// stand-in, said with its line; nothing is written unless every
// character converts.
TEST_F(files, converts_a_utf8_file_whole_or_not_at_all) {
    static const int framing[] = {0, 3, 4};
    const std::string french = file("check/french.utf8"), out = "converted.L01", marked = "marked.utf8",
                      quotes = "quotes.utf8", bad = "unconvertible.utf8";
    const char *oe = "oe";
    const std::string apostrophe = ": note: \xE2\x80\x99 (U+2019) is not in code page 437: written as '";
    spill(marked, std::string("\xEF\xBB\xBF") + slurp(french));
    spill(quotes, "screenkit 1\ndialog popup\n  size 9 42\n  class sedwin_Class\n  border bd_prompt\n"
                  "  label 2 3 \"\xE2\x80\x9C" "bloc\xE2\x80\x9D\"\n  field 0 my_gmenu_funcs at 7 4 width 2 text \"OK\"\n"
                  "end\n");
    spill(bad, "screenkit 1\n# a snowman: \xE2\x98\x83\ndialog popup\n  title \"\x84\"\n"
               "  label 2 3 \"\xEF\xBF\xBF \xE2\x98\x83\"\nend\n");
    const struct {
        std::string from;
        int result;
        std::vector<std::string> lines;
        const char *text;  // what the converted file holds on its line with it
    } cases[] = {
        {french, 0,
         {french + ":2" + apostrophe, french + ":9" + apostrophe, french + ":11" + apostrophe,
          french + ":11" + apostrophe, french + ":12" + apostrophe, french + ":13" + apostrophe,
          french + ":14: note: \xC5\x93 (U+0153) is not in code page 437: written as " + oe,
          french + ": written to " + out + " in code page 437, 14 characters converted, 7 of them with a stand-in"},
         "  label 10 3 \"\x90" "chap ou Annuler laisse la man"},
        {marked, 0,
         {marked + ":2" + apostrophe, marked + ":9" + apostrophe, marked + ":11" + apostrophe,
          marked + ":11" + apostrophe, marked + ":12" + apostrophe, marked + ":13" + apostrophe,
          marked + ":14: note: \xC5\x93 (U+0153) is not in code page 437: written as " + oe,
          marked + ": written to " + out + " in code page 437, 14 characters converted, 7 of them with a "
                   "stand-in, the byte-order mark left out"},
         "screenkit 1\n"},
        // A quote that stands in inside a text is escaped, so the text stays whole.
        {quotes, 0,
         {quotes + ":6: note: \xE2\x80\x9C (U+201C) is not in code page 437: written as \\\"",
          quotes + ":6: note: \xE2\x80\x9D (U+201D) is not in code page 437: written as \\\"",
          quotes + ": written to " + out + " in code page 437, 2 characters converted, 2 of them with a stand-in"},
         "  label 2 3 \"\\\"bloc\\\"\"\n"},
        {bad, 1,
         {bad + ":2: \xE2\x98\x83 (U+2603) is not in code page 437, and it has no stand-in there: write the text "
                "without it",
          bad + ":4: the byte 84 is not UTF-8: if the file was saved as Windows-1252 (Notepad's \"ANSI\"), "
                "convert it with --from windows-1252",
          bad + ":5: U+FFFF is not in code page 437, and it has no stand-in there: write the text without it",
          bad + ":5: \xE2\x98\x83 (U+2603) is not in code page 437, and it has no stand-in there: write the text "
                "without it",
          bad + ": nothing written"},
         nullptr},
    };
    symbols s;
    for (const auto &c : cases) {
        spill(out, "what was there before");
        char report[4096];
        EXPECT_EQ(screenkit_convert(c.from.c_str(), out.c_str(), report, sizeof report), c.result) << c.from << "\n"
                                                                                                  << report;
        std::vector<std::string> lines;
        std::istringstream in(report);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        EXPECT_EQ(lines, c.lines) << c.from;
        const std::string written = slurp(out);
        EXPECT_EQ(slurp(out + ".part"), "") << c.from << ": the file it was written into is left behind";
        if (!c.text) {
            EXPECT_EQ(written, "what was there before") << c.from << ": something was written";
            continue;
        }
        EXPECT_NE(written.find(c.text), std::string::npos) << c.from << ":\n" << written;
        EXPECT_EQ(written.compare(0, 12, "screenkit 1\n"), 0) << c.from << ": the file does not begin as one";
        // What comes out is fit, with nothing left to say about it.
        char check[4096];
        EXPECT_EQ(screenkit_check(out.c_str(), s.list, "popup", c.from == quotes ? nullptr : framing,
                                  c.from == quotes ? 0 : 3, check, sizeof check), 0) << c.from << "\n" << check;
        EXPECT_STREQ(check, "") << c.from;
    }
    char report[512];
    EXPECT_EQ(screenkit_convert(file("nosuch.utf8").c_str(), out.c_str(), report, sizeof report), 1);
    EXPECT_EQ(std::string(report), file("nosuch.utf8") + ": cannot open: " + strerror(ENOENT) + "\n" +
                                       file("nosuch.utf8") + ": nothing written\n");
    for (const std::string &path : {out, marked, quotes, bad}) remove(path.c_str());
}

// The same source gives the same screen file on every platform: the
// Polish and Spanish sets, composed or decomposed (o and U+0301, as some
// tools write it), convert to the bytes kept beside them, and those are
// fit for FRAMING_ with nothing to say.
TEST_F(files, converts_polish_and_spanish_to_the_same_bytes_everywhere) {
    static const int framing[] = {0, 3, 4};
    const std::string out = "converted.L03";
    const struct {
        const char *from, *encoding, *expected, *summary;
    } cases[] = {
        {"convert/polish.utf8", nullptr, "convert/polish.L03",
         "in code page 437, 33 characters converted, 32 of them with a stand-in"},
        {"convert/polish-nfd.utf8", nullptr, "convert/polish.L03",
         "in code page 437, 33 characters converted, 32 of them with a stand-in"},
        {"convert/spanish.utf8", nullptr, "convert/spanish.L04",
         "in code page 437, 13 characters converted, 3 of them with a stand-in"},
        {"convert/spanish-nfd.utf8", nullptr, "convert/spanish.L04",
         "in code page 437, 13 characters converted, 3 of them with a stand-in"},
        // What Windows editors save: Notepad's "ANSI" by name, its "Unicode"
        // and PowerShell 5's > by the byte-order mark.
        {"convert/spanish.cp1252", "windows-1252", "convert/spanish.L04",
         "in code page 437 from windows-1252, 13 characters converted, 3 of them with a stand-in"},
        {"convert/spanish.cp1252", "Windows-1252", "convert/spanish.L04",
         "in code page 437 from windows-1252, 13 characters converted, 3 of them with a stand-in"},
        {"convert/spanish.utf16le", nullptr, "convert/spanish.L04",
         "in code page 437 from UTF-16LE, 13 characters converted, 3 of them with a stand-in, the byte-order mark "
         "left out"},
        {"convert/spanish.utf16be", nullptr, "convert/spanish.L04",
         "in code page 437 from UTF-16BE, 13 characters converted, 3 of them with a stand-in, the byte-order mark "
         "left out"},
    };
    symbols s;
    for (const auto &c : cases) {
        remove(out.c_str());
        char report[8192];
        EXPECT_EQ(screenkit_convert_from(file(c.from).c_str(), c.encoding, out.c_str(), report, sizeof report), 0)
            << c.from << "\n" << report;
        EXPECT_NE(std::string(report).find(": written to " + out + " " + c.summary), std::string::npos)
            << c.from << "\n" << report;
        EXPECT_EQ(slurp(out), slurp(file(c.expected))) << c.from;
        char check[4096];
        EXPECT_EQ(screenkit_check(out.c_str(), s.list, "popup", framing, 3, check, sizeof check), 0) << c.from;
        EXPECT_STREQ(check, "") << c.from;
    }
    remove(out.c_str());
}

// Stand-ins can be longer than what they stand for: the converter says
// every text that is cut once converted, with its line, as the checker says
// of the converted file after it, and writes the file all the same. A text
// already too long in the source is one of them; one that fits is not.
TEST_F(files, says_each_text_cut_once_converted) {
    static const int framing[] = {0, 3, 4};
    const std::string from = file("convert/polish-narrow.utf8"), out = "narrow.L03";
    remove(out.c_str());
    char report[8192];
    ASSERT_EQ(screenkit_convert(from.c_str(), out.c_str(), report, sizeof report), 0) << report;
    std::vector<std::string> said;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);)
        if (line.find(": note: ") == std::string::npos) said.push_back(line);
    const std::string once = ": warning: once converted, ";
    const std::vector<std::string> expected = {
        from + ":8" + once + "label \"Wybierz \"blk\" tylko, gdy to trzeba...\" is cut at the frame: the last "
                            "character (\".\") does not show",
        from + ":9" + once + "field 3's prompt \"zwykle ramki, bez \"blk\", zwykle\" is cut at the frame: the last "
                            "character (\"e\") does not show",
        from + ":11" + once + "label \"Spacja lub klikniecie zmienia tryb ramek.\" is cut at the frame: the last 5 "
                             "characters (\"amek.\") do not show",
        from + ":13" + once + "field 1's text \"Anuluj...\" is cut at its width 6: the last 3 characters "
                             "(\"...\") do not show",
        from + ": written to " + out + " in code page 437, 19 characters converted, 19 of them with a stand-in",
    };
    EXPECT_EQ(said, expected);
    // The checker, after it, says the same of the converted file.
    symbols s;
    char check[4096];
    EXPECT_EQ(screenkit_check(out.c_str(), s.list, "popup", framing, 3, check, sizeof check), 0) << check;
    std::vector<std::string> checked;
    std::istringstream after(check);
    for (std::string line; std::getline(after, line);) checked.push_back(line);
    std::vector<std::string> converted(expected.begin(), expected.end() - 1);
    for (std::string &line : converted) {
        line.replace(0, from.size(), out);
        line.replace(line.find(once), once.size(), ": warning: ");
    }
    EXPECT_EQ(checked, converted);
    // A report too long for its room keeps its last line, what became of
    // the file; the lines before it are cut short, and say so.
    const std::string whole = report;
    char room[700];
    ASSERT_EQ(screenkit_convert(from.c_str(), out.c_str(), room, sizeof room), 0);
    const std::string shorter = room, last = expected.back() + "\n";
    const size_t stop = shorter.find(from + ": the report stops here, after ");
    ASSERT_LT(shorter.size(), sizeof room);
    ASSERT_GT(shorter.size(), last.size());
    EXPECT_EQ(shorter.substr(shorter.size() - last.size()), last) << shorter;
    EXPECT_NE(stop, std::string::npos) << shorter;
    EXPECT_EQ(whole.compare(0, stop, shorter, 0, stop), 0) << shorter;  // the first lines as they are
    // A source that fits once converted has no warning, and one that does
    // not read as a screen file is the checker's to judge.
    const std::string broken = "broken.utf8";
    spill(broken, "screenkit 1\ndialog popup\n  size 9 20\n  class sedwin_Class\n  border bd_prompt\n"
                  "  label 2 3 \"far too long for twenty columns\xE2\x80\xA6\"\n  colour blue\n"
                  "  field 0 my_gmenu_funcs at 6 4 width 2 text \"OK\"\nend\n");
    for (const std::string &source : {file("convert/polish.utf8"), broken}) {
        ASSERT_EQ(screenkit_convert(source.c_str(), out.c_str(), report, sizeof report), 0) << source;
        EXPECT_EQ(std::string(report).find(": warning: "), std::string::npos) << source << "\n" << report;
    }
    for (const std::string &path : {out, broken}) remove(path.c_str());
}

// What the converter says is cut is what the checker says after it of the
// converted file, word for word but the file's name: with a text field of
// the file's own at the frame's edge, which fits as the text field it is
// and not as a menu item, and of a text with a backslash, a quote and a tab
// in it, quoted as the checker quotes it.
TEST_F(files, says_the_cut_texts_the_checker_says_after) {
    static const int framing[] = {0, 3, 4};
    const std::string head = "screenkit 1\ndialog popup\n  size 9 24\n  class sedwin_Class\n  border bd_prompt\n"
                             "  field 3 my_gmenu_funcs at 3 3 width 1\n  field 4 my_gmenu_funcs at 4 3 width 1\n"
                             "  field 0 my_gmenu_funcs at 6 3 width 2 text \"OK\"\n";
    const std::string ellipsis = "\xE2\x80\xA6";
    struct source {
        const char *what;
        std::string text;
        size_t cut;  // the texts said to be cut
    };
    const source sources[] = {
        {"a text field at the edge",
         head + "  label 2 3 \"Wybierz tylko, gdy" + ellipsis + "\"\n  field 7 my_string_funcs at 5 18 width 4\nend\n",
         1},
        {"a backslash, a quote and a tab",
         head + "  label 2 3 \"C:\\\\x09\\\"\\x09\\\" dalej i tak" + ellipsis + "\"\nend\n", 1},
    };
    const std::string out = "said.L03", from = "said.utf8", once = ": warning: once converted, ";
    symbols s;
    for (const source &c : sources) {
        spill(from, c.text);
        char report[8192], check[8192];
        ASSERT_EQ(screenkit_convert(from.c_str(), out.c_str(), report, sizeof report), 0) << c.what << "\n" << report;
        EXPECT_EQ(screenkit_check(out.c_str(), s.list, "popup", framing, 3, check, sizeof check), 0) << c.what;
        std::vector<std::string> said, checked;
        std::istringstream converted(report), after(check);
        for (std::string line; std::getline(converted, line);) {
            size_t at = line.find(once);
            if (at != std::string::npos) said.push_back(out + line.substr(from.size(), at - from.size()) +
                                                        ": warning: " + line.substr(at + once.size()));
        }
        for (std::string line; std::getline(after, line);)
            if (line.find(" is cut at ") != std::string::npos) checked.push_back(line);
        EXPECT_EQ(said.size(), c.cut) << c.what << "\n" << report;
        EXPECT_EQ(said, checked) << c.what << "\n" << report << "\n" << check;
    }
    for (const std::string &path : {out, from}) remove(path.c_str());
}

// Each named encoding's letters as that encoding has them, decoded by the
// platform's converter and then written as every other text: where two of
// them give a byte different letters, each has its own.
TEST_F(files, reads_each_named_encoding_as_its_letters) {
    const std::string from = "encoded.txt", out = "encoded.L04";
    const struct {
        const char *encoding;
        char byte;
        const char *converted;  // the text's bytes in code page 437
    } cases[] = {
        {"windows-1252", '\xF1', "\xA4"},  // ñ
        {"windows-1252", '\x93', "\\\""},  // a curly quote, escaped in the text
        {"iso-8859-1", '\xE9', "\x82"},    // é
        {"iso-8859-1", '\xBD', "\xAB"},    // ½
        {"iso-8859-15", '\xBD', "oe"},      // œ where ISO-8859-1 has ½
        {"iso-8859-2", '\xB3', "l"},        // ł
        {"iso-8859-2", '\xF3', "\xA2"},    // ó
        {"cp850", '\xA4', "\xA4"},         // ñ
        {"cp850", '\xB5', "A"},             // Á
        {"cp852", '\x88', "l"},             // ł
        {"cp852", '\xA2', "\xA2"},         // ó
    };
    for (const auto &c : cases) {
        spill(from, std::string("screenkit 1\n\"") + c.byte + "\"\n");
        remove(out.c_str());
        char report[4096];
        EXPECT_EQ(screenkit_convert_from(from.c_str(), c.encoding, out.c_str(), report, sizeof report), 0)
            << c.encoding << " " << +static_cast<unsigned char>(c.byte) << "\n" << report;
        EXPECT_EQ(slurp(out), std::string("screenkit 1\n\"") + c.converted + "\"\n")
            << c.encoding << " " << +static_cast<unsigned char>(c.byte) << "\n" << report;
    }
    remove(from.c_str());
    remove(out.c_str());
}

// A file the converter cannot read as it is asked to is refused whole,
// saying what to do: an encoding it does not know (with the ones it
// does), a byte the named one has no character for, UTF-16 without its
// byte-order mark, half a UTF-16 character.
TEST_F(files, refuses_an_encoding_it_cannot_read) {
    const std::string out = "refused.L04";
    const struct {
        const char *bytes;
        size_t size;
        const char *encoding, *said;
    } cases[] = {
        {"screenkit 1\n", 12, "latin9",
         ": latin9 is not an encoding the converter reads; it reads UTF-8 and UTF-16 by themselves, and on request "
         "windows-1252, iso-8859-1, iso-8859-2, iso-8859-15, cp850 and cp852\n"},
        {"screenkit 1\n\"a\x81\"\n", 17, "windows-1252",
         ":2: the byte 81 is no character in windows-1252: is the file in another encoding?\n"},
        {"screenkit 1\n\"a\x85\"\n", 17, "iso-8859-1",  // a C1 control, not a letter
         ":2: the byte 85 is no character in iso-8859-1: is the file in another encoding?\n"},
        {"s\0c\0r\0e\0e\0n\0k\0i\0t\0 \0001\0\n\0", 24, nullptr,
         ": the file looks like UTF-16 without a byte-order mark: save it as UTF-8, or as UTF-16 with its mark\n"},
        {"\xFF\xFEs\0\n\0\x00\xD8\n\0", 10, nullptr,
         ":2: a lone UTF-16 surrogate, U+D800: the file is damaged there\n"},
        {"\xFE\xFF\0s\0\n\0", 7, nullptr, ":2: the file ends in half a UTF-16 character\n"},
    };
    int n = 0;
    for (const auto &c : cases) {
        const std::string from = "encoding" + std::to_string(n++) + ".txt";
        spill(from, std::string(c.bytes, c.size));
        remove(out.c_str());
        char report[4096];
        EXPECT_EQ(screenkit_convert_from(from.c_str(), c.encoding, out.c_str(), report, sizeof report), 1) << from;
        EXPECT_EQ(std::string(report), from + c.said + from + ": nothing written\n") << from;
        EXPECT_FALSE(devsupport::file_exists(out)) << from;
        remove(from.c_str());
    }
}

// One stand-in for each character, whichever platform converts: a letter
// without its accent or stroke, the ligatures and thorn spelt out, the
// typographic punctuation as its ASCII form (escaped inside a text).
TEST_F(files, gives_each_character_one_stand_in) {
    const std::string from = "standin.utf8", out = "standin.L01";
    const struct {
        const char *text;      // inside a label
        const char *written;   // what the label holds after conversion
        const char *note;      // what the first note says it is written as; "" none
    } cases[] = {
        {"\xE2\x80\xA6", "...", "..."},                           // …
        {"\xE2\x80\x9E" "a\xE2\x80\x9D", "\\\"a\\\"", "\\\""},  // „a”
        {"\xE2\x80\x9A" "a\xE2\x80\x98", ",a'", ","},              // ‚a‘
        {"\xE2\x80\x93\xE2\x80\x94", "--", "-"},                  // – —
        {"\xC5\x82\xC4\x91\xC3\xB8\xC4\xB1\xC4\xA7\xC5\xA7", "ldoiht", "l"},  // ł đ ø ı ħ ŧ
        {"\xC3\xBE\xC3\xB0\xC5\x93\xC5\x92", "thdoeOE", "th"},  // þ ð œ Œ
        {"\xC3\x9F\xC3\xA6\xC3\x86", "\xE1\x91\x92", ""},          // ß æ Æ: code page 437 has them
        {"\xC5\x80", "l\xFA", "l\xC2\xB7"},                       // ŀ: l and the middle dot, as Catalan writes it
        {"\xEF\xAC\x81", "fi", "fi"},                               // the ligature ﬁ
        {"\xC7\x96", "\x81", "\xC3\xBC"},                            // ǖ: ü, the macron left out
        {"o\xCC\x81", "\xA2", ""},                                  // o and U+0301: ó
        {"a\xCC\xA8", "a", "a"},                                     // a and U+0328: ą
        {"u\xCC\x88\xCC\x84", "\x81", "\xC3\xBC"},                   // u, U+0308, U+0304: ǖ
        {"x\xCC\x81", "x", "x"},                                     // no x with acute: x
        // A mark code page 437 has with the letter is kept whichever mark Unicode
        // puts first: ệ ậ ộ as ê â ô, as ế ấ ố are, composed or decomposed.
        {"Vi\xE1\xBB\x87t \xE1\xBA\xAD\xE1\xBB\x99", "Vi\x88t \x83\x93", "\xC3\xAA"},
        {"e\xCC\xA3\xCC\x82", "\x88", "\xC3\xAA"},
        {"\xE2\x82\xAC", "EUR", "EUR"},                             // €
        {"\xE2\x9C\x93", "\xFB", "\xE2\x88\x9A"},                     // ✓: the mark
        // An escaped quote does not end the text: the stand-in after it is escaped.
        {"\\\"x\xE2\x80\x9C", "\\\"x\\\"", "\\\""},
    };
    for (const auto &c : cases) {
        spill(from, std::string("screenkit 1\nlabel 1 1 \"") + c.text + "\"\n");
        char report[4096];
        EXPECT_EQ(screenkit_convert(from.c_str(), out.c_str(), report, sizeof report), 0) << c.text << "\n" << report;
        EXPECT_EQ(slurp(out), std::string("screenkit 1\nlabel 1 1 \"") + c.written + "\"\n") << c.text;
        std::string r = report;
        size_t at = r.find(" is not in code page 437: written as ");
        std::string note = at == std::string::npos ? "" : r.substr(at + 37, r.find('\n', at) - at - 37);
        EXPECT_EQ(note, c.note) << c.text << "\n" << report;
    }
    // A combining mark after a quote belongs to no letter: said, nothing written.
    remove(out.c_str());
    spill(from, "screenkit 1\nlabel 1 1 \"\xCC\x81\"\n");
    char report[4096];
    EXPECT_EQ(screenkit_convert(from.c_str(), out.c_str(), report, sizeof report), 1);
    EXPECT_EQ(std::string(report), from + ":2: \xCC\x81 (U+0301) is a combining mark with no letter before it: write "
                                          "the text without it, or with the letter it belongs to\n" +
                                       from + ": nothing written\n");
    EXPECT_EQ(slurp(out), "");
    for (const std::string &path : {from, out}) remove(path.c_str());
}

// Every letter of the Latin blocks that the languages written in Latin
// script use (Latin-1, Extended-A and -B, Extended Additional) gets a
// stand-in; only four phonetic signs no orthography uses have none.
TEST_F(files, every_latin_letter_converts) {
    std::string data;
    ASSERT_EQ(devsupport::read_file(SCREENKIT_UNICODE_DATA "/UnicodeData.txt", &data).status, devsupport::read_done);
    const unsigned phonetic[] = {0x018D, 0x01A6, 0x01AA, 0x01BE};
    std::string source = "screenkit 1\n";
    std::vector<unsigned> letters;
    std::istringstream in(data);
    for (std::string line; std::getline(in, line);) {
        unsigned code = static_cast<unsigned>(strtoul(line.c_str(), nullptr, 16));
        std::string category = line.substr(line.find(';', line.find(';') + 1) + 1, 2);
        bool latin = (code >= 0xC0 && code <= 0x24F) || (code >= 0x1E00 && code <= 0x1EFF);
        if (!latin || (category != "Lu" && category != "Ll" && category != "Lt")) continue;
        if (std::find(std::begin(phonetic), std::end(phonetic), code) != std::end(phonetic)) continue;
        letters.push_back(code);
        char utf8[8] = {};
        if (code < 0x800) utf8[0] = static_cast<char>(0xC0 | code >> 6), utf8[1] = static_cast<char>(0x80 | (code & 0x3F));
        else utf8[0] = static_cast<char>(0xE0 | code >> 12), utf8[1] = static_cast<char>(0x80 | (code >> 6 & 0x3F)),
             utf8[2] = static_cast<char>(0x80 | (code & 0x3F));
        source += std::string("# ") + utf8 + "\n";
    }
    EXPECT_GT(letters.size(), 600u);  // the blocks are there to be read
    const std::string from = "latin.utf8", out = "latin.L01";
    spill(from, source);
    std::vector<char> report(1 << 20);
    EXPECT_EQ(screenkit_convert(from.c_str(), out.c_str(), report.data(), static_cast<int>(report.size())), 0)
        << report.data();
    std::istringstream written(slurp(out));
    std::string line;
    std::getline(written, line);
    for (unsigned code : letters) {
        ASSERT_TRUE(std::getline(written, line));
        EXPECT_GT(line.size(), 2u) << std::hex << code;
        EXPECT_TRUE(isalpha(static_cast<unsigned char>(line[2])) || static_cast<unsigned char>(line[2]) >= 0x80 ||
                    line[2] == '\'' || isdigit(static_cast<unsigned char>(line[2])))
            << std::hex << code << ": " << line;
    }
    for (const std::string &path : {from, out}) remove(path.c_str());
}

// The characters a terminal does not show as themselves or that change what
// it shows after them, from the Unicode Character Database: controls (Cc),
// format characters (Cf: soft hyphen, zero-width, Arabic letter mark, bidi
// marks, embeddings, overrides, isolates, the byte-order mark, tags), line
// and paragraph separators (Zl, Zp).
std::vector<unsigned> unseen_characters() {
    std::string data;
    EXPECT_EQ(devsupport::read_file(SCREENKIT_UNICODE_DATA "/UnicodeData.txt", &data).status, devsupport::read_done);
    std::vector<unsigned> codes;
    std::istringstream in(data);
    for (std::string line; std::getline(in, line);) {
        unsigned code = static_cast<unsigned>(strtoul(line.c_str(), nullptr, 16));
        std::string category = line.substr(line.find(';', line.find(';') + 1) + 1, 2);
        if (category == "Cc" || category == "Cf" || category == "Zl" || category == "Zp") codes.push_back(code);
    }
    return codes;
}

std::string utf8_of(unsigned code) {
    std::string s;
    if (code < 0x80) s += static_cast<char>(code);
    else if (code < 0x800) s += static_cast<char>(0xC0 | code >> 6);
    else if (code < 0x10000) s += static_cast<char>(0xE0 | code >> 12);
    else s += static_cast<char>(0xF0 | code >> 18);
    for (int shift = code < 0x800 ? 0 : code < 0x10000 ? 6 : 12; code >= 0x80 && shift >= 0; shift -= 6)
        s += static_cast<char>(0x80 | (code >> shift & 0x3F));
    return s;
}

// Where MESSAGE holds one of CODES as itself (line ends aside), the
// character; else 0.
unsigned raw_unseen(const std::string &message, const std::vector<unsigned> &codes) {
    for (unsigned code : codes)
        if (code != '\n' && message.find(utf8_of(code)) != std::string::npos) return code;
    return 0;
}

// Every control, format and bidi character is escaped in every message,
// whether it came from a text (named by the converter or the checker) or
// from a file name; the characters a terminal shows stay as they are.
TEST_F(files, messages_escape_every_unseen_character) {
    const std::vector<unsigned> unseen = unseen_characters();
    ASSERT_GT(unseen.size(), 200u);  // the database is there to be read
    for (unsigned code : {0x061Cu, 0x200Eu, 0x200Fu, 0x202Au, 0x202Eu, 0x2066u, 0x2069u, 0xFEFFu, 0x85u, 0x1Bu})
        EXPECT_NE(std::find(unseen.begin(), unseen.end(), code), unseen.end()) << std::hex << code;
    // The converter names each character of a text it cannot write.
    const std::string from = "unseen.utf8", out = "unseen.L01";
    std::string source = "screenkit 1\n";
    for (unsigned code : unseen)
        if (code != '\n' && code != '\r') source += "label 1 1 \"x" + utf8_of(code) + "y\"\n";
    spill(from, source);
    std::vector<char> report(1 << 20);
    screenkit_convert(from.c_str(), out.c_str(), report.data(), static_cast<int>(report.size()));
    EXPECT_EQ(raw_unseen(report.data(), unseen), 0u) << report.data();
    EXPECT_NE(std::string(report.data()).find("U+061C"), std::string::npos) << report.data();
    remove(out.c_str());
    // The checker names the first character of a UTF-8 text.
    const std::string popup = "dialog popup\n  size 9 42\n  class sedwin_Class\n  border bd_prompt\n"
                              "  field 0 my_gmenu_funcs at 7 4 width 2 text \"OK\"\n";
    symbols s;
    const struct {
        const char *character;
        const char *named;  // as the checker's warning names it
    } texts[] = {
        {"\xD8\x9C", ", the first, U+061C, in "},
        {"\xE2\x80\xAE", ", the first, U+202E, in "},
        {"\xE2\x81\xA6", ", the first, U+2066, in "},
        {"\xEF\xBB\xBF", ", the first, U+FEFF, in "},
        {"\xC2\x85", ", the first, U+0085, in "},
        {"\xC3\xA9", ", the first, \xC3\xA9 (U+00E9), in "},  // shown as itself
        {"\xE2\x98\x83", ", the first, \xE2\x98\x83 (U+2603), in "},
    };
    for (const auto &t : texts) {
        spill(from, "screenkit 1\n" + popup + "  label 2 3 \"a" + t.character + t.character + "b\"\nend\n");
        char checked[4096] = {};
        screenkit_check(from.c_str(), s.list, "popup", nullptr, 0, checked, sizeof checked);
        EXPECT_NE(std::string(checked).find(t.named), std::string::npos) << t.named << "\n" << checked;
        EXPECT_EQ(raw_unseen(checked, unseen), 0u) << checked;
    }
    remove(from.c_str());
    // A file name with a terminal control sequence and a bidi override in
    // it, in the checker's, the converter's and the loader's messages.
#if !defined(_WIN32)
    const std::string name = "no\x1B[2Jsuch\xE2\x80\xAEtxt.scr", shown = "no\\x1B[2Jsuch\\xE2\\x80\\xAEtxt.scr";
    char checked[4096] = {};
    screenkit_check(name.c_str(), s.list, "popup", nullptr, 0, checked, sizeof checked);
    EXPECT_EQ(std::string(checked).rfind(shown + ": cannot open", 0), 0u) << checked;
    screenkit_convert(name.c_str(), out.c_str(), report.data(), static_cast<int>(report.size()));
    EXPECT_EQ(std::string(report.data()).find(name), std::string::npos) << report.data();
    EXPECT_NE(std::string(report.data()).find(shown), std::string::npos) << report.data();
    EXPECT_EQ(open_screen_file(name.c_str(), s.list), nullptr);
    EXPECT_EQ(std::string(screenkit_last_error()).rfind(shown + ": cannot open", 0), 0u) << screenkit_last_error();
#endif
}

// The names in DIRECTORY, sorted.
std::vector<std::string> entries(const std::string &directory) {
    std::vector<std::string> names;
#if defined(_WIN32)
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((directory + "\\*").c_str(), &found);
    for (bool more = h != INVALID_HANDLE_VALUE; more; more = FindNextFileA(h, &found))
        if (strcmp(found.cFileName, ".") && strcmp(found.cFileName, "..")) names.push_back(found.cFileName);
    if (h != INVALID_HANDLE_VALUE) FindClose(h);
#else
    DIR *d = opendir(directory.c_str());
    for (struct dirent *e; d && (e = readdir(d));)
        if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) names.push_back(e->d_name);
    if (d) closedir(d);
#endif
    std::sort(names.begin(), names.end());
    return names;
}

void make_dir(const std::string &path) {
#if defined(_WIN32)
    CreateDirectoryA(path.c_str(), nullptr);
#else
    mkdir(path.c_str(), 0755);
#endif
}

void remove_dir(const std::string &path) {
#if defined(_WIN32)
    RemoveDirectoryA(path.c_str());
#else
    rmdir(path.c_str());
#endif
}

void make_read_only(const std::string &path, bool read_only) {
#if defined(_WIN32)
    SetFileAttributesA(path.c_str(), read_only ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL);
#else
    chmod(path.c_str(), read_only ? 0444 : 0644);
#endif
}

// What the converter writes over: never a file of the user's beside OUT
// (its own temporary file cannot be one), never the source itself, nor a
// read-only file, a symbolic link or a directory; each refusal names what
// is refused and leaves everything as it was, nothing of its own behind.
TEST_F(files, converts_only_over_what_it_may_replace) {
    const std::string dir = "safe-out", from = dir + "/set.utf8", out = dir + "/set.L04";
    make_dir(dir);
    const std::string source = slurp(file("convert/spanish.utf8")), converted = slurp(file("convert/spanish.L04"));
    spill(from, source);
    spill(out + ".part", "the user's own");
    char report[4096];
    EXPECT_EQ(screenkit_convert(from.c_str(), out.c_str(), report, sizeof report), 0) << report;
    EXPECT_EQ(slurp(out), converted);
    EXPECT_EQ(slurp(out + ".part"), "the user's own");
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"set.L04", "set.L04.part", "set.utf8"}));
    remove((out + ".part").c_str());

    const struct {
        std::string to, message;
    } refused[] = {
        {from, from + " and " + from + " are the same file: write the converted file to another name"},
        {out, out + ": read-only: make it writable or remove it first"},
        {dir + "/sub", dir + "/sub: a directory, not a file to write"},
#if !defined(_WIN32)
        {dir + "/link", dir + "/link: a symbolic link: write to the file it names, or remove the link first"},
        {dir + "/hard", from + " and " + dir + "/hard are the same file: write the converted file to another name"},
        // Renamed over, a FIFO or a device (/dev/null) would become a regular file.
        {dir + "/fifo", dir + "/fifo: not a regular file (a device, a FIFO or a socket): write to a file"},
#endif
    };
    spill(out, "kept");
    make_read_only(out, true);
    make_dir(dir + "/sub");
#if !defined(_WIN32)
    spill(dir + "/target", "kept");
    ASSERT_EQ(symlink("target", (dir + "/link").c_str()), 0);
    ASSERT_EQ(link(from.c_str(), (dir + "/hard").c_str()), 0);
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0644), 0);
#endif
    const std::vector<std::string> before = entries(dir);
    for (const auto &c : refused) {
        EXPECT_EQ(screenkit_convert(from.c_str(), c.to.c_str(), report, sizeof report), 1) << c.to;
        EXPECT_EQ(std::string(report), c.message + "\n" + from + ": nothing written\n");
        EXPECT_EQ(entries(dir), before) << c.to;
    }
    EXPECT_EQ(slurp(from), source);
    EXPECT_EQ(slurp(out), "kept");
#if !defined(_WIN32)
    EXPECT_EQ(slurp(dir + "/target"), "kept");
    // A write that fails (the file size limit here) leaves nothing behind.
    make_read_only(out, false);
    remove(out.c_str());
    struct rlimit was, small = {100, 100};
    getrlimit(RLIMIT_FSIZE, &was);
    small.rlim_max = was.rlim_max;
    void (*handler)(int) = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    int status = screenkit_convert(from.c_str(), out.c_str(), report, sizeof report);
    setrlimit(RLIMIT_FSIZE, &was);
    signal(SIGXFSZ, handler);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(std::string(report), out + ": cannot write: " + strerror(EFBIG) + "\n" + from + ": nothing written\n");
    std::vector<std::string> left = before;
    left.erase(std::find(left.begin(), left.end(), "set.L04"));
    EXPECT_EQ(entries(dir), left);
    // A file written new gets the mode new files get; one replaced keeps its own.
    mode_t mask = umask(022);
    EXPECT_EQ(screenkit_convert(from.c_str(), out.c_str(), report, sizeof report), 0) << report;
    struct stat about;
    EXPECT_EQ(stat(out.c_str(), &about), 0);
    EXPECT_EQ(about.st_mode & 07777, 0644u);
    chmod(out.c_str(), 0640);
    EXPECT_EQ(screenkit_convert(from.c_str(), out.c_str(), report, sizeof report), 0) << report;
    EXPECT_EQ(stat(out.c_str(), &about), 0);
    EXPECT_EQ(about.st_mode & 07777, 0640u);
    umask(mask);
#endif
    make_read_only(out, false);
    for (const std::string &name : entries(dir)) {
        remove((dir + "/" + name).c_str());
        remove_dir(dir + "/" + name);
    }
    remove_dir(dir);
}

// A screen file that is not there, beside one of the same name spelt
// differently (the set's number with one digit or three, another letter
// case where the file system tells them apart), gets the one to rename;
// another screen set beside it is no file meant, and gets nothing.
TEST_F(files, names_a_file_spelt_differently_beside_a_missing_one) {
    const std::string rename = " is there: rename it Framing_.L04 if it is the one meant";
    struct spelt {
        const char *there, *hint;
    };
    std::vector<spelt> cases = {
        {"Framing_.L4", "; Framing_.L4"},
        {"Framing_.L004", "; Framing_.L004"},
        {"Framing_.L01", nullptr},
        {"Framing_.L40", nullptr},
        {"Rawline_.L04", nullptr},
    };
#if !defined(_WIN32)
    cases.push_back({"framing_.l04", "; framing_.l04"});
#endif
    symbols s;
    for (const spelt &c : cases) {
        const std::string dir = "spelt", there = dir + "/" + c.there, asked = dir + "/Framing_.L04";
        make_dir(dir);
        spill(there, slurp(file("small.scr")));
        EXPECT_EQ(open_screen_file(asked.c_str(), s.list), nullptr) << c.there;
        EXPECT_EQ(screenkit_last_error(), asked + ": cannot open: " + strerror(ENOENT) +
                                              (c.hint ? c.hint + rename : std::string()))
            << c.there;
        remove(there.c_str());
        remove_dir(dir);
    }
#if !defined(_WIN32)
    // A file that is there but cannot be opened is no misspelling: a link
    // to itself, beside one spelt differently, gets its reason alone.
    const std::string dir = "spelt", there = dir + "/Framing_.L4", asked = dir + "/Framing_.L04";
    make_dir(dir);
    spill(there, slurp(file("small.scr")));
    ASSERT_EQ(symlink("Framing_.L04", asked.c_str()), 0) << strerror(errno);
    EXPECT_EQ(open_screen_file(asked.c_str(), s.list), nullptr);
    EXPECT_EQ(screenkit_last_error(), asked + ": cannot open: " + strerror(ELOOP));
    for (const std::string &path : {there, asked}) remove(path.c_str());
    remove_dir(dir);
#endif
}

#if defined(_WIN32)
// The plug-in's name is the host's 8-bit text, opened with the ANSI API:
// the directory looked in for one spelt differently is that one, even
// where its name's bytes also read as UTF-8 ("\xC3\xA9", Windows-1252's
// "Ã©", is UTF-8's "é"), and not the directory those bytes name in UTF-8;
// a name the ANSI code page cannot spell, which comes as UTF-8, is read so.
TEST_F(files, looks_for_one_spelt_differently_in_the_directory_opened) {
    const std::string ansi = "\xC3\xA9";
    wchar_t read[8] = {};
    int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), read, 8);
    if (n <= 0 || std::wstring(read, static_cast<size_t>(n)) == L"\u00E9")
        GTEST_SKIP() << "the ANSI code page reads these bytes as UTF-8 does";
    const std::wstring other = L"\u00E9";  // the directory the bytes name in UTF-8
    ASSERT_TRUE(CreateDirectoryW(other.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    make_dir(ansi);
    const std::wstring beside = other + L"\\Framing_.L4";
    HANDLE h = CreateFileW(beside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    symbols s;
    const std::string asked = ansi + "\\Framing_.L04", missing = asked + ": cannot open: " + strerror(ENOENT);
    EXPECT_EQ(open_screen_file(asked.c_str(), s.list), nullptr);
    EXPECT_EQ(screenkit_last_error(), missing);
    // The same file in the directory opened is named.
    spill(ansi + "\\Framing_.L4", slurp(file("small.scr")));
    EXPECT_EQ(open_screen_file(asked.c_str(), s.list), nullptr);
    EXPECT_EQ(screenkit_last_error(), missing + "; Framing_.L4 is there: rename it Framing_.L04 if it is the one meant");
    remove((ansi + "\\Framing_.L4").c_str());
    DeleteFileW(beside.c_str());
    remove_dir(ansi);
    RemoveDirectoryW(other.c_str());
    const std::string polish = "\xC5\xB9r\xC3\xB3" "d\xC5\x82o.L";  // Źródło.L
    const std::wstring there = L"spelt\\\u0179r\u00F3d\u0142o.L03";
    make_dir("spelt");
    h = CreateFileW(there.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    const std::string utf8_asked = "spelt\\" + polish + "3";
    EXPECT_EQ(open_screen_file(utf8_asked.c_str(), s.list), nullptr);
    EXPECT_EQ(screenkit_last_error(), utf8_asked + ": cannot open: " + strerror(ENOENT) + "; \\xC5\\xB9r\\xC3\\xB3d\\xC5\\x82o.L03 "
              "is there: rename it \\xC5\\xB9r\\xC3\\xB3d\\xC5\\x82o.L3 if it is the one meant");
    DeleteFileW(there.c_str());
    remove_dir("spelt");
}
#endif

}  // namespace
