// The host program as people and scripts use it: its command line, its
// output and its exit status, run as a separate process from the staged tree.
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

namespace {

struct outcome {
    int status = -1;
    std::string out, err;
};

std::string read_file(const std::string &path) {
    std::string text;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return text;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
    fclose(f);
    return text;
}

#if defined(_WIN32)
// Quoted as the C runtime splits a command line: backslashes are literal
// except in front of a quote.
std::string quote(const std::string &arg) {
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            backslashes++;
        } else {
            if (c == '"') out.append(backslashes + 1, '\\');
            backslashes = 0;
        }
        out += c;
    }
    out.append(backslashes, '\\');
    return out + "\"";
}
#endif

// Runs xferhost with `args`, standard input from nowhere.
outcome xferhost(const std::vector<std::string> &args) {
#if defined(_WIN32)
    std::string command = "\"\"" + harness::stage_dir() + "xferhost.exe\"";
    for (const std::string &a : args) command += " " + quote(a);
    std::string err_path = harness::stage_dir() + "..\\tests\\xferhost.err";
    command += " < NUL 2> \"" + err_path + "\"\"";
    FILE *pipe = _popen(command.c_str(), "rb");
#else
    std::string command = "'" + harness::stage_dir() + "xferhost'";
    for (const std::string &a : args) command += " '" + a + "'";
    std::string err_path = harness::stage_dir() + "../tests/xferhost.err";
    command += " < /dev/null 2> '" + err_path + "'";
    FILE *pipe = popen(command.c_str(), "r");
#endif
    outcome o;
    if (!pipe) return o;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) o.out.append(chunk, n);
#if defined(_WIN32)
    o.status = _pclose(pipe);
    std::string crlf = o.out;
    o.out.clear();
    for (size_t i = 0; i < crlf.size(); i++)
        if (!(crlf[i] == '\r' && i + 1 < crlf.size() && crlf[i + 1] == '\n')) o.out += crlf[i];
#else
    int raw = pclose(pipe);
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
    o.err = read_file(err_path);
    return o;
}

struct host_case {
    std::vector<std::string> args;
    int status;
    const char *out;  // the whole standard output
};

TEST(Xferhost, PrintsNameResultParametersAndReports) {
    const host_case cases[] = {
        {{"framing", "--keys", "space,end,enter"}, 0,
         "name: \"ASTM 1381\"\nresult: 0\nparams: \"blk\"\n"},
        {{"framing", "--params", "blk", "--keys", "esc"}, 0,
         "name: \"ASTM 1381\"\nresult: 1\nparams: \"blk\"\n"},
        {{"rawline", "--params", "xx,CB", "--keys", "enter"}, 0,
         "name: \"No protocol\"\nresult: 0\nparams: \"cb\"\n"},
        {{"rawline", "--null-params", "--keys", "enter"}, 0,
         "name: \"No protocol\"\nresult: 0\nparams: (null)\n"},
        {{"framing", "--params", "bl\\r\\nk\\x01\\\\", "--keys", ""}, 0,
         "name: \"ASTM 1381\"\nresult: 1\nparams: \"bl\\r\\nk\\x01\\\\\"\n"},
        {{"framing", "--home", "Q:\\none\\", "--fallback", "-2", "--source", "ABC", "--keys", "esc"}, 0,
         "name: \"ASTM 1381\"\nresult: 2\nparams: \"\"\n"
         "report: code=0x80007530 source=\"ABC\" text=\"Q:\\\\none\\\\DLLS\\\\XFER\\\\Framing_.L-02\"\n"},
        {{"framing", "--screen-set", "0", "--attrs", "1,2,3,4", "--keys", "x,esc"}, 0,
         "name: \"ASTM 1381\"\nresult: 1\nparams: \"\"\n"},
        {{"--version"}, 0, "xferhost (xfer-plugins) " XFER_VERSION "\n"},
    };
    for (const host_case &c : cases) {
        outcome o = xferhost(c.args);
        std::string what;
        for (const std::string &a : c.args) what += a + " ";
        EXPECT_EQ(o.status, c.status) << what << "\n" << o.err;
        EXPECT_EQ(o.out, c.out) << what;
    }
}

TEST(Xferhost, RefusesBadCommandLinesWithStatusTwo) {
    const std::vector<std::string> cases[] = {
        {},
        {"framing", "--bogus"},
        {"framing", "--fallback", "40000"},
        {"framing", "--screen-set", "12x"},
        {"framing", "--params", "\\x00"},
        {"framing", "--params", "\\q"},
        {"framing", "--keys", "enter,nosuchkey"},
        {"framing", "--attrs", "1,2,3"},
        {"framing", "--source", "NINECHARS"},
        {"framing", "rawline"},
        {"no/such/plugin.so", "--keys", "esc"},
    };
    for (const std::vector<std::string> &args : cases) {
        outcome o = xferhost(args);
        std::string what;
        for (const std::string &a : args) what += a + " ";
        EXPECT_EQ(o.status, 2) << what;
        EXPECT_TRUE(o.out.empty()) << what << ": " << o.out;
        EXPECT_NE(o.err.find("xferhost: "), std::string::npos) << what << ": " << o.err;
    }
}

TEST(Xferhost, WithoutATerminalOrKeysItSaysSoAndExitsTwo) {
    outcome o = xferhost({"framing"});
    EXPECT_EQ(o.status, 2);
    EXPECT_TRUE(o.out.empty()) << o.out;
    EXPECT_NE(o.err.find("--keys"), std::string::npos) << o.err;
}

TEST(Xferhost, ScreenShowsTheDialogAsTheRunEnded) {
    outcome o = xferhost({"framing", "--params", "blk", "--keys", "x", "--screen"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("result: 1\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("\xE2\x88\x9A"), std::string::npos) << "no check mark drawn:\n" << o.out;
    EXPECT_NE(o.out.find("ASTM 1381"), std::string::npos) << o.out;
}

TEST(Xferhost, ChecksScreenFilesForThePluginTheyAreFor) {
    std::string dir = harness::samples_dir() + "DLLS/XFER/";
    struct check_case {
        const char *plugin;
        std::string file;
        int status;
    };
    const check_case cases[] = {
        {"framing", dir + "Framing_.L00", 0},
        {"framing", dir + "Framing_.L01", 0},
        {"rawline", dir + "Rawline_.L00", 0},
        {"rawline", dir + "Rawline_.L01", 0},
        {"rawline", dir + "Framing_.L01", 1},  // lacks fields 2 and 5
        {"framing", dir + "Framing_.L99", 1},  // missing
    };
    for (const check_case &c : cases) {
        outcome o = xferhost({c.plugin, "--check", c.file});
        EXPECT_EQ(o.status, c.status) << c.plugin << " " << c.file << "\n" << o.err;
        if (c.status != 0) EXPECT_FALSE(o.err.empty()) << "no reason given for " << c.file;
    }
}

}  // namespace
