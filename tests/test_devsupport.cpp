// The development tools' shared pieces: C escapes as the host program and
// the toolkit show texts, hex digits, and reading a whole file.
#include <errno.h>
#include <stdio.h>
#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <string>

#include <gtest/gtest.h>

#include "escapes.h"
#include "files.h"
#include "harness.h"
#include "process.h"

namespace {

TEST(Escapes, QuotedAndBareFollowTheirOwnRules) {
    const struct {
        std::string text;
        const char *quoted;  // as the host program prints a text
        const char *bare;    // as the toolkit names a word in a message
    } cases[] = {
        {"blk", "\"blk\"", "blk"},
        {"", "\"\"", ""},
        {"a\"b", "\"a\\\"b\"", "a\"b"},  // a quote matters only between quotes
        {"a\\b", "\"a\\\\b\"", "a\\\\b"},
        {"\t\r\n", "\"\\t\\r\\n\"", "\\x09\\x0D\\x0A"},
        {std::string("\0\x01\x1F", 3), "\"\\x00\\x01\\x1F\"", "\\x00\\x01\\x1F"},
        {" ~\x7F\x80\xFF", "\" ~\\x7F\\x80\\xFF\"", " ~\\x7F\\x80\\xFF"},
    };
    for (const auto &c : cases) {
        const std::string shown = harness::show(c.text.data(), c.text.size());
        EXPECT_EQ(devsupport::quoted(c.text.data(), c.text.size()), c.quoted) << shown;
        EXPECT_EQ(devsupport::c_escaped(c.text.data(), c.text.size(), false), c.bare) << shown;
    }
}

TEST(Escapes, HexDigits) {
    const struct {
        char c;
        int value;
    } cases[] = {
        {'0', 0}, {'9', 9}, {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15},
        {'g', -1}, {'G', -1}, {'/', -1}, {':', -1}, {'@', -1}, {'`', -1}, {'x', -1}, {'\0', -1},
    };
    for (const auto &c : cases) EXPECT_EQ(devsupport::hex_digit(c.c), c.value) << harness::show(&c.c, 1);
}

// A file beside the test program.
std::string scratch(const char *name) { return devsupport::program_directory() + name; }

void write_bytes(const std::string &path, const std::string &bytes) {
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

TEST(Files, ReadsAWholeFileAfterWhatIsThere) {
    const std::string path = scratch("devsupport-read.bin");
    std::string bytes(200000, 'x');
    bytes[0] = '\0';
    bytes[100000] = '\r';
    bytes += "\n\x1A\xFF";
    write_bytes(path, bytes);
    std::string data = "kept:";
    devsupport::file_read r = devsupport::read_file(path, &data);
    EXPECT_EQ(r.status, devsupport::read_done);
    EXPECT_TRUE(data == "kept:" + bytes) << data.size() << " bytes";
    remove(path.c_str());
}

TEST(Files, SaysWhatStoppedTheRead) {
    const std::string file = scratch("devsupport-five.txt"), missing = scratch("devsupport-missing.txt");
    // Without its last separator: the Windows C runtime finds no directory
    // named with one.
    std::string directory = devsupport::program_directory();
    directory.pop_back();
    write_bytes(file, "12345");
    const std::string big = file + ".big";
    write_bytes(big, std::string(131073, 'x'));
    remove(missing.c_str());
    const struct {
        std::string name;
        devsupport::read_rules rules;
        devsupport::read_status status;
        const char *kind;
        int error;  // 0: not checked
    } cases[] = {
        {missing, {}, devsupport::read_cannot_open, nullptr, ENOENT},
        {missing, {true, SIZE_MAX}, devsupport::read_cannot_open, nullptr, ENOENT},
        {file, {true, 5}, devsupport::read_done, nullptr, 0},
        {file, {false, 4}, devsupport::read_too_large, nullptr, 0},
        {file, {true, 4}, devsupport::read_too_large, nullptr, 0},
        // Past a chunk of reading: one byte more than the most is refused,
        // not cut off at the most.
        {big, {true, 131072}, devsupport::read_too_large, nullptr, 0},
        {big, {false, 131073}, devsupport::read_done, nullptr, 0},
        {directory, {true, SIZE_MAX}, devsupport::read_not_regular, "a directory", 0},
#if defined(_WIN32)
        {directory, {}, devsupport::read_cannot_open, nullptr, 0},  // the C runtime opens no directory
#else
        {directory, {}, devsupport::read_failed, nullptr, EISDIR},
        {"/dev/null", {true, SIZE_MAX}, devsupport::read_not_regular, "a device", 0},
#endif
    };
    for (const auto &c : cases) {
        std::string data;
        devsupport::file_read r = devsupport::read_file(c.name, &data, c.rules);
        const std::string what = c.name + (c.rules.regular_only ? " (regular only)" : "") + " most " +
                                 std::to_string(c.rules.most);
        EXPECT_EQ(r.status, c.status) << what;
        EXPECT_STREQ(r.kind ? r.kind : "(none)", c.kind ? c.kind : "(none)") << what;
        if (c.error) EXPECT_EQ(r.error, c.error) << what;
        if (r.status == devsupport::read_done) EXPECT_EQ(data.size(), c.name == big ? 131073u : 5u) << what;
    }
    remove(file.c_str());
    remove(big.c_str());
}

#if !defined(_WIN32)
// A FIFO with no writer would hold an ordinary open for ever: it is refused
// without waiting. Should it wait after all, the alarm ends the test
// program rather than let it hang.
TEST(Files, RefusesAFifoWithoutWaiting) {
    const std::string fifo = scratch("devsupport-fifo");
    remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << fifo;
    std::string data;
    alarm(20);
    devsupport::file_read r = devsupport::read_file(fifo, &data, {true, SIZE_MAX});
    alarm(0);
    EXPECT_EQ(r.status, devsupport::read_not_regular);
    EXPECT_STREQ(r.kind ? r.kind : "(none)", "a FIFO");
    remove(fifo.c_str());
}
#endif

}  // namespace
