// The option dialog frame through the built plug-ins and the stand-ins:
// screen-file names and fallback, reports, the call order, the host's
// active_window and buffer, and nothing left open.
#include <limits.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "fixture.h"
#include "hostlib.h"
#include "plugin_symbols.h"

using fixture::call;
using fixture::keys;
using fixture::perform;
using fixture::run;

namespace {

// Tests of rules shared by the two plug-ins loop over these names. A name picks the plug-in to
// load and is also the stem of its screen files, so the trailing underscore belongs to it:
// "Framing_" and ".L00" make "Framing_.L00".
const char *const bases[] = {"Framing_", "Rawline_"};

// Picks the file names out of the toolkit trace in the order they were tried. Failed attempts are
// in the trace too, so a test can see both the preferred and the fallback name. The 17 characters
// cut off are "open_screen_file " with its blank.
std::vector<std::string> opened(const run &r) {
    std::vector<std::string> names;
    for (const std::string &line : r.toolkit_trace)
        if (line.rfind("open_screen_file ", 0) == 0) names.push_back(line.substr(17));
    return names;
}

// The text is a 128-byte field at offset 20 of the record, padded with blanks. The padding is cut
// here; for a field of blanks alone the search gives npos, npos + 1 is 0, and the result is empty.
std::string report_text(int index) {
    uint8_t block[HOSTLIB_REQUEST_SIZE], record[HOSTLIB_RECORD_SIZE];
    EXPECT_EQ(hostlib_post(index, block, record), 0);
    std::string text(reinterpret_cast<const char *>(record + 20), 128);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The code at offset 12 tells the failures apart: 0x80007530 when neither screen file opens,
// 0x80007531 when a file opens but holds no popup dialog.
uint32_t report_code(int index) {
    uint8_t block[HOSTLIB_REQUEST_SIZE], record[HOSTLIB_RECORD_SIZE];
    EXPECT_EQ(hostlib_post(index, block, record), 0);
    return harness::get_u32(record + 12);
}

// The source is eight bytes at offset 2 with no terminator to rely on, hence the explicit length.
std::string report_source(int index) {
    uint8_t block[HOSTLIB_REQUEST_SIZE], record[HOSTLIB_RECORD_SIZE];
    EXPECT_EQ(hostlib_post(index, block, record), 0);
    return std::string(reinterpret_cast<const char *>(record + 2), 8);
}

// Used after accepted, cancelled and failed runs alike, since all of these paths must release the
// same things. The window value is a marker that is compared and not followed.
void expect_nothing_left(const run &r, const char *what) {
    EXPECT_EQ(r.open_files, 0) << what << ": a screen file is still open";
    EXPECT_EQ(r.live_dialogs, 0) << what << ": a dialog is still alive";
    EXPECT_EQ(r.window_after, reinterpret_cast<void *>(static_cast<uintptr_t>(0x00C0FFEE)))
        << what << ": active_window not restored";
}

// With no screen file anywhere, both names appear: the preferred one as
// opened, the fallback one in the report.
struct name_case {
    int screen_set;
    // Number of the file tried second, when the one for screen_set does not open.
    int fallback;
    const char *preferred;
    const char *fallback_name;
};

// The sign does not count towards the two digits, as it would with "%02d": -9 gives "-09", 7 gives
// "07", and 123 keeps its three digits. INT_MIN is the hard case, because its magnitude 2147483648
// does not fit an int and cannot be had by negating one.
TEST(ScreenFileName, HomeBaseAndAtLeastTwoDigits) {
    const name_case cases[] = {
        {7, 0, "D:\\APP\\DLLS\\XFER\\Framing_.L07", "D:\\APP\\DLLS\\XFER\\Framing_.L00"},
        {1, 12, "D:\\APP\\DLLS\\XFER\\Framing_.L01", "D:\\APP\\DLLS\\XFER\\Framing_.L12"},
        {123, -1, "D:\\APP\\DLLS\\XFER\\Framing_.L123", "D:\\APP\\DLLS\\XFER\\Framing_.L-01"},
        {-1, -32768, "D:\\APP\\DLLS\\XFER\\Framing_.L-01", "D:\\APP\\DLLS\\XFER\\Framing_.L-32768"},
        {INT_MIN, 32767, "D:\\APP\\DLLS\\XFER\\Framing_.L-2147483648", "D:\\APP\\DLLS\\XFER\\Framing_.L32767"},
        {INT_MAX, -9, "D:\\APP\\DLLS\\XFER\\Framing_.L2147483647", "D:\\APP\\DLLS\\XFER\\Framing_.L-09"},
    };
    for (const name_case &c : cases) {
        call k;
        // The home ends in its own separator, and the frame appends "DLLS\XFER\" straight to it.
        k.home = "D:\\APP\\";
        k.screen_set = c.screen_set;
        k.fallback = c.fallback;
        k.params = "blk";
        run r = perform(k);
        EXPECT_EQ(r.result, 2);
        // Comparing the whole list also catches a third attempt or a swapped order.
        EXPECT_EQ(opened(r), (std::vector<std::string>{c.preferred, c.fallback_name})) << "set " << c.screen_set;
        ASSERT_EQ(r.posts, 1) << "one report only";
        EXPECT_EQ(report_code(0), 0x80007530u);
        EXPECT_EQ(report_text(0), c.fallback_name);
        EXPECT_EQ(report_source(0), "XFERTEST");
        EXPECT_TRUE(r.buffer_untouched);
        expect_nothing_left(r, c.preferred);
    }
}

TEST(ScreenFileName, RawlineUsesItsOwnBase) {
    call k;
    k.base = "Rawline_";
    k.home = "C:\\HOST\\";
    k.screen_set = 2;
    run r = perform(k);
    EXPECT_EQ(opened(r), (std::vector<std::string>{"C:\\HOST\\DLLS\\XFER\\Rawline_.L02",
                                                   "C:\\HOST\\DLLS\\XFER\\Rawline_.L00"}));
    EXPECT_EQ(report_source(0), "XFERTEST");
}

// Neither file exists under this home, so two names are built. A home kept from the first name
// would leave a count of 1.
TEST(ScreenFileName, AskedOfTheHostAfreshForEachName) {
    call k;
    k.home = "D:\\APP\\";
    run r = perform(k);
    EXPECT_EQ(std::count(r.host_trace.begin(), r.host_trace.end(), "home_directory"), 2);
}

// A name that does not fit the 264-byte buffer is never cut and opened.
TEST(ScreenFileName, ANameTooLongIsNotOpenedAndTheReportKeepsItsTail) {
    // The fixed part "DLLS\XFER\Framing_" has 18 characters. With a home of 241, ".L123" makes 241
    // + 18 + 5 = 264 and leaves no byte for the terminator, while ".L00" makes 263 and just fits.
    // With a home of 242, a four-character ending already reaches 264.
    struct long_case {
        size_t home_length;
        int screen_set;
        size_t opens;  // attempts that reach the toolkit
    };
    const long_case cases[] = {
        {241, 123, 1},  // .L123 makes 264 with the terminator's room gone; .L00 fits
        {242, 1, 0},    // neither fits
        {5000, 1, 0},
    };
    for (const long_case &c : cases) {
        // One character fewer than the wanted length, as the separator added next completes it.
        std::string home(c.home_length - 1, 'h');
        home += '\\';
        call k;
        k.home = home;
        k.screen_set = c.screen_set;
        run r = perform(k);
        EXPECT_EQ(r.result, 2) << c.home_length;
        EXPECT_EQ(opened(r).size(), c.opens) << c.home_length;
        ASSERT_EQ(r.posts, 1);
        // The report is built from the fallback name even when that name was too long to open. Its
        // text field holds 128 characters, so the end of the name is kept, where the file can be
        // told from others.
        std::string name = home + "DLLS\\XFER\\Framing_.L00";
        EXPECT_EQ(report_text(0), name.substr(name.size() - 128)) << c.home_length;
        EXPECT_TRUE(r.buffer_untouched);
        expect_nothing_left(r, "long home");
    }
}

TEST(Fallback, UsedWithoutAReportWhenThePreferredFileIsMissing) {
    for (const char *base : bases) {
        fixture::home home(std::string("fallback_") + base);
        // Only .L00 is placed in this home, so the attempt at .L03 must fail first.
        home.copy_staged(std::string(base) + ".L00", std::string(base) + ".L00");
        call k;
        k.base = base;
        k.home = home.path;
        k.screen_set = 3;
        k.fallback = 0;
        k.keys = keys("esc");
        run r = perform(k);
        EXPECT_EQ(r.result, 1) << base;
        // A missing preferred file is no error as long as the fallback opens; the result 1 above
        // comes from Escape in a dialog that did run.
        EXPECT_EQ(r.posts, 0) << base;
        ASSERT_EQ(opened(r).size(), 2u);
        EXPECT_NE(opened(r)[1].find(std::string(base) + ".L00"), std::string::npos);
        expect_nothing_left(r, base);
    }
}

// The fallback answers a failed open, not a failed load. Here .L03 opens but defines a dialog
// named "other", so the call ends with 2 and the report names .L03.
TEST(Fallback, NotTriedWhenTheOpenedFileHasNoPopup) {
    fixture::home home("no_popup");
    home.put("Framing_.L03", "screenkit 1\ndialog other\n  title \"x\"\n  size 6 20\n"
                             "  class sedwin_Class\n  border bd_prompt\n"
                             "  field 0 my_gmenu_funcs at 2 2 width 2 text \"OK\"\nend\n");
    // A usable fallback lies ready, so a frame that wrongly went on to it would find a dialog, and
    // the checks below would show it.
    home.copy_staged("Framing_.L00", "Framing_.L00");
    call k;
    k.home = home.path;
    k.screen_set = 3;
    k.params = "blk";
    run r = perform(k);
    EXPECT_EQ(r.result, 2);
    ASSERT_EQ(opened(r).size(), 1u) << "the fallback file was opened";
    ASSERT_EQ(r.posts, 1);
    EXPECT_EQ(report_code(0), 0x80007531u);
    EXPECT_EQ(report_text(0), home.path + "DLLS\\XFER\\Framing_.L03");
    EXPECT_TRUE(r.buffer_untouched);
    expect_nothing_left(r, "no popup");
}

// Escape and a key script that runs out both count as cancel and give 1. The parameters must come
// back as they went in, even where they are not a known answer ("xyz,blk") or where keys changed
// the marks first.
TEST(Cancel, LeavesTheHostBufferByteForByte) {
    struct cancel_case {
        const char *base;
        const char *params;
        const char *keys;
    };
    const cancel_case cases[] = {
        {"Framing_", "blk", "space,esc"},     // the marks changed, then Escape
        {"Framing_", "", "space,end"},        // the script runs out
        {"Framing_", "xyz,blk", ""},
        {"Rawline_", "cs", "down,space,esc"},
        {"Rawline_", "CD", "home,space"},
    };
    for (const cancel_case &c : cases) {
        call k;
        k.base = c.base;
        k.params = c.params;
        k.keys = keys(c.keys);
        k.buffer_size = 64;
        run r = perform(k);
        EXPECT_EQ(r.result, 1) << c.base << " " << c.keys;
        EXPECT_TRUE(r.buffer_untouched) << c.base << " " << c.keys;
        EXPECT_EQ(r.params, c.params);
        EXPECT_EQ(r.posts, 0);
        expect_nothing_left(r, c.keys);
    }
}

TEST(ActiveWindow, HoldsTheDialogForExactlyTheRun) {
    for (const char *base : bases) {
        call k;
        k.base = base;
        k.keys = keys("tab,space,enter,esc");
        run r = perform(k);
        EXPECT_FALSE(r.marks.empty());
        EXPECT_TRUE(r.window_was_dialog) << base;
        expect_nothing_left(r, base);
    }
}

// With no parameter string there is nowhere to put an answer, yet accept and cancel must still be
// told apart by the result, 0 against 1.
TEST(Accept, NullParametersWriteNothingAndReturnZero) {
    for (const char *base : bases) {
        call k;
        k.base = base;
        k.null_params = true;
        k.keys = keys("end,enter");
        run r = perform(k);
        EXPECT_EQ(r.result, 0) << base;
        EXPECT_TRUE(r.params_null);
        expect_nothing_left(r, base);

        // The same call is used again with null_params still set; only the keys differ.
        k.keys = keys("esc");
        EXPECT_EQ(perform(k).result, 1) << base;
    }
}

// A toolkit that ends the run with 1 on its own, without the key handler
// seeing an accept: the host still gets only a string the marks give, never
// the token or file name last left in the frame's buffer.
TEST(Accept, OnlyAComposedAnswerReachesTheHost) {
    struct end_case {
        const char *base;
        const char *params;
        const char *keys;
        // What the host's parameter string must hold after the call.
        const char *answer;
    };
    // Unknown words leave the default marks, so the 26 letters give an empty answer and not
    // themselves. In the second case the space moves the mark and "xyz" becomes "blk". In the
    // third the known "cd" is kept and the long word after it is dropped.
    const end_case cases[] = {
        {"Framing_", "abcdefghijklmnopqrstuvwxyz", "end-run:1", ""},
        {"Framing_", "xyz", "space,end-run:1", "blk"},
        {"Rawline_", "cd,qwertyuiopasdfghjkl", "end-run:1", "cd"},
        {"Rawline_", "zz", "home,enter,end-run:1", "ce"},
    };
    for (const end_case &c : cases) {
        call k;
        k.base = c.base;
        k.params = c.params;
        k.keys = keys(c.keys);
        run r = perform(k);
        EXPECT_EQ(r.result, 0) << c.base << " " << c.keys;
        EXPECT_EQ(r.params, c.answer) << c.base << " " << c.params;
        // The parameters do change in some of these cases, so this flag speaks for the bytes
        // around the answer and not for the answer itself.
        EXPECT_TRUE(r.buffer_untouched) << c.base << " " << c.params;
        expect_nothing_left(r, c.keys);
    }
}

// The order of the toolkit calls a whole FRAMING_ call makes, from open to close.
TEST(CallOrder, FollowsTheFrameStepByStep) {
    call k;
    k.params = "blk";
    k.keys = keys("esc");
    run r = perform(k);
    std::vector<std::string> calls;
    // Reads of the current field and of field texts are left out: they change nothing in the
    // dialog, and how often they happen is not part of the order tested.
    for (const std::string &line : r.toolkit_trace)
        if (line != "current_field" && line.rfind("get_field_text", 0) != 0) calls.push_back(line);
    // The screen file is closed as soon as the dialog is loaded, before the user is waited for.
    // The mark \xFB goes first to field 3, and "blk" then moves it to field 4. Handlers, start
    // field and painting all come before run_dialog, and close_dialog comes last.
    const std::vector<std::string> expected = {
        "open_screen_file " + harness::samples_dir() + "DLLS\\XFER\\Framing_.L01",
        "load_dialog popup 1",
        "close_screen_file",
        "set_attributes 31 112 30",  // attribute_2, attribute_0, attribute_3
        "set_field_text 3 \\xFB",
        "set_field_text 4 ",
        "set_field_text 3 ",
        "set_field_text 4 \\xFB",
        "set_attribute 47",
        "set_option 1",
        "set_pointer_handler pointer_routine",
        "set_key_handler",
        "goto_field 3",
        "paint",
        "run_dialog",
        "key_char 0x011B",  // Escape on field 3: the handler asks whether it is printable
        "run_dialog -> 0",
        "close_dialog",
    };
    EXPECT_EQ(calls, expected);
}

// What the host program's checker and the toolkit tests read screen files
// with is the very list each plug-in hands over when it runs a dialog.
TEST(ScreenSymbols, HandedOverOutsideARunAsInOne) {
    // The two lists are compared by address, so a copy with equal contents would fail.
    for (const char *base : {"Framing_", "Rawline_"}) {
        call k;
        k.base = base;
        k.keys = fixture::keys("esc");
        run r = perform(k);
        EXPECT_EQ(r.result, 1) << base;
        // Taken before the list is asked for outside a run, so that this is the pointer the run
        // itself handed over.
        const sk_symbol *in_a_run = screenkit_handed_symbols();
        EXPECT_NE(in_a_run, nullptr) << base;
        EXPECT_EQ(devsupport::plugin_symbols(harness::load(base).setup_parms), in_a_run) << base;
    }
}

}  // namespace
