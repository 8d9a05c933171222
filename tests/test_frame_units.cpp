// The frame's report and scanning routines, built into this program from the
// frame's own sources, for the cases the exports cannot reach.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "hostlib.h"
#include "report.h"
#include "scan.h"

using harness::show;

namespace {

// Runs the padding, reporting and scanning routines directly on fixed inputs and compares what
// they leave behind. Reports are observed through hostlib: a test resets it, calls report_error or
// post_report, then copies a recorded post back and looks at fixed offsets in it. Posts accumulate
// between resets, so a test that counts them has to reset first. The scan tests instead feed the
// cursor from next_token back in until it equals SCAN_END.
struct pad_case {
    const char *field;  // `width` bytes; \0 inside ends the text
    int width;
    const char *expected;
};

TEST(PadField, LeftJustifiesUpToANulAndFillsWithSpaces) {
    const pad_case cases[] = {
        {"  abc\0xyz", 8, "abc     "},
        {"Framing_", 8, "Framing_"},
        {" ab\0\0\0\0\0", 8, "ab      "},
        {"        ", 8, "        "},
        {"\0bcdefgh", 8, "        "},
        {"\t ab\0   ", 8, "\t ab    "},  // only spaces are skipped, not tabs
        {"   abcde", 8, "abcde   "},
        {"abc", 0, ""},
    };
    for (const pad_case &c : cases) {
        char buffer[16];
        // The '#' just after the field reveals an overrun, so width has to stay below 16. At width
        // 0 that byte is buffer[0].
        memset(buffer, '#', sizeof buffer);
        memcpy(buffer, c.field, static_cast<size_t>(c.width));
        pad_field(buffer, c.width);
        // In "  abc\0xyz" the two spaces go, abc moves to the front, the NUL ends the text, and
        // five spaces replace the rest, xyz included.
        EXPECT_EQ(show(buffer, static_cast<size_t>(c.width)), show(c.expected, strlen(c.expected)))
            << "input " << show(c.field, static_cast<size_t>(c.width));
        EXPECT_EQ(buffer[c.width], '#') << "wrote past the field";
    }
}

struct posted_record {
    uint8_t block[HOSTLIB_REQUEST_SIZE];
    uint8_t record[HOSTLIB_RECORD_SIZE];
};

posted_record last_post() {
    posted_record p{};
    EXPECT_GT(hostlib_post_count(), 0);
    hostlib_post(hostlib_post_count() - 1, p.block, p.record);
    return p;
}

// The text fills bytes 20 to 147 of the record. With the length given outright, a stray NUL stays
// in the string instead of shortening it.
std::string text_field(const posted_record &p) { return std::string(reinterpret_cast<const char *>(p.record + 20), 128); }

std::string characters(int from, int to) {  // characters from..to (1-based) of the numbered text
    std::string s;
    // A letter depends on its position alone (1 is B, 26 is A), so characters(2, 129) equals
    // characters(1, 129) without its first letter.
    for (int i = from; i <= to; i++) s += static_cast<char>('A' + i % 26);
    return s;
}

// s may hold at most 128 characters: the subtraction is unsigned and would wrap to a huge count.
std::string padded(const std::string &s) { return s + std::string(128 - s.size(), ' '); }

TEST(ReportError, KeepsTheTailOfALongTextThenDropsLeadingSpaces) {
    std::string with_space = characters(1, 130);
    // Index 2 is character 3, the first of the 128 kept from 130. Cutting comes before trimming,
    // so this space is dropped and 127 characters plus one trailing space remain.
    with_space[2] = ' ';
    struct text_case {
        const char *note;
        std::string text;
        std::string expected;
    };
    const text_case cases[] = {
        {"exactly 128", characters(1, 128), characters(1, 128)},
        {"129 loses the first", characters(1, 129), characters(2, 129)},
        {"300 keeps 173 to 300", characters(1, 300), characters(173, 300)},
        {"130, third a space", with_space, padded(with_space.substr(3))},
        {"leading spaces", "   abc", padded("abc")},
        {"only spaces", std::string(200, ' '), padded("")},
        {"empty", "", padded("")},
        {"short", "no malloc memory", padded("no malloc memory")},
    };
    for (const text_case &c : cases) {
        hostlib_reset();
        report_error("Framing_", 0x80007530u, c.text.c_str());
        EXPECT_EQ(show(text_field(last_post()).data(), 128), show(c.expected.data(), c.expected.size())) << c.note;
    }
}

TEST(ReportError, NullTextGivesSpacesAndTheRestOfTheRecordIsExact) {
    hostlib_reset();
    hostlib_set_identity(nullptr);
    report_error("Rawline_", 0x80007531u, nullptr);
    posted_record p = last_post();
    // Bytes 10 and 11 are not set below, so they must be zero in the record too.
    uint8_t expected[HOSTLIB_RECORD_SIZE] = {};
    harness::put_u16(expected, 5);
    memcpy(expected + 2, "Rawline_", 8);
    harness::put_u32(expected + 12, 0x80007531u);
    // One fill covers the four bytes at 16 and the text at 20, ending at 148, the number expected
    // at offset 20 of the block.
    memset(expected + 16, ' ', 4 + 128);
    EXPECT_EQ(show(p.record, sizeof p.record), show(expected, sizeof expected));
    for (int i = 4; i < 12; i++) EXPECT_EQ(p.block[i], 0) << "identity byte " << i << " with a null identity";
    EXPECT_EQ(harness::get_u16(p.block + 20), 148);
    EXPECT_EQ(harness::get_u16(p.block + 44), 0xFFFF);
}

TEST(ReportError, SourceIsEightCharactersOrUpToItsNul) {
    struct source_case {
        const char *source;
        size_t length;  // bytes the source owns; nothing past them may be read
        const char *expected;
    };
    // Sources of length 8 have no NUL, while " ab" and "" count theirs. "  Rawline_" is cut to
    // eight bytes before its spaces are dropped, hence Rawlin.
    const source_case cases[] = {
        {"Framing_", 8, "Framing_"},
        {" ab", 4, "ab      "},
        {"XFERHOST", 8, "XFERHOST"},
        {"        ", 8, "        "},
        {"", 1, "        "},
        {"  Rawline_", 10, "Rawlin  "},  // only the first 8 bytes count
    };
    for (const source_case &c : cases) {
        // The source sits at the very end of its allocation so a read past
        // its NUL would leave it; the sanitizer build turns that into a failure.
        std::vector<char> owned(c.source, c.source + c.length);
        hostlib_reset();
        report_error(owned.data(), 0x80007530u, "x");
        posted_record p = last_post();
        EXPECT_EQ(show(p.record + 2, 8), show(c.expected, 8)) << "source " << show(c.source, c.length);
    }
}

TEST(PostReport, ReusesTheRecordWithItsCurrentContents) {
    hostlib_reset();
    report_error("Framing_", 0x80007530u, "first");
    post_report();
    // Fatal on a mismatch, since posts 0 and 1 are both read below.
    ASSERT_EQ(hostlib_post_count(), 2);
    posted_record first{}, second{};
    hostlib_post(0, first.block, first.record);
    hostlib_post(1, second.block, second.record);
    EXPECT_EQ(show(first.record, 148), show(second.record, 148));
    EXPECT_EQ(memcmp(first.block + 16, second.block + 16, 4), 0) << "one record per library";
}

// What a whole scan hands over, as the option dialog runs it.
std::vector<std::string> scan(const char *text, int limit = 20) {
    std::vector<std::string> tokens;
    // Needs room for limit characters and a NUL, so limit may be 63 at most.
    char token[64];
    const char *cursor = next_token(text, token, limit);
    // A null cursor must not stop the loop, because it can come with a last token still to be
    // stored. For "cs," the calls give cs, then an empty token with null, then SCAN_END.
    while (cursor != SCAN_END) {
        tokens.push_back(token);
        if (tokens.size() > 100) break;  // a scan that does not end
        cursor = next_token(cursor, token, limit);
    }
    return tokens;
}

struct scan_case {
    const char *text;
    std::vector<std::string> tokens;
};

TEST(Scan, HandsOverEveryTokenExactlyOnce) {
    // Blanks before a token are skipped, so "cs   ce" holds no empty one. CR and LF are dropped
    // but are not blanks: in "cs \r\n ce" the blank after LF ends an empty token.
    const scan_case cases[] = {
        {"blk", {"blk"}},
        {"", {""}},
        {" \t", {""}},
        {"cs,ce", {"cs", "ce"}},
        {"cs, ce", {"cs", "ce"}},
        {"cs ,ce", {"cs", "", "ce"}},  // the blank ends cs; the comma ends an empty token
        {"cs   ce", {"cs", "ce"}},
        {"cs,", {"cs", ""}},
        {"cs ", {"cs", ""}},
        {"cs \r\n ce", {"cs", "", "ce"}},
        {"a,,b", {"a", "", "b"}},
        {"bl\r\nk", {"blk"}},
        {"\r\n", {""}},
        {"x\ty", {"x", "y"}},
        {"\xFB\xFF,\x80", {"\xFB\xFF", "\x80"}},
    };
    for (const scan_case &c : cases) EXPECT_EQ(scan(c.text), c.tokens) << "string " << show(c.text, strlen(c.text));
    // Null gives no token at all, whereas the empty string gives one empty token.
    EXPECT_TRUE(scan(nullptr).empty());
}

TEST(Scan, CutsALongTokenAndStillMovesPastIt) {
    char token[32];
    memset(token, '#', sizeof token);
    // The comma is at index 26, so the cursor must land on 27 although only 20 letters and a NUL
    // are stored.
    const char *text = "abcdefghijklmnopqrstuvwxyz,next";
    const char *cursor = next_token(text, token, 20);
    EXPECT_STREQ(token, "abcdefghijklmnopqrst");
    EXPECT_EQ(token[21], '#') << "more than limit + 1 bytes written";
    EXPECT_EQ(cursor, text + 27);
    EXPECT_EQ(scan(text, 3), (std::vector<std::string>{"abc", "nex"}));
    // Even with no room for characters, each piece still counts as one token.
    EXPECT_EQ(scan("blk,blk", 0), (std::vector<std::string>{"", ""}));
}

TEST(Scan, NullAndEndCursors) {
    char token[4] = "old";
    EXPECT_EQ(next_token(nullptr, token, 3), SCAN_END);
    EXPECT_EQ(next_token(SCAN_END, token, 3), SCAN_END);
    EXPECT_STREQ(token, "old") << "the buffer is left alone at the end";
    const char *text = "ab,";
    const char *cursor = next_token(text, token, 3);
    EXPECT_EQ(cursor, text + 3) << "after a final delimiter the cursor points at the NUL";
    EXPECT_EQ(next_token(cursor, token, 3), nullptr);
    EXPECT_STREQ(token, "");
}

TEST(Scan, SkipBlanksSkipsSpacesAndTabsOnly) {
    const char *text = " \t \r x";
    // The CR at index 3 stops the skip, although another blank follows it.
    EXPECT_EQ(skip_blanks(text), text + 3);
    EXPECT_EQ(skip_blanks("abc")[0], 'a');
    const char *blank = "  ";
    EXPECT_EQ(skip_blanks(blank), blank + 2);
}

}  // namespace
