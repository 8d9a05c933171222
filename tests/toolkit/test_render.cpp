// The grid: what paint draws, its attributes, the UTF-8 capture, and the
// control interface's text formats (trace lines, key names).
#include <string.h>

#include <fstream>
#include <sstream>

#include "toolkit_fixture.h"

using namespace fixture;

namespace {

// Draws dialogs into the toolkit's character grid and compares the captured text, cell attributes
// and trace lines with fixed expectations. The load helper opens a file, takes one dialog from it
// and closes the file again, passing a null dialog on for the test to report. Tests then change
// fields, paint or redraw, and read the grid back through screen and row. Stored text and drawn
// grid are separate, so a changed text needs a redraw or paint before it shows. The tests close
// their dialogs themselves, as the base class counts those left open.
sk_dialog *load(const symbols &s, const std::string &path, const char *name) {
    sk_file *f = open_screen_file(path.c_str(), s.list);
    sk_dialog *d = load_dialog(f, name, 1);
    close_screen_file(f);
    return d;
}

// The loop variable is unsigned so that byte 0xFB prints as 0x00FB; as a negative char it would be
// widened to 0xFFFFFFFB.
std::string escape(const std::string &text) {
    std::string s;
    for (unsigned char c : text) s += c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c)) : hex(c);
    return s;
}

// Rows count from 0 and n should lie inside the grid: a capture has no newline at its end, so a
// larger n would return the last line again.
std::string row(const std::string &grid, int n) {
    std::istringstream in(grid);
    std::string line;
    for (int i = 0; i <= n && std::getline(in, line); i++) {
    }
    return line;
}

class render : public toolkit {};

TEST_F(render, the_framing_dialog_matches_its_snapshot) {
    symbols s;
    sk_dialog *d = load(s, source("samples/DLLS/XFER/Framing_.L01"), "popup");
    ASSERT_NE(d, nullptr) << screenkit_last_error();
    set_field_text(d, "\xFB", 3);
    paint(d);
    std::string got = screen(d);
    close_dialog(d);
    // Binary mode compares the snapshot's bytes as stored, with no line end translation. A file
    // that cannot be opened gives an empty expectation, so the test fails and prints what was
    // drawn.
    std::ifstream in(file("Framing_.L01.popup.txt"), std::ios::binary);
    std::ostringstream want;
    want << in.rdbuf();
    std::string expected = want.str();
    // The capture ends without a newline but a text file usually has one, so a single one is
    // dropped.
    if (!expected.empty() && expected.back() == '\n') expected.pop_back();
    EXPECT_EQ(got, expected) << "drawn:\n" << got << "\nsnapshot:\n" << expected;
}

TEST_F(render, bytes_are_shown_as_code_page_437) {
    // One byte fills one cell whatever its UTF-8 length: 0xFB becomes the three bytes E2 88 9A,
    // and four underscores still follow to make up the width of 5.
    const struct {
        const char *text;
        const char *shown;  // field 1 of small.scr, width 5
    } cases[] = {
        {"\xFB", "Name \xE2\x88\x9A____"},                     // square root
        {"\x80\x9B", "Name \xC3\x87\xC2\xA2___"},             // C cedilla, cent
        {"\xE1\xE0", "Name \xC3\x9F\xCE\xB1___"},             // sharp s, alpha
        {"\xB0\xDB\xC4", "Name \xE2\x96\x91\xE2\x96\x88\xE2\x94\x80__"},  // shade, block, line
        {"\xFF", "Name \xC2\xA0____"},                        // no-break space
        {"\x01\x1B\x7F", "Name ???__"},                        // controls are not drawn as such
        {"abcdefgh", "Name abcde"},                            // kept whole, clipped when drawn
    };
    symbols s;
    sk_dialog *d = load(s, file("small.scr"), "form");
    ASSERT_NE(d, nullptr) << screenkit_last_error();
    paint(d);
    for (const auto &c : cases) {
        set_field_text(d, c.text, 1);
        redraw_field(d, 1);
        // Conversion and clipping happen only in drawing; the stored text keeps its original bytes
        // and full length.
        EXPECT_STREQ(get_field_text(d, 1), c.text);
        std::string line = row(screen(d), 2);
        EXPECT_NE(line.find(c.shown), std::string::npos) << escape(c.text) << " shows: " << line;
    }
    close_dialog(d);
}

// Where the terminal's locale cannot show a character (LANG=C), a stand-in
// that can be seen takes its place: never a blank, so a mark stays visible.
TEST_F(render, each_byte_has_a_visible_ascii_stand_in) {
    const struct {
        int byte;
        char shown;
    } cases[] = {
        {0xFB, '*'},                                      // the mark
        {0x82, 'e'}, {0x90, 'E'}, {0x81, 'u'}, {0x9A, 'U'}, {0x84, 'a'}, {0x94, 'o'},  // accents dropped
        {0x87, 'c'}, {0xA4, 'n'}, {0xA5, 'N'}, {0xE1, 's'},
        {0xC4, '-'}, {0xCD, '-'}, {0xB3, '|'}, {0xBA, '|'}, {0xDA, '+'}, {0xCE, '+'},  // lines
        {0xDB, '#'}, {0xB0, '#'},                         // blocks
        {0xFF, ' '},                                      // no-break space is a space
        {'A', 'A'}, {' ', ' '}, {0x01, '?'}, {0x7F, '?'},
    };
    for (const auto &c : cases) EXPECT_EQ(screenkit_ascii_glyph(c.byte), c.shown) << std::hex << c.byte;
    // Covers the bytes the table leaves out, including 0: the result has to be printable ASCII,
    // and only the space and 0xFF may look blank.
    for (int byte = 0; byte < 256; byte++) {
        int shown = screenkit_ascii_glyph(byte);
        EXPECT_TRUE(shown >= 0x20 && shown <= 0x7E) << std::hex << byte << " shows as " << shown;
        if (byte != ' ' && byte != 0xFF) {
            EXPECT_NE(shown, ' ') << std::hex << byte << " vanishes";
        }
    }
}

TEST_F(render, cells_keep_the_attributes_they_were_drawn_with) {
    symbols s;
    sk_dialog *d = load(s, file("small.scr"), "form");
    ASSERT_NE(d, nullptr) << screenkit_last_error();
    // Set before paint, because cells keep the attributes in force when they are drawn. In the
    // order given, the three values go to labels and background, to field boxes, and to border and
    // title; set_attribute's 0x4E is for the cursor field's box alone, not for its brackets or
    // mark.
    set_attributes(d, 0x07, 0x70, 0x1F);
    set_attribute(d, 0x4E);
    goto_field(d, 3);
    paint(d);
    // The dialog is 9 rows by 40 columns, so row 9 and column 40 are the first positions outside
    // and give -1.
    const struct {
        const char *what;
        int row, column, attribute;
    } cases[] = {
        {"border corner", 0, 0, 0x1F},    {"title", 0, 18, 0x1F},
        {"left edge", 4, 0, 0x1F},        {"bottom edge", 8, 10, 0x1F},
        {"label", 1, 2, 0x07},            {"background", 7, 10, 0x07},
        {"cursor field box", 4, 4, 0x4E}, {"cursor field bracket", 4, 3, 0x07},
        {"cursor mark", 4, 2, 0x07},      {"other field box", 6, 4, 0x70},
        {"text field prompt", 2, 3, 0x07}, {"text field box", 2, 8, 0x70},
        {"outside", 9, 0, -1},            {"outside", 0, 40, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(screenkit_attribute(d, c.row, c.column), c.attribute) << c.what << " " << c.row << "," << c.column;
    // There is no paint or redraw after this call: goto_field itself draws both the field it
    // leaves and the one it enters.
    goto_field(d, 0);
    EXPECT_EQ(screenkit_attribute(d, 4, 4), 0x70) << "the old cursor field keeps the current attribute";
    EXPECT_EQ(screenkit_attribute(d, 6, 4), 0x4E) << "the new cursor field lacks the current attribute";
    close_dialog(d);
}

TEST_F(render, the_cursor_mark_follows_the_cursor) {
    symbols s;
    sk_dialog *d = load(s, file("small.scr"), "form");
    ASSERT_NE(d, nullptr) << screenkit_last_error();
    paint(d);
    EXPECT_EQ(row(screen(d), 6), "| >[OK]             [Quit]             |");
    next_field(d);
    EXPECT_EQ(row(screen(d), 6), "|  [OK]             [Quit]             |");
    EXPECT_EQ(row(screen(d), 2), "| >Name _____                          |");
    close_dialog(d);
}

// A field drawn before the first paint is in the grid; paint keeps it.
TEST_F(render, redraw_field_draws_into_the_grid_before_and_after_paint) {
    symbols s;
    sk_dialog *d = load(s, file("small.scr"), "form");
    ASSERT_NE(d, nullptr) << screenkit_last_error();
    set_field_text(d, "\xFB", 3);
    // Only this field is drawn, so row 4 starts with three blanks where the border will be and
    // ends after the prompt, as the capture leaves out trailing blanks. The cursor is on field 0,
    // hence no mark here.
    redraw_field(d, 3);
    EXPECT_EQ(row(screen(d), 4), "   [\xE2\x88\x9A] three");
    EXPECT_EQ(row(screen(d), 0), "") << "the border came before paint";
    paint(d);
    EXPECT_EQ(row(screen(d), 4), "|  [\xE2\x88\x9A] three        [ ] five           |");
    set_field_text(d, "", 3);
    EXPECT_EQ(row(screen(d), 4), "|  [\xE2\x88\x9A] three        [ ] five           |")
        << "a new text shows before its field is redrawn";
    redraw_field(d, 3);
    EXPECT_EQ(row(screen(d), 4), "|  [ ] three        [ ] five           |");
    close_dialog(d);
}

TEST_F(render, capture_needs_room_for_the_text_and_its_end) {
    symbols s;
    sk_dialog *d = load(s, file("small.scr"), "second");
    ASSERT_NE(d, nullptr) << screenkit_last_error();
    paint(d);
    const std::string want = "+------------------+\n|                  |\n|>[OK]             |\n|                  |\n"
                             "+------------------+";
    // The wanted text is five rows of 20 characters and four newlines, 104 in all, so 105 bytes
    // are needed. The call returns 104, without the terminator, and a buffer of 104 is refused
    // with -1. Filling with 'z' makes sure that a terminator found in the buffer was written by
    // the capture.
    std::vector<char> out(want.size() + 1, 'z');
    EXPECT_EQ(screenkit_capture(d, out.data(), static_cast<int>(out.size())), static_cast<int>(want.size()));
    EXPECT_EQ(std::string(out.data()), want);
    EXPECT_EQ(screenkit_capture(d, out.data(), static_cast<int>(want.size())), -1);
    EXPECT_EQ(screenkit_capture(nullptr, out.data(), static_cast<int>(out.size())), -1);
    close_dialog(d);
}

TEST_F(render, the_last_screen_is_the_grid_as_the_run_ended) {
    EXPECT_STREQ(screenkit_last_screen(), "");
    symbols s;
    sk_dialog *d = load(s, file("small.scr"), "form");
    ASSERT_NE(d, nullptr) << screenkit_last_error();
    paint(d);
    const int keys[] = {SK_KEY_TAB, 0x2D78, SK_KEY_ESCAPE};
    screenkit_set_keys(keys, 3);
    EXPECT_EQ(run_dialog(d), 0);
    // Taken straight after the run as the reference. The later edit, redraw and close must not
    // show in screenkit_last_screen, which therefore has to hold its own copy of the grid rather
    // than read the dialog.
    std::string at_end = screen(d);
    EXPECT_NE(at_end.find("Name x____"), std::string::npos) << at_end;
    set_field_text(d, "changed", 1);
    redraw_field(d, 1);
    close_dialog(d);
    EXPECT_EQ(screenkit_last_screen(), at_end);
    screenkit_reset();
    EXPECT_STREQ(screenkit_last_screen(), "");
}

TEST_F(render, key_names_give_pc_key_codes) {
    // A code is the scan code times 256 plus the character, so "a" and "A" share 0x1E and differ
    // in the low byte, 0x61 against 0x41. Names are case sensitive, a hexadecimal number is taken
    // as it stands, and malformed input gives -1: no digits, five digits, a negative row or
    // trailing text.
    const struct {
        const char *name;
        int code;
    } cases[] = {
        {"enter", 0x1C0D},     {"esc", 0x011B},     {"tab", 0x0F09},       {"shift-tab", 0x0F00},
        {"home", 0x4700},      {"end", 0x4F00},     {"up", 0x4800},        {"down", 0x5000},
        {"left", 0x4B00},      {"right", 0x4D00},   {"backspace", 0x0E08}, {"delete", 0x5300},
        {"select", 0x4606},    {"space", 0x3920},   {" ", 0x3920},         {"x", 0x2D78},
        {"a", 0x1E61},         {"A", 0x1E41},       {"q", 0x1071},         {"m", 0x326D},
        {"1", 0x0231},         {"0", 0x0B30},       {"!", 0x0221},         {"=", 0x0D3D},
        {"[", 0x1A5B},         {";", 0x273B},       {"'", 0x2827},         {"`", 0x2960},
        {"\\", 0x2B5C},        {",", 0x332C},       {"/", 0x352F},         {"?", 0x353F},
        {"~", 0x297E},         {"0x1c0d", 0x1C0D},  {"0x4606", 0x4606},    {"0xFB", 0x00FB},
        {"click:3,5", SK_CLICK(3, 5)}, {"click:0,0", SK_CLICK(0, 0)},
        {"Enter", -1},         {"", -1},            {"0x", -1},            {"0x12345", -1},
        {"0xg", -1},           {"click:3", -1},     {"click:-1,2", -1},    {"click:1,2x", -1},
        {"\t", -1},            {"\x7F", -1},        {"\xFB", -1},          {"f1", -1},
    };
    for (const auto &c : cases) EXPECT_EQ(screenkit_key_code(c.name), c.code) << "\"" << c.name << "\"";
    EXPECT_EQ(screenkit_key_code(nullptr), -1);
    EXPECT_EQ(SK_CLICK_ROW(SK_CLICK(11, 37)), 11);
    EXPECT_EQ(SK_CLICK_COLUMN(SK_CLICK(11, 37)), 37);
    // The highest 16-bit key code must not pass for a click.
    EXPECT_FALSE(SK_IS_CLICK(0xFFFF));
}

TEST_F(render, key_char_is_the_low_byte) {
    // The byte comes back unsigned, 0xFB as 251 and not -5, and keys without a character give 0.
    const struct {
        int key, c;
    } cases[] = {{0x3920, 0x20}, {0x1C0D, 0x0D}, {0x4B00, 0}, {0x00FB, 0xFB}, {0x12345678, 0x78}};
    for (const auto &c : cases) EXPECT_EQ(key_char(c.key), c.c) << hex(c.key);
}

// The plug-ins' tests read these lines, so their form is fixed.
TEST_F(render, each_operation_leaves_one_trace_line) {
    symbols s;
    std::string path = file("small.scr");
    screenkit_set_trace(record_trace);
    sk_file *f = open_screen_file(path.c_str(), s.list);
    sk_dialog *d = load_dialog(f, "form", 1);
    ASSERT_NE(d, nullptr) << screenkit_last_error();
    // Attributes are traced in decimal, so 0x70 would read 112, while key_char's argument is in
    // hexadecimal. In field text a backslash is doubled and bytes such as 0xFB and the newline
    // become \x codes, but quotes stay as they are. A null text leaves the line ending in a blank.
    const struct {
        void (*call)(sk_dialog *);
        const char *line;
    } cases[] = {
        {[](sk_dialog *x) { set_attributes(x, 7, 112, 31); }, "set_attributes 7 112 31"},
        {[](sk_dialog *x) { set_attribute(x, 15); }, "set_attribute 15"},
        {[](sk_dialog *x) { set_option(x, 1); }, "set_option 1"},
        {[](sk_dialog *x) { set_pointer_handler(x, routine(pointer_routine)); }, "set_pointer_handler pointer_routine"},
        {[](sk_dialog *x) { set_pointer_handler(x, routine(border_routine)); }, "set_pointer_handler other"},
        {[](sk_dialog *x) { set_pointer_handler(x, nullptr); }, "set_pointer_handler null"},
        {[](sk_dialog *x) { set_key_handler(x, recording_handler); }, "set_key_handler"},
        {[](sk_dialog *x) { goto_field(x, 3); }, "goto_field 3"},
        {[](sk_dialog *x) { paint(x); }, "paint"},
        {[](sk_dialog *x) { current_field(x); }, "current_field"},
        {[](sk_dialog *x) { get_field_text(x, 4); }, "get_field_text 4"},
        {[](sk_dialog *x) { set_field_text(x, "\xFB", 4); }, "set_field_text 4 \\xFB"},
        {[](sk_dialog *x) { set_field_text(x, "a\\b \"c\"\n", 4); }, "set_field_text 4 a\\\\b \"c\"\\x0A"},
        {[](sk_dialog *x) { set_field_text(x, nullptr, 4); }, "set_field_text 4 "},
        {[](sk_dialog *x) { redraw_field(x, 4); }, "redraw_field 4"},
        {[](sk_dialog *x) { field_up(x); }, "field_up"},
        {[](sk_dialog *x) { field_down(x); }, "field_down"},
        {[](sk_dialog *x) { next_field(x); }, "next_field"},
        {[](sk_dialog *x) { prev_field(x); }, "prev_field"},
        {[](sk_dialog *) { key_char(0x3920); }, "key_char 0x3920"},
    };
    for (const auto &c : cases) {
        // Cleared before each call, so that comparing with a one-element vector also catches a
        // second line.
        trace_lines().clear();
        c.call(d);
        EXPECT_EQ(trace_lines(), std::vector<std::string>{c.line}) << c.line;
    }

    // A run: its own calls only, not the toolkit's moves on the keys.
    goto_field(d, 0);
    trace_lines().clear();
    set_key_handler(d, recording_handler);
    const int keys[] = {SK_KEY_TAB, SK_KEY_DOWN, SK_KEY_ENTER};
    screenkit_set_keys(keys, 3);
    run_dialog(d);
    EXPECT_EQ(trace_lines(), (std::vector<std::string>{"set_key_handler", "run_dialog", "run_dialog -> 0"}));

    trace_lines().clear();
    close_screen_file(f);
    close_dialog(d);
    EXPECT_EQ(trace_lines(), (std::vector<std::string>{"close_screen_file", "close_dialog"}));
    trace_lines().clear();
    // The calls are traced even when they are given a null file and there is nothing to load or
    // close.
    EXPECT_EQ(load_dialog(nullptr, "popup", 1), nullptr);
    close_screen_file(nullptr);
    EXPECT_EQ(trace_lines(), (std::vector<std::string>{"load_dialog popup 1", "close_screen_file"}));
}

}  // namespace
