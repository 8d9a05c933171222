// Running a dialog: who sees a key first, what a declined key does, how a
// run ends, and the refusal of records that are not the toolkit's.
#include <string.h>

#include "toolkit_fixture.h"

using namespace fixture;

// Scripted keys and clicks drive one dialog from small.scr, and the tests check the run's result,
// the cursor, the field text, the screen and what the callbacks saw. A second set of tests opens
// the same file with a spoiled symbol list and compares the whole refusal message. Callbacks are
// plain functions, so they leave their findings in file-level variables or in the shared handler()
// state, which each table loop using them sets afresh. Most tables reuse one dialog across their
// rows, so a row must put the cursor and whatever else it depends on in place before it calls
// run().
sk_routine thunk_of_gmenu_key_routine();  // thunk.cpp

namespace {

// The low byte is the character a text field receives: 0x61, 0x62, 0x63 and 0x78 are a, b, c and
// x. A handler compares the full 16-bit value.
const int KEY_A = 0x1E61, KEY_B = 0x3062, KEY_C = 0x2E63, KEY_X = 0x2D78;

// small.scr's dialog "form", its file already closed.
sk_dialog *form(const symbols &s) {
    // The file is closed before the dialog is returned, so every test using this helper also
    // relies on a dialog outliving the file it was loaded from.
    sk_file *f = open_screen_file(file("small.scr").c_str(), s.list);
    sk_dialog *d = load_dialog(f, "form", 1);
    close_screen_file(f);
    return d;
}

int run(sk_dialog *d, const std::vector<int> &keys) {
    // The script is handed over as a pointer and a count; the caller's vector stays alive until
    // run_dialog returns. A script that runs out ends the run as Escape would, with result 0, so
    // no test can hang waiting for input.
    screenkit_set_keys(keys.data(), static_cast<int>(keys.size()));
    return run_dialog(d);
}

class keys : public toolkit {
protected:
    // The base SetUp has to come first: it resets the toolkit and notes the number of live
    // dialogs. Were d opened earlier, it would be counted in dialogs_before and the comparison in
    // TearDown would fail.
    void SetUp() override {
        toolkit::SetUp();
        d = form(s);
        ASSERT_NE(d, nullptr) << screenkit_last_error();
        set_key_handler(d, recording_handler);
        paint(d);
    }
    // The dialog is closed before the base class compares the live count. GoogleTest calls
    // TearDown even after a fatal failure in SetUp, and one test clears d itself, so close_dialog
    // has to accept null here.
    void TearDown() override {
        close_dialog(d);
        toolkit::TearDown();
    }
    // GoogleTest builds a new fixture object for each test, so each one gets its own copy of the
    // list. The copying happens in the constructor, which works because the global environment has
    // fetched the plug-in's list by then.
    symbols s;
    sk_dialog *d = nullptr;
};

// First goes by field number, not by place on the screen: field 0 is on row 6, while field 1 is on
// row 2.
TEST_F(keys, a_dialog_opens_on_its_first_selectable_field) { EXPECT_EQ(current_field(d), 0); }

// Keys placed after the one that should end a run show that it really stopped: with Enter then
// Escape on field 0, the result is 1 and the handler saw one key. The longest walk starts in text
// field 1: Enter moves to 3, Down to 0, and the last Enter accepts there.
TEST_F(keys, handler_first_then_the_toolkit_decides_how_the_run_ends) {
    const int S = SK_KEY_SELECT, ENTER = SK_KEY_ENTER, ESC = SK_KEY_ESCAPE;
    const struct {
        const char *what;
        int start;
        // Keys for which recording_handler returns 1, which keeps the toolkit from acting on them.
        std::vector<int> consume;
        std::vector<int> keys;
        // 1 means accepted, 0 means cancelled or out of keys, and an exit item gives its own
        // value, 7 for field 4.
        int result;
        int field;              // the cursor afterwards
        // Must not exceed the length of keys, because the loop below indexes keys up to this count
        // without a check. The Escape implied by an exhausted script is not counted, since the
        // handler never sees it.
        size_t read;            // keys the run read, all seen by the handler
    } cases[] = {
        {"Enter on field 0 accepts", 0, {}, {ENTER, ESC}, 1, 0, 1},
        {"select on field 0 accepts", 0, {}, {S}, 1, 0, 1},
        {"Escape cancels", 0, {}, {ESC, ENTER}, 0, 0, 1},
        {"Escape cancels in a text field", 1, {}, {ESC, ENTER}, 0, 1, 1},
        {"an exit item ends with its value", 4, {}, {ENTER}, 7, 4, 1},
        {"select on an exit item too", 4, {}, {S}, 7, 4, 1},
        {"the script running out ends as Escape", 0, {}, {SK_KEY_TAB}, 0, 1, 1},
        {"an empty script ends at once", 0, {}, {}, 0, 0, 0},
        {"Enter on a plain menu item does nothing", 3, {}, {ENTER, S}, 0, 3, 2},
        {"Enter in a text field moves on", 1, {}, {ENTER}, 0, 3, 1},
        {"Enter in a text field, then on the next field", 1, {}, {ENTER, SK_KEY_DOWN, ENTER}, 1, 0, 3},
        {"a consumed Escape does not cancel", 0, {ESC}, {ESC, ENTER}, 1, 0, 2},
        {"a consumed Enter does not accept", 0, {ENTER}, {ENTER}, 0, 0, 1},
        {"a consumed Tab does not move", 0, {SK_KEY_TAB}, {SK_KEY_TAB}, 0, 0, 1},
        {"Right and Left walk the menu items", 3, {}, {SK_KEY_RIGHT, SK_KEY_RIGHT, SK_KEY_LEFT}, 0, 4, 3},
        {"Left from the first field wraps", 0, {}, {SK_KEY_LEFT, ENTER}, 0, 5, 2},
        {"Left and Right do nothing in a text field", 1, {}, {SK_KEY_LEFT, SK_KEY_RIGHT}, 0, 1, 2},
        {"bits above the low 16 are not the handler's", 0, {ENTER}, {0x50000 | ENTER}, 0, 0, 1},
    };
    for (const auto &c : cases) {
        goto_field(d, c.start);
        handler() = handler_state();
        handler().consume = c.consume;
        std::vector<int> expected_seen;
        // The handler is given only the low 16 bits, so 0x50000 | ENTER is expected to arrive as
        // plain ENTER and to match the consume list.
        for (size_t i = 0; i < c.read; i++) expected_seen.push_back(c.keys[i] & 0xFFFF);
        EXPECT_EQ(run(d, c.keys), c.result) << c.what << " " << keys_text(c.keys);
        EXPECT_EQ(current_field(d), c.field) << c.what;
        EXPECT_EQ(handler().seen, expected_seen) << c.what << ": handler saw " << keys_text(handler().seen);
    }
}

// A key handler that runs a dialog, its own or another one, on KEY_A.
sk_dialog *inner_dialog = nullptr;
int inner_result = 0;
std::string inner_reason;
// Starts the inner run in the middle of the outer one. A null inner_dialog stands for the dialog
// that received the key. KEY_A is consumed and every other key declined, whatever the consume list
// says, because the result of recording_handler is ignored.
unsigned char nesting_handler(sk_dialog *d, int key) {
    recording_handler(d, key);
    if (key != KEY_A) return 0;
    inner_result = run_dialog(inner_dialog ? inner_dialog : d);
    // Copied straight after the refused call, before the outer run goes on and makes further
    // toolkit calls.
    inner_reason = screenkit_last_error();
    return 1;
}

// A run started from a key handler is refused at once, and the run going
// on keeps its script and its cursor: the keys after it are still its own,
// as Escape or Enter on the outer dialog shows.
TEST_F(keys, a_run_within_a_run_is_refused_and_the_outer_one_goes_on) {
    sk_file *f = open_screen_file(file("small.scr").c_str(), s.list);
    sk_dialog *second = load_dialog(f, "second", 1);
    close_screen_file(f);
    ASSERT_NE(second, nullptr) << screenkit_last_error();
    // KEY_A comes first in each script, so the keys behind it would be missing from seen if the
    // inner run had taken them. In the last row Tab moves from 0 to text field 1, Enter moves on
    // to 3, and the script ends there with result 0.
    const struct {
        const char *what;
        sk_dialog *inner;
        std::vector<int> keys;
        int result;
        std::vector<int> seen;  // by the outer dialog's handler
    } cases[] = {
        {"another dialog, then Enter on OK", second, {KEY_A, SK_KEY_ENTER}, 1, {KEY_A, SK_KEY_ENTER}},
        {"another dialog, then Escape", second, {KEY_A, SK_KEY_ESCAPE, SK_KEY_ENTER}, 0, {KEY_A, SK_KEY_ESCAPE}},
        {"its own dialog, then Enter on OK", nullptr, {KEY_A, SK_KEY_ENTER}, 1, {KEY_A, SK_KEY_ENTER}},
        {"another dialog, then Tab and Enter in the text field", second, {KEY_A, SK_KEY_TAB, SK_KEY_ENTER}, 0,
         {KEY_A, SK_KEY_TAB, SK_KEY_ENTER}},
    };
    for (const auto &c : cases) {
        goto_field(d, 0);
        handler() = handler_state();
        inner_dialog = c.inner;
        // Set to a value other than the expected -1, and the reason emptied, so that a row cannot
        // pass on what the previous one left.
        inner_result = 0;
        inner_reason.clear();
        set_key_handler(d, nesting_handler);
        EXPECT_EQ(run(d, c.keys), c.result) << c.what;
        EXPECT_EQ(handler().seen, c.seen) << c.what << ": the outer run read " << keys_text(handler().seen);
        EXPECT_EQ(inner_result, -1) << c.what;
        EXPECT_NE(inner_reason.find("runs do not nest"), std::string::npos) << c.what << ": " << inner_reason;
    }
    // Cleared before second is closed, so that the global never points at a freed dialog.
    inner_dialog = nullptr;
    close_dialog(second);
}

// The field is five cells wide, with unused cells drawn as underscores. The width limits typing,
// not text set by the program: "1234567" stays whole, shows as 12345 and takes no further key, and
// Backspace cuts it to "123456" with the row unchanged. Of the keys 1 to 6 typed into an empty
// field, the sixth is dropped. Low bytes 0x0A, 0x1F and 0x7F add nothing, while 0x80 and up are
// stored as single bytes and drawn as UTF-8, so 0xFB takes three bytes in the screen text.
TEST_F(keys, a_text_field_takes_printable_keys_up_to_its_width) {
    const int BS = SK_KEY_BACKSPACE;
    const struct {
        const char *text;  // before
        std::vector<int> keys;
        const char *after;
        const char *shown;  // the row as drawn
    } cases[] = {
        {"", {KEY_A, KEY_B, KEY_C}, "abc", "Name abc__"},
        {"", {KEY_A, KEY_B, BS, KEY_C}, "ac", "Name ac___"},
        {"", {0x0231, 0x0332, 0x0433, 0x0534, 0x0635, 0x0736}, "12345", "Name 12345"},
        {"", {0x3920, 0x0221, 0x297E}, " !~", "Name  !~__"},
        {"", {0x00FB, 0x0080, 0x00FF}, "\xFB\x80\xFF", "Name \xE2\x88\x9A\xC3\x87\xC2\xA0__"},
        {"", {BS, BS}, "", "Name _____"},
        {"1234567", {KEY_X}, "1234567", "Name 12345"},
        {"1234567", {BS}, "123456", "Name 12345"},
        {"ab", {SK_KEY_SELECT, SK_KEY_DELETE, 0x0E7F, 0x1C0A, 0x011F}, "ab", "Name ab___"},
        {"", {KEY_A, SK_KEY_TAB, KEY_B}, "a", "Name a____"},
    };
    for (const auto &c : cases) {
        set_field_text(d, c.text, 1);
        // Puts the starting text on the screen explicitly, since the row is also checked for
        // scripts that change nothing, such as the one starting from "ab".
        redraw_field(d, 1);
        goto_field(d, 1);
        // No script here holds Enter or Escape, so each run must end by running out of keys. A
        // select key that accepted the dialog from within the text field would show up as a result
        // other than 0.
        EXPECT_EQ(run(d, c.keys), 0) << keys_text(c.keys);
        EXPECT_STREQ(get_field_text(d, 1), c.after) << "\"" << c.text << "\" + " << keys_text(c.keys);
        std::string grid = screenkit_last_screen();
        EXPECT_NE(grid.find(c.shown), std::string::npos)
            << "\"" << c.text << "\" + " << keys_text(c.keys) << " shows:\n" << grid;
    }
}

// next_field and prev_field go by number and wrap, as 5 to 0 shows. field_up and field_down go by
// row, stop at the top and bottom, and keep to the column where they can: 4 goes up to 5, but 5
// goes up to 1, the only field on row 2. Row 3 is passed over because field 2 is not selectable.
TEST_F(keys, the_cursor_moves_skip_fields_that_are_not_selectable) {
    // small.scr: 1 on row 2; 2 (not selectable) on row 3; 3 and 5 on row 4;
    // 0 and 4 on row 6; columns 3 and 20.
    const struct {
        const char *what;
        void (*move)(sk_dialog *);
        int from, to;
    } cases[] = {
        {"next_field", next_field, 0, 1},  {"next_field", next_field, 1, 3},
        {"next_field", next_field, 4, 5},  {"next_field", next_field, 5, 0},
        {"next_field", next_field, 2, 3},  {"prev_field", prev_field, 0, 5},
        {"prev_field", prev_field, 3, 1},  {"prev_field", prev_field, 1, 0},
        {"field_up", field_up, 1, 1},      {"field_up", field_up, 3, 1},
        {"field_up", field_up, 5, 1},      {"field_up", field_up, 4, 5},
        {"field_up", field_up, 0, 3},      {"field_up", field_up, 2, 1},
        {"field_down", field_down, 1, 3},  {"field_down", field_down, 5, 4},
        {"field_down", field_down, 3, 0},  {"field_down", field_down, 0, 0},
        {"field_down", field_down, 4, 4},
    };
    for (const auto &c : cases) {
        goto_field(d, c.from);
        // Confirms the starting point, which matters most for field 2: goto_field does place the
        // cursor on a field that is not selectable, and the moves must find their way out of it.
        ASSERT_EQ(current_field(d), c.from);
        c.move(d);
        EXPECT_EQ(current_field(d), c.to) << c.what << " from " << c.from;
    }
    goto_field(d, 3);
    goto_field(d, 42);
    EXPECT_EQ(current_field(d), 3) << "goto_field to a missing field moved the cursor";
}

// The handler's consume list is empty after SetUp, so each key falls through to the toolkit. Home
// and End go to the first and last field of the dialog, not of the row: from 3 on row 4, End
// reaches 5, and from 1 on row 2 it reaches 5 as well. Page Up and a letter outside a text field
// leave the cursor alone.
TEST_F(keys, declined_navigation_keys_move_the_cursor) {
    const struct {
        int from, key, to;
    } cases[] = {
        {0, SK_KEY_TAB, 1},   {1, SK_KEY_TAB, 3},    {1, SK_KEY_SHIFT_TAB, 0}, {0, SK_KEY_SHIFT_TAB, 5},
        {3, SK_KEY_UP, 1},    {1, SK_KEY_DOWN, 3},   {5, SK_KEY_DOWN, 4},      {4, SK_KEY_HOME, 0},
        {3, SK_KEY_END, 5},   {1, SK_KEY_END, 5},    {3, SK_KEY_PAGE_UP, 3},   {0, KEY_X, 0},
    };
    for (const auto &c : cases) {
        goto_field(d, c.from);
        // The result does not matter here: one key is handled, the script runs out, and the cursor
        // stays where that key put it.
        run(d, {c.key});
        EXPECT_EQ(current_field(d), c.to) << hex(c.key) << " from " << c.from;
    }
}

// A click that hits a selectable field moves the cursor there and then reaches the handler as
// SK_KEY_SELECT, not as the click itself. Any other click moves nothing and never reaches the
// handler. Consuming the select stops the accept but not the move, so the last row ends on field 0
// with result 0.
TEST_F(keys, a_click_moves_to_the_field_and_selects_it) {
    const int OK = SK_CLICK(6, 4), QUIT = SK_CLICK(6, 23), THREE = SK_CLICK(4, 9);
    const struct {
        const char *what;
        int options;
        sk_routine pointer;
        std::vector<int> consume;
        int click;
        int result, field;
        std::vector<int> seen;
    } cases[] = {
        {"click on the exit item", 1, routine(pointer_routine), {}, QUIT, 7, 4, {SK_KEY_SELECT}},
        {"click on field 0", 1, routine(pointer_routine), {}, OK, 1, 0, {SK_KEY_SELECT}},
        {"click on a prompt", 1, routine(pointer_routine), {}, THREE, 0, 3, {SK_KEY_SELECT}},
        {"click on a field not selectable", 1, routine(pointer_routine), {}, SK_CLICK(3, 4), 0, 5, {}},
        {"click on no field", 1, routine(pointer_routine), {}, SK_CLICK(1, 30), 0, 5, {}},
        {"click on the border", 1, routine(pointer_routine), {}, SK_CLICK(0, 4), 0, 5, {}},
        {"pointer option off", 0, routine(pointer_routine), {}, OK, 0, 5, {}},
        {"no pointer routine", 1, nullptr, {}, OK, 0, 5, {}},
        {"handler consumes the select", 1, routine(pointer_routine), {SK_KEY_SELECT}, OK, 0, 0, {SK_KEY_SELECT}},
    };
    for (const auto &c : cases) {
        // No row clicks on field 5, so finding the cursor still there means that the click was
        // ignored.
        goto_field(d, 5);
        // Option 1 switches the pointer on, but a click takes effect only if a pointer routine is
        // set too. Both are set for each row, because the dialog keeps them from one row to the
        // next.
        set_option(d, c.options);
        set_pointer_handler(d, c.pointer);
        handler() = handler_state();
        handler().consume = c.consume;
        EXPECT_EQ(run(d, {c.click}), c.result) << c.what;
        EXPECT_EQ(current_field(d), c.field) << c.what;
        EXPECT_EQ(handler().seen, c.seen) << c.what << ": handler saw " << keys_text(handler().seen);
    }
}

struct observation {
    sk_dialog *dialog;
    int key;
    // Held as a string of its own, so that typing which follows cannot alter what was recorded.
    std::string text;  // of field 1 at the time
};
std::vector<observation> observed;

void observe(sk_dialog *dialog, int key) { observed.push_back({dialog, key, get_field_text(dialog, 1)}); }

// Tab moves to field 1, KEY_A types into it, and the click on field 0 accepts with result 1, so
// the Escape is never read and three inputs are observed. The input that ends the run is reported
// too. The observer gets the click as scripted, whereas a key handler gets SK_KEY_SELECT.
TEST_F(keys, the_observer_sees_each_input_after_it_is_handled) {
    observed.clear();
    screenkit_set_key_observer(observe);
    set_option(d, 1);
    set_pointer_handler(d, routine(pointer_routine));
    const std::vector<int> script = {SK_KEY_TAB, KEY_A, SK_CLICK(6, 4), SK_KEY_ESCAPE};
    EXPECT_EQ(run(d, script), 1);
    // Fatal on purpose: the checks below index observed and script by position and need exactly
    // these three entries.
    ASSERT_EQ(observed.size(), 3u);
    for (size_t i = 0; i < observed.size(); i++) {
        EXPECT_EQ(observed[i].dialog, d);
        EXPECT_EQ(observed[i].key, script[i]) << "input " << i;
    }
    EXPECT_EQ(observed[0].text, "");
    EXPECT_EQ(observed[1].text, "a") << "the observer ran before the key was handled";
}

// Closes the dialog while its own run is still on the stack. It returns 1 for every key, so the
// toolkit is not asked to act on one for a dialog that has just been closed.
unsigned char closing_handler(sk_dialog *dialog, int key) {
    if (key == KEY_X) close_dialog(dialog);
    return 1;
}

TEST_F(keys, a_dialog_closed_by_its_handler_ends_the_run) {
    set_key_handler(d, closing_handler);
    EXPECT_EQ(run(d, {KEY_A, KEY_X, SK_KEY_ENTER}), 0);
    // The count was taken before SetUp opened d, so equality means that the dialog is really gone,
    // not merely marked as closed.
    EXPECT_EQ(screenkit_live_dialogs(), dialogs_before);
    // TearDown passes d to close_dialog, so a pointer left here would be closed a second time.
    d = nullptr;  // freed by the run
}

// Derives from toolkit rather than keys, because these tests spoil the list before opening the
// file and need no dialog.
class records : public toolkit {};

TEST_F(records, the_toolkit_refuses_records_that_are_not_its_own) {
    // A routine with a suitable signature that is not one of the toolkit's. It is passed to spoil
    // as an argument because those lambdas must convert to plain function pointers and so cannot
    // capture it.
    int (*fake)(sk_dialog *, int, int) = [](sk_dialog *, int, int) { return -1; };
    const std::string path = file("small.scr");
    // The indexes follow the order of the plug-in's list: 0 opens section $0, 2 is
    // my_string_funcs, 4 opens section $10, 5 is sedwin_Class and 7 is bd_prompt. If that order
    // changes, these rows must change with it. Changing s.menu or s.text is enough to spoil a
    // record, since the copied list points at those members.
    const struct {
        const char *what;
        void (*spoil)(symbols &, int (*)(sk_dialog *, int, int));
        // The message after the file path, beginning with the line of small.scr that is blamed.
        // The comparison is exact, so a change of wording in the toolkit or a line moved in
        // small.scr fails here.
        const char *reason;
    } cases[] = {
        {"menu key routine foreign",
         [](symbols &s, int (*f)(sk_dialog *, int, int)) { s.menu.key = routine(f); },
         ":15: field behaviour \"my_gmenu_funcs\" is not a record of this toolkit"},
        {"menu record with a text key routine",
         [](symbols &s, int (*)(sk_dialog *, int, int)) { s.menu.key = routine(string_key_routine); },
         ":15: field behaviour \"my_gmenu_funcs\": a text field record needs no select routine, "
         "string_draw_routine and flags 0xFFF1"},
        {"menu record without select",
         [](symbols &s, int (*)(sk_dialog *, int, int)) { s.menu.select = nullptr; },
         ":15: field behaviour \"my_gmenu_funcs\": a menu item record needs gmenu_select_routine, "
         "gmenu_draw_routine and flags 0"},
        {"menu record with text flags",
         [](symbols &s, int (*)(sk_dialog *, int, int)) { s.menu.flags = 0xFFF1; },
         ":15: field behaviour \"my_gmenu_funcs\": a menu item record needs gmenu_select_routine, "
         "gmenu_draw_routine and flags 0"},
        {"text record with the menu draw routine",
         [](symbols &s, int (*)(sk_dialog *, int, int)) { s.text.draw = routine(gmenu_draw_routine); },
         ":14: field behaviour \"my_string_funcs\": a text field record needs no select routine, "
         "string_draw_routine and flags 0xFFF1"},
        {"text record with flags 0",
         [](symbols &s, int (*)(sk_dialog *, int, int)) { s.text.flags = 0; },
         ":14: field behaviour \"my_string_funcs\": a text field record needs no select routine, "
         "string_draw_routine and flags 0xFFF1"},
        {"no record at all",
         [](symbols &s, int (*)(sk_dialog *, int, int)) { s.list[2].data = nullptr; },
         ":14: field behaviour \"my_string_funcs\" is not a record of this toolkit"},
        {"foreign window class",
         [](symbols &s, int (*f)(sk_dialog *, int, int)) { s.list[5].routine = routine(f); },
         ":11: window class \"sedwin_Class\" is not this toolkit's window_class_routine"},
        {"border routine as window class",
         [](symbols &s, int (*)(sk_dialog *, int, int)) { s.list[5].routine = routine(border_routine); },
         ":11: window class \"sedwin_Class\" is not this toolkit's window_class_routine"},
        {"window class routine as border",
         [](symbols &s, int (*)(sk_dialog *, int, int)) { s.list[7].routine = routine(window_class_routine); },
         ":12: border \"bd_prompt\" is not this toolkit's border_routine"},
        {"window classes in an unused section",
         [](symbols &s, int (*)(sk_dialog *, int, int)) { s.list[4].name = "$7"; },
         ":11: symbol \"sedwin_Class\" is an entry of section $7, which holds nothing used, not a window "
         "class ($10)"},
        {"records before any section",
         [](symbols &s, int (*)(sk_dialog *, int, int)) { s.list[0].name = "my_first"; },
         ":14: symbol \"my_string_funcs\" is an entry outside any section, not a field behaviour ($0)"},
        {"the list ends early",
         [](symbols &s, int (*)(sk_dialog *, int, int)) { s.list[3] = sk_symbol{nullptr, nullptr, nullptr}; },
         ":11: unknown symbol \"sedwin_Class\" (not in the symbol list)"},
    };
    for (const auto &c : cases) {
        // Made anew for each row, so that the damage done by one does not carry over into the
        // next.
        symbols s;
        c.spoil(s, fake);
        sk_file *f = open_screen_file(path.c_str(), s.list);
        EXPECT_EQ(f, nullptr) << c.what;
        EXPECT_EQ(screenkit_last_error(), path + c.reason) << c.what;
        // Matters when a row fails because the file did open: closing it keeps the open-file check
        // in TearDown from reporting a second failure.
        close_screen_file(f);
    }
    EXPECT_EQ(open_screen_file(path.c_str(), nullptr), nullptr);
    EXPECT_EQ(screenkit_last_error(), path + ":11: unknown symbol \"sedwin_Class\" (not in the symbol list)");
}

// A plug-in that takes a routine's address without dllimport gets its
// import thunk on Windows, which the toolkit must not take for its own.
TEST_F(records, an_import_thunk_is_not_the_routine) {
    symbols s;
    s.menu.key = thunk_of_gmenu_key_routine();
#if defined(_WIN32)
    ASSERT_NE(s.menu.key, routine(gmenu_key_routine)) << "no thunk: the test proves nothing";
#endif
    sk_file *f = open_screen_file(file("small.scr").c_str(), s.list);
    // The expectation follows the addresses rather than the platform: if both are equal, the
    // record is genuine and the file must open; if they differ, it must be refused like any
    // foreign key routine.
    if (s.menu.key == routine(gmenu_key_routine)) {
        EXPECT_NE(f, nullptr) << screenkit_last_error();
    } else {
        EXPECT_EQ(f, nullptr);
        EXPECT_EQ(screenkit_last_error(),
                  file("small.scr") + ":15: field behaviour \"my_gmenu_funcs\" is not a record of this toolkit");
    }
    close_screen_file(f);
}

}  // namespace
