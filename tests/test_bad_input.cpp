// Input at the edges, on purpose: huge and odd parameter strings, the
// smallest host buffers, odd source names and identities, and screen files
// whose texts do not fit their fields.
#include <gtest/gtest.h>

#include "fixture.h"
#include "hostlib.h"

using fixture::call;
using fixture::keys;
using fixture::perform;
using fixture::run;

namespace {

std::string every_byte() {
    std::string s;
    // Starts at 1 because the string is passed on through c_str(), where a zero byte would end it
    // early. The 255 characters include tab, CR, LF, space and comma, so the delimiters fall in
    // the middle of the text.
    for (int b = 1; b <= 0xFF; b++) s += static_cast<char>(b);
    return s;
}

struct string_case {
    const char *note;
    const char *base;
    std::string params;
    const char *answer;  // after End, Enter
};

TEST(BadInput, OddParameterStringsStillGiveAWellFormedAnswer) {
    const std::string mebibyte(1 << 20, 'x');
    // Where no token is a known choice, Framing_ is expected to answer with an empty string and
    // Rawline_ with its default, ce. The other rows put one valid token behind or between junk,
    // and it must still be found.
    const string_case cases[] = {
        {"1 MiB of one token", "Framing_", mebibyte, ""},
        {"1 MiB then blk", "Framing_", mebibyte + ",blk", "blk"},
        {"1 MiB of commas then cd", "Rawline_", std::string(1 << 20, ',') + "cd", "cd"},
        {"only delimiters", "Framing_", " \t,, \t ,", ""},
        {"only delimiters", "Rawline_", ",,,   \t\t", "ce"},
        {"every byte 1 to 255", "Framing_", every_byte(), ""},
        {"every byte 1 to 255", "Rawline_", every_byte(), "ce"},
        {"CR/LF only", "Rawline_", "\r\n\r\n,\n", "ce"},
        {"8-bit around a token", "Rawline_", "\xFF\xFB,cb,\x80", "cb"},
    };
    for (const string_case &c : cases) {
        call k;
        k.base = c.base;
        // Only a pointer is handed over; the string stays alive in cases until perform() has
        // returned.
        k.params = c.params.c_str();
        k.keys = keys("end,enter");
        run r = perform(k);
        EXPECT_EQ(r.result, 0) << c.note;
        EXPECT_EQ(r.params, c.answer) << c.note;
        EXPECT_TRUE(r.buffer_untouched) << c.note << ": written past the answer";
        EXPECT_EQ(r.open_files + r.live_dialogs, 0) << c.note;
    }
}

// The smallest buffers the host may hand over: room for the longest answer.
TEST(BadInput, SmallestHostBuffersTakeTheLongestAnswer) {
    struct buffer_case {
        const char *base;
        const char *params;
        const char *keys;
        size_t size;
        const char *answer;
    };
    // Each size is the longest answer plus its terminator: 4 for "blk", 3 for a two-letter choice.
    // In the fourth row Home goes to the first choice, so Space picks cs instead of the default
    // ce. Escape must leave the empty string as it was.
    const buffer_case cases[] = {
        {"Framing_", "", "space,end,enter", 4, "blk"},
        {"Framing_", "blk", "end,enter", 4, "blk"},
        {"Rawline_", "cs", "enter", 3, "cs"},
        {"Rawline_", "", "home,space,end,enter", 3, "cs"},
        {"Rawline_", "", "esc", 3, ""},
    };
    for (const buffer_case &c : cases) {
        call k;
        k.base = c.base;
        k.params = c.params;
        k.keys = keys(c.keys);
        k.buffer_size = c.size;
        run r = perform(k);
        EXPECT_EQ(r.params, c.answer) << c.base << " " << c.keys;
        EXPECT_TRUE(r.buffer_untouched) << c.base << " " << c.keys << ": guard bytes changed";
    }
}

std::string posted_source() {
    uint8_t block[HOSTLIB_REQUEST_SIZE], record[HOSTLIB_RECORD_SIZE];
    EXPECT_EQ(hostlib_post(0, block, record), 0);
    // The source name takes bytes 2 to 9 of the record. The length is given explicitly because the
    // field has no terminator.
    return std::string(reinterpret_cast<const char *>(record + 2), 8);
}

// A failing call with the host's own source name and identity.
TEST(BadInput, SourceNamesAndIdentityOfTheHost) {
    struct source_case {
        const char *name;
        size_t length;  // bytes written to the 8-byte field; the rest stays 0
        const char *expected;
    };
    // The posted name is expected left-aligned and filled with spaces to eight characters. For the
    // third row the host field holds two spaces, "ab" and four zeros; the leading spaces go, and
    // "ab" is followed by six spaces.
    const source_case cases[] = {
        {"ABCDEFGH", 8, "ABCDEFGH"},  // no NUL within the 8 bytes
        {"        ", 8, "        "},
        {"  ab", 4, "ab      "},
        {"", 0, "        "},
    };
    const harness::plugin &p = harness::load("Framing_");
    for (const source_case &c : cases) {
        harness::reset_standins("Q:\\nowhere\\");
        hostlib_set_identity(nullptr);
        harness::host_records host;
        host.set_source(c.name, c.length);
        // With a full 8-byte name no zero stands between the field and this byte, so reading it as
        // a C string would run on into the Z.
        host.source[0x12 + 8] = 'Z';  // a byte after the field that must not be taken
        char params[8] = "blk";
        EXPECT_EQ(p.setup_parms(nullptr, host.context, params), 2);
        // ASSERT rather than EXPECT, since the checks below read post 0 and mean nothing unless
        // exactly one was made.
        ASSERT_EQ(hostlib_post_count(), 1);
        EXPECT_EQ(posted_source(), c.expected) << harness::show(c.name, c.length);
        uint8_t block[HOSTLIB_REQUEST_SIZE], record[HOSTLIB_RECORD_SIZE];
        hostlib_post(0, block, record);
        for (int i = 4; i < 12; i++) EXPECT_EQ(block[i], 0) << "identity byte " << i;
        // A failed call must leave the caller's parameters as they were.
        EXPECT_STREQ(params, "blk");
    }
}

// Also a printf format: the two %s are the texts of fields 2 and 4, in that order. A literal
// percent sign added here would have to be doubled.
const char *const long_texts =
    "screenkit 1\n"
    "dialog popup\n"
    "  title \"No protocol options with a title far too long for its window\"\n"
    "  size 10 30\n"
    "  class sedwin_Class\n"
    "  border bd_prompt\n"
    "  field 2 my_gmenu_funcs at 2 3 width 1 text \"%s\" prompt \"cs\"\n"
    "  field 3 my_gmenu_funcs at 3 3 width 1 prompt \"ce\"\n"
    "  field 4 my_gmenu_funcs at 4 3 width 1 text \"%s\" prompt \"cb\"\n"
    "  field 5 my_gmenu_funcs at 5 3 width 1 text \"much longer than one cell\" prompt "
    "\"a prompt that runs well past the right edge of the window\"\n"
    "  field 0 my_gmenu_funcs at 7 3 width 2 text \"OK, and more than two\"\n"
    "end\n";

std::string screen_with(const char *field2, const char *field4) {
    char text[2048];
    snprintf(text, sizeof text, long_texts, field2, field4);
    return text;
}

// Texts longer than their fields are kept whole and clipped when drawn; a
// screen file's own text that begins with the mark counts as marked until
// the first choice.
TEST(BadInput, ScreenFileTextsLongerThanTheirFields) {
    struct text_case {
        const char *note;
        const char *field2, *field4;
        const char *keys;
        const char *answer;
    };
    // The doubled backslash puts the four characters \xFB into the file, and reading the screen
    // file turns them into the mark. With empty parameters field 3 (ce) is the default, so a mark
    // on 4 loses to it while one on 2 wins. In the last row Home and two Downs reach field 4, and
    // Space there clears the mark on 2, giving cb.
    const text_case cases[] = {
        {"long texts, no mark", "zzzzzzzz", "yyyyyyyyyyyy", "enter", "ce"},
        {"mark on 4 comes after 3", "zz", "\\xFBzzzz", "enter", "ce"},
        {"mark on 2 comes first", "\\xFBlong", "", "enter", "cs"},
        {"a choice clears them", "\\xFBlong", "\\xFB", "home,down,down,space,end,enter", "cb"},
    };
    for (const text_case &c : cases) {
        fixture::home home("long_texts");
        home.put("Rawline_.L01", screen_with(c.field2, c.field4));
        call k;
        k.base = "Rawline_";
        k.home = home.path;
        k.keys = keys(c.keys);
        k.buffer_size = 8;
        run r = perform(k);
        EXPECT_EQ(r.result, 0) << c.note << ": " << screenkit_last_error();
        EXPECT_EQ(r.params, c.answer) << c.note;
        EXPECT_TRUE(r.buffer_untouched) << c.note;
        EXPECT_EQ(r.open_files + r.live_dialogs, 0) << c.note;
        std::string screen = screenkit_last_screen();
        // Field 5 is one cell wide, so at most the first letter of its text may be drawn; finding
        // these words would mean it spilled over its neighbours.
        EXPECT_EQ(screen.find("much longer"), std::string::npos) << "not clipped:\n" << screen;
    }
}

}  // namespace
