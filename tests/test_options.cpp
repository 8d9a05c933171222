// FRAMING_'s and RAWLINE_'s option dialogs end to end: parameter string and
// keys in; result, new parameter string and the marks on screen out.
#include <gtest/gtest.h>

#include "fixture.h"

using fixture::call;
using fixture::keys;
using fixture::perform;
using fixture::run;

namespace {

// Drives both option dialogs from tables in which each row is one complete run: a parameter string
// and keys go in, and the result, the string afterwards, the marks and the cursor are compared.
// check turns a row into a fixture call, performs it and inspects what was recorded after the
// keys. Rows that end without an accept expect result 1 and an unchanged string, even when the
// marks have moved. The last test generates its key sequences and derives the expected answer from
// the final marks.
struct option_case {
    const char *note;
    const char *params;
    const char *keys;
    int result;
    const char *answer;      // the parameter string after the call
    const char *last_marks;  // marked option fields after the last key
    int last_field;          // the cursor after the last key
    // The screen file the row runs on: the sample set 01, or tests/files'
    // "text" (option fields as text fields) or "exit" (an option field with
    // an exit value).
    const char *screen = nullptr;
};

void check(const char *base, const option_case &c, bool null_params = false) {
    call k;
    k.base = base;
    k.params = c.params;
    k.null_params = null_params;
    k.keys = keys(c.keys);
    k.buffer_size = 32;
    if (c.screen) {
        // A row that names a screen gets its own home, where the file is stored under the plain
        // .L01 name without the variant in it.
        fixture::home home(std::string("options-") + c.screen);
        home.put(std::string(base) + ".L01", fixture::slurp(std::string(XFER_SOURCE_DIR) + "/tests/files/" + base +
                                                            "." + c.screen + ".L01"));
        k.home = home.path;
    }
    run r = perform(k);
    std::string what = std::string(base) + " \"" + c.params + "\" keys " + c.keys + " (" + c.note + ")" +
                       (c.screen ? std::string(" on ") + c.screen : "");
    // After every key the screen shows what the dialog holds, and an option
    // field holds the mark or nothing.
    EXPECT_EQ(r.stale_draws, 0) << what << ": a change was not redrawn " << r.first_stale;
    EXPECT_EQ(r.foreign_texts, 0) << what << ": an option field took a typed character";
    EXPECT_EQ(r.result, c.result) << what;
    // With a null parameter there is no string to compare, so the row's answer is ignored.
    if (!null_params) EXPECT_EQ(r.params, c.answer) << what;
    EXPECT_TRUE(r.buffer_untouched) << what;
    // Fatal, because back() on an empty vector is undefined.
    ASSERT_FALSE(r.marks.empty()) << what;
    EXPECT_EQ(r.marks.back(), c.last_marks) << what;
    // A negative last_field leaves the cursor unchecked, as in the plain Escape rows.
    if (c.last_field >= 0) EXPECT_EQ(r.fields.back(), c.last_field) << what;
}

// A token has to match blk as a whole, in either case, so "blkx" leaves field 3 marked. A repeated
// blk sets the same mark again and does not flip it back.
TEST(Framing, TokensSetTheMarks) {
    // "x" is consumed on field 3 and changes nothing, so it shows the marks
    // as the scan left them, with the cursor where the dialog opened.
    const option_case cases[] = {
        {"blk", "blk", "x", 1, "blk", "4", 3},
        {"upper case", "BLK", "x", 1, "BLK", "4", 3},
        {"twice", "blk,blk", "x", 1, "blk,blk", "4", 3},
        {"longer token", "blkx", "x", 1, "blkx", "3", 3},
        {"other token", "xyz", "x", 1, "xyz", "3", 3},
        {"empty", "", "x", 1, "", "3", 3},
        {"CR/LF inside", "bl\r\nk", "x", 1, "bl\r\nk", "4", 3},
        {"after another", "xyz,blk", "x", 1, "xyz,blk", "4", 3},
        {"blank delimited", "  xyz blk", "x", 1, "  xyz blk", "4", 3},
    };
    for (const option_case &c : cases) check("Framing_", c);
    check("Framing_", {"null", "", "x", 1, "", "3", 3}, true);
}

TEST(Framing, AcceptComposesFromFieldFour) {
    // Accepting happens on field 0 and rebuilds the string from the marks: 4 gives blk, 3 gives an
    // empty string. So "xyz,blk" comes back as blk. From field 3, Enter goes to 4, then to 0, and
    // the third press accepts.
    const option_case cases[] = {
        {"Enter walks 3, 4, 0", "", "enter,enter,enter", 0, "", "3", 0},
        {"walk keeps blk", "blk", "enter,enter,enter", 0, "blk", "4", 0},
        {"space then End Enter", "", "space,end,enter", 0, "blk", "4", 0},
        {"space back", "blk", "space,end,enter", 0, "", "3", 0},
        {"other tokens dropped", "xyz,blk", "end,enter", 0, "blk", "4", 0},
        {"lower case answer", "BLK", "end,enter", 0, "blk", "4", 0},
        {"unknown token", "xyz", "end,enter", 0, "", "3", 0},
        {"select accepts on 0", "blk", "end,select", 0, "blk", "4", 0},
        {"space on 4", "", "enter,space,end,enter", 0, "blk", "4", 0},
    };
    for (const option_case &c : cases) check("Framing_", c);
}

TEST(Framing, SelectFlipsThePairAndEnterOnlyMoves) {
    // Space and select swap the marks rather than choose the field under the cursor: in "select on
    // 4 while marked" the mark goes to 3. No row accepts, so the string stays as given.
    const option_case cases[] = {
        {"select on 3", "", "select", 1, "", "4", 3},
        {"select on 4 while marked", "blk", "enter,select", 1, "blk", "3", 4},
        {"select twice", "", "select,select", 1, "", "3", 3},
        {"enter keeps choice", "blk", "enter", 1, "blk", "4", 4},
        {"letters do nothing", "", "x,a,0,~", 1, "", "3", 3},
        {"space on 3", "", "space", 1, "", "4", 3},
    };
    for (const option_case &c : cases) check("Framing_", c);
}

// A click moves the cursor to the field and raises the select event there.
TEST(Framing, MouseClicks) {
    const option_case cases[] = {
        {"click on 4", "", "click:5,6", 1, "", "4", 4},
        {"click on 3 while 3 marked", "", "click:4,6", 1, "", "4", 3},
        {"click 4 then OK", "", "click:5,6,click:12,6", 0, "blk", "4", 0},
        {"click outside any field", "blk", "click:1,1", 1, "blk", "4", 3},
        // A prompt cut at the frame ends there for the pointer too: beside
        // the frame and on it a click is outside any field.
        {"click on a cut prompt, inside", "", "click:3,20,end,enter", 0, "blk", "4", 0, "cut"},
        {"click beside the frame, on a cut prompt's row", "", "click:3,45,end,enter", 0, "", "3", 0, "cut"},
        {"click on the frame, on a cut prompt's row", "", "click:3,29,end,enter", 0, "", "3", 0, "cut"},
    };
    for (const option_case &c : cases) check("Framing_", c);
}

TEST(Framing, NavigationKeysInEveryField) {
    // Moving alone leaves the marks as they were. Only the last row changes them: End and Home
    // bring the cursor back to 3, and Space there takes the mark off 4, so the accepted string is
    // empty.
    const option_case cases[] = {
        {"home from 0", "", "end,home", 1, "", "3", 3},
        {"end", "", "end", 1, "", "3", 0},
        {"down from 3", "", "down", 1, "", "3", 4},
        {"up from 4", "", "down,up", 1, "", "3", 3},
        {"tab", "", "tab", 1, "", "3", 4},
        {"shift-tab from 4", "", "tab,shift-tab", 1, "", "3", 3},
        {"end then home", "blk", "end,home,space,end,enter", 0, "", "3", 0},
    };
    for (const option_case &c : cases) check("Framing_", c);
}

TEST(Framing, KeysDeclinedGoToTheToolkit) {
    // In "space,esc,end,enter" the mark has already moved to 3 when Escape comes, yet the string
    // stays blk. On text fields Backspace can leave neither field marked, and accepting then gives
    // an empty string.
    const option_case cases[] = {
        {"escape cancels on 3", "blk", "esc", 1, "blk", "4", -1},
        {"escape cancels on 0", "", "end,space,esc", 1, "", "3", -1},
        {"backspace on 3 is the toolkit's", "", "backspace,end,enter", 0, "", "3", 0},
        {"letter on 0 is the toolkit's", "", "end,x,enter", 0, "", "3", 0},
        {"escape ends the run, later keys unread", "blk", "space,esc,end,enter", 1, "blk", "3", -1},
        // The select event flips the pair and is then the toolkit's, which
        // ends the run through the field's exit value.
        {"select on a field with an exit", "", "enter,select,end,enter", 1, "", "4", 4, "exit"},
        // The toolkit edits text fields with the keys the plug-in declines:
        // the answer still follows field 4 alone, and letters stay out.
        {"backspace wipes a text field's mark", "", "backspace,end,enter", 0, "", "", 0, "text"},
        {"backspace wipes blk", "blk", "down,backspace,end,enter", 0, "", "", 0, "text"},
        {"letters stay out of a text field", "", "backspace,x,a,end,enter", 0, "", "", 0, "text"},
        {"space flips text fields too", "", "space,end,enter", 0, "blk", "4", 0, "text"},
    };
    for (const option_case &c : cases) check("Framing_", c);
}

TEST(Rawline, TokensChooseTheLastRecognised) {
    // Marks 2 to 5 mean cs, ce, cb and cd, with 3 as the default when no token is recognised. A
    // later match replaces an earlier one, so "cs ce" ends on 3. A long token cut to 20 characters
    // is still not cd.
    const option_case cases[] = {
        {"last wins", "cs ce", "x", 1, "cs ce", "3", 0},
        {"upper case", "CD", "x", 1, "CD", "5", 0},
        {"cs", "cs", "x", 1, "cs", "2", 0},
        {"cb", "cb", "x", 1, "cb", "4", 0},
        {"unknown", "xx", "x", 1, "xx", "3", 0},
        {"empty", "", "x", 1, "", "3", 0},
        {"after unknown", "xx,CB", "x", 1, "xx,CB", "4", 0},
        {"CR/LF inside", "c\r\nd", "x", 1, "c\r\nd", "5", 0},
        {"cut to 20", "cdxxxxxxxxxxxxxxxxxxxxxxx", "x", 1, "cdxxxxxxxxxxxxxxxxxxxxxxx", "3", 0},
    };
    for (const option_case &c : cases) check("Rawline_", c);
    check("Rawline_", {"null", "", "x", 1, "", "3", 0}, true);
}

TEST(Rawline, AcceptComposesTheFirstMarkedToken) {
    // The cursor opens on field 0, so a single Enter accepts and turns an empty string into ce. In
    // the walk, Home goes to 2, four Enters pass 3, 4 and 5 to reach 0, and the fifth accepts.
    const option_case cases[] = {
        {"accept at once", "", "enter", 0, "ce", "3", 0},
        {"xx,CB", "xx,CB", "enter", 0, "cb", "4", 0},
        {"CD lower case", "CD", "enter", 0, "cd", "5", 0},
        {"walk from 2", "", "home,enter,enter,enter,enter,enter", 0, "ce", "3", 0},
        {"space on 5", "", "home,down,down,down,space,end,enter", 0, "cd", "5", 0},
        {"select on 2", "cb", "home,select,end,select", 0, "cs", "2", 0},
        {"space on 4 by Enter walk", "", "home,enter,enter,space,end,enter", 0, "cb", "4", 0},
    };
    for (const option_case &c : cases) check("Rawline_", c);
}

TEST(Rawline, MouseClicks) {
    // In this dialog 4,6 is field 2, 7,6 is field 5 and 13,6 is field 0.
    const option_case cases[] = {
        {"click on cd", "", "click:7,6", 1, "", "5", 5},
        {"click cs then OK", "cb", "click:4,6,click:13,6", 0, "cs", "2", 0},
    };
    for (const option_case &c : cases) check("Rawline_", c);
}

TEST(Rawline, NavigationAndDeclinedKeys) {
    // From field 0, Down stays put, Up goes to 5 and Tab wraps to 2. On text fields, Backspace on
    // the marked field 3 empties the answer, but on the unmarked field 2 it leaves ce.
    const option_case cases[] = {
        {"home", "", "home", 1, "", "3", 2},
        {"enter walks 2 to 3", "", "home,enter", 1, "", "3", 3},
        {"walk to 5", "", "home,enter,enter,enter", 1, "", "3", 5},
        {"down from 0 goes nowhere", "", "down", 1, "", "3", 0},
        {"up from 0", "", "up", 1, "", "3", 5},
        {"tab from 0 wraps", "", "tab", 1, "", "3", 2},
        {"letters do nothing", "cs", "home,a,z,9", 1, "cs", "2", 2},
        {"escape cancels", "cs", "home,down,space,esc", 1, "cs", "3", -1},
        {"escape ends the run, later keys unread", "cs", "home,down,space,esc,end,enter", 1, "cs", "3", -1},
        {"select on a field with an exit", "", "home,down,down,down,select,end,enter", 1, "", "5", 5, "exit"},
        {"backspace wipes a text field's mark", "", "home,down,backspace,end,enter", 0, "", "", 0, "text"},
        {"letters stay out of a text field", "", "home,backspace,x,end,enter", 0, "ce", "3", 0, "text"},
        {"space chooses on text fields", "", "home,space,end,enter", 0, "cs", "2", 0, "text"},
    };
    for (const option_case &c : cases) check("Rawline_", c);
}

// Many random key sequences: FRAMING_ always shows exactly one of its two
// marks, RAWLINE_ at most one of four, and every accepted answer is one the
// marks give.
TEST(Invariants, RandomKeySequences) {
    const char *const pool[] = {"enter", "select", "space", "x", "tab", "shift-tab", "up", "down",
                                "home", "end", "backspace", "left", "right", "delete", "a", "esc"};
    // The fixed seed gives the same sequences on every run, so a failure can be repeated. Unsigned
    // arithmetic wraps by definition, and bits 16 to 30 are used because the low bits of such a
    // generator repeat quickly.
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    // Both lists need four entries for the % 4 below.
    const char *const framing_starts[] = {"", "blk", "BLK,xyz", "xyz"};
    const char *const rawline_starts[] = {"", "cs", "xx,CB", "cd ce"};
    for (int round = 0; round < 300; round++) {
        const char *base = round % 2 ? "Rawline_" : "Framing_";
        call k;
        k.base = base;
        k.params = (round % 2 ? rawline_starts : framing_starts)[next() % 4];
        k.buffer_size = 32;
        std::string names;
        int length = 1 + static_cast<int>(next() % 24);
        for (int i = 0; i < length; i++) {
            const char *key = pool[next() % (sizeof pool / sizeof pool[0])];
            // About half the sequences end by trying to accept, which gives the answer check below
            // runs to work on. An earlier Escape can still cancel them.
            if (i == length - 1 && next() % 2) key = "end,enter";
            names += (i ? "," : "") + std::string(key);
        }
        k.keys = keys(names.c_str());
        run r = perform(k);
        std::string what = std::string(base) + " \"" + k.params + "\" " + names;
        ASSERT_TRUE(r.result == 0 || r.result == 1) << what;
        for (const std::string &m : r.marks) {
            // No screen is chosen here, so the fields are not text fields and Backspace cannot
            // wipe a mark. Both dialogs must therefore show one mark after each key.
            if (round % 2 == 0) ASSERT_TRUE(m == "3" || m == "4") << what << " marks " << m;
            else ASSERT_EQ(m.size(), 1u) << what << " marks " << m;
        }
        ASSERT_TRUE(r.buffer_untouched) << what;
        if (r.result != 0) continue;
        const std::string &last = r.marks.back();
        std::string expected;
        // Each token takes three bytes, so mark 4 gives (4 - 2) * 3 = 6, where cb starts. Without
        // the length 11 the string would end at the first NUL.
        if (round % 2 == 0) expected = last == "4" ? "blk" : "";
        else expected = std::string("cs\0ce\0cb\0cd", 11).substr(static_cast<size_t>(last[0] - '2') * 3, 2);
        EXPECT_EQ(r.params, expected) << what;
    }
}

}  // namespace
