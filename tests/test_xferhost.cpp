// The host program as people and scripts use it: its command line, its
// output and its exit status, run as a separate process from the staged tree.
#include <stdio.h>
#include <stdlib.h>
#if defined(_WIN32)
#include <windows.h>
#endif

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.h"
#include "harness.h"

namespace {

struct outcome {
    int status = -1;
    std::string out, err;
};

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

void write_file(const std::string &path, const std::string &text) {
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

std::string tests_dir() {
#if defined(_WIN32)
    return harness::stage_dir() + "..\\tests\\";
#else
    return harness::stage_dir() + "../tests/";
#endif
}

// Runs xferhost with `args`, standard input from nowhere; on Linux
// `detached` runs it without a controlling terminal, whatever ctest has.
#if defined(_WIN32)
// Without a console: a process of its own, detached, with its output in files.
outcome run_detached(const std::vector<std::string> &args) {
    outcome o;
    std::string command = quote(harness::stage_dir() + "xferhost.exe");
    for (const std::string &a : args) command += " " + quote(a);
    const std::string out_path = tests_dir() + "xferhost.out", err_path = tests_dir() + "xferhost.err";
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileA(out_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    HANDLE err = CreateFileA(err_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    HANDLE nothing = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ, &inherit, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA start = {};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = nothing;
    start.hStdOutput = out;
    start.hStdError = err;
    PROCESS_INFORMATION process;
    if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr, nullptr, &start,
                       &process)) {
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD status = 0;
        GetExitCodeProcess(process.hProcess, &status);
        o.status = static_cast<int>(status);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    for (HANDLE h : {out, err, nothing}) CloseHandle(h);
    o.out = fixture::slurp(out_path);
    o.err = fixture::slurp(err_path);
    return o;
}
#endif

outcome xferhost(const std::vector<std::string> &args, bool detached = false) {
#if defined(_WIN32)
    if (detached) return run_detached(args);
    std::string command = "\"\"" + harness::stage_dir() + "xferhost.exe\"";
    for (const std::string &a : args) command += " " + quote(a);
    std::string err_path = harness::stage_dir() + "..\\tests\\xferhost.err";
    command += " < NUL 2> \"" + err_path + "\"\"";
    FILE *pipe = _popen(command.c_str(), "rb");
#else
    std::string command = std::string(detached ? "setsid " : "") + "'" + harness::stage_dir() + "xferhost'";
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
    o.err = fixture::slurp(err_path);
    for (std::string *text : {&o.out, &o.err}) {  // the C runtime's text mode
        std::string crlf = *text;
        text->clear();
        for (size_t i = 0; i < crlf.size(); i++)
            if (!(crlf[i] == '\r' && i + 1 < crlf.size() && crlf[i + 1] == '\n')) *text += crlf[i];
    }
#else
    int raw = pclose(pipe);
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    o.err = fixture::slurp(err_path);
#endif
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
    outcome o = xferhost({"framing"}, true);
    EXPECT_EQ(o.status, 2);
    EXPECT_TRUE(o.out.empty()) << o.out;
    EXPECT_NE(o.err.find("--keys"), std::string::npos) << o.err;
#if !defined(_WIN32)
    EXPECT_NE(o.err.find("no controlling terminal"), std::string::npos) << o.err;
#endif
}

// A key name that is not one is named, in one line, without the usage text.
TEST(Xferhost, NamesAnUnknownKeyName) {
    const std::string file = tests_dir() + "bad-keys.txt";
    write_file(file, "enter\nspace\nbogus2\n");
    const struct {
        std::vector<std::string> args;
        const char *err;
    } cases[] = {
        {{"framing", "--keys", "enter,bogus"},
         "xferhost: --keys: unknown key name \"bogus\" (xferhost --help lists the names)\n"},
        {{"framing", "--keys", "enter,,esc"},
         "xferhost: --keys: unknown key name \"\" (xferhost --help lists the names)\n"},
        {{"framing", "--keys-file", file},
         "xferhost: --keys-file: unknown key name \"bogus2\" (xferhost --help lists the names)\n"},
    };
    for (const auto &c : cases) {
        outcome o = xferhost(c.args);
        EXPECT_EQ(o.status, 2) << c.args.back();
        EXPECT_EQ(o.err, c.err) << c.args.back();
        EXPECT_TRUE(o.out.empty()) << o.out;
    }
}

// Inputs longer than a Windows command line can carry come from files: a
// parameter string of 1 MiB whose one "BLK" is at its very end, and a
// script of 100,000 keys whose count of spaces decides the answer.
TEST(Xferhost, TakesLongInputsFromFiles) {
    const std::string params = tests_dir() + "long-params.txt", keys = tests_dir() + "long-keys.txt";
    std::string text;
    while (text.size() < 1048576 - 4) text += "xyz ";
    text += "\tBLK";
    write_file(params, text);
    std::string script;
    for (int i = 0; i < 99998; i++) script += "space\n";
    script += "end\r\nenter\n";
    write_file(keys, script);
    outcome o = xferhost({"framing", "--params-file", params, "--keys-file", keys});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "name: \"ASTM 1381\"\nresult: 0\nparams: \"blk\"\n");
    // One space fewer flips the answer: every key was read.
    script = "space\n" + script;
    write_file(keys, script);
    o = xferhost({"framing", "--params-file", params, "--keys-file", keys});
    EXPECT_EQ(o.out, "name: \"ASTM 1381\"\nresult: 0\nparams: \"\"\n");

    write_file(params, std::string("blk\0xyz", 7));
    o = xferhost({"framing", "--params-file", params, "--keys", "esc"});
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("NUL"), std::string::npos) << o.err;
    o = xferhost({"framing", "--params-file", tests_dir() + "no-such-file", "--keys", "esc"});
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("no-such-file"), std::string::npos) << o.err;
}

// The host library's home directory ends with a separator; --home gets one.
TEST(Xferhost, HomeGetsItsSeparator) {
#if defined(_WIN32)
    const char *given = "Q:\\none", *named = "Q:\\\\none\\\\DLLS";
#else
    const char *given = "/none", *named = "/none/DLLS";
#endif
    outcome o = xferhost({"framing", "--home", given, "--keys", "esc"});
    EXPECT_NE(o.out.find(std::string("text=\"") + named), std::string::npos) << o.out;
}

// Each screen file refused is named with its reason on standard error, and
// so is the file the dialog came from.
TEST(Xferhost, SaysWhichScreenFilesWereRefusedAndWhy) {
    fixture::home broken("xferhost-broken"), alone("xferhost-alone");
    for (const fixture::home *h : {&broken, &alone}) h->put("Framing_.L02", "screenkit 1\ndialog popup\n  sizes 9 42\nend\n");
    broken.copy_staged("Framing_.L00", "Framing_.L00");
#if defined(_WIN32)
    const std::string l02 = "DLLS\\XFER\\Framing_.L02", l00 = "DLLS\\XFER\\Framing_.L00";
#else  // the toolkit names files with the separators it opened them by
    const std::string l02 = "DLLS/XFER/Framing_.L02", l00 = "DLLS/XFER/Framing_.L00";
#endif

    outcome o = xferhost({"framing", "--home", broken.path, "--screen-set", "2", "--keys", "esc"});
    EXPECT_NE(o.err.find("xferhost: screen file refused: " + broken.path + l02 + ":3: "), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("xferhost: dialog popup from " + broken.path + l00 + "\n"), std::string::npos) << o.err;
    EXPECT_NE(o.out.find("result: 1\n"), std::string::npos) << o.out;

    o = xferhost({"framing", "--home", alone.path, "--screen-set", "2", "--keys", "esc"});
    EXPECT_NE(o.err.find("xferhost: screen file refused: " + alone.path + l02 + ":3: "), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("xferhost: screen file refused: " + alone.path + l00 + ": cannot open"), std::string::npos)
        << o.err;
    EXPECT_EQ(o.err.find("dialog popup from"), std::string::npos) << o.err;
    EXPECT_NE(o.out.find("result: 2\n"), std::string::npos) << o.out;
}

TEST(Xferhost, ScreenShowsTheDialogAsTheRunEnded) {
    outcome o = xferhost({"framing", "--params", "blk", "--keys", "x", "--screen"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("result: 1\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("\xE2\x88\x9A"), std::string::npos) << "no check mark drawn:\n" << o.out;
    EXPECT_NE(o.out.find("ASTM 1381"), std::string::npos) << o.out;
}

// Screen set 02 is German, in code page 437: both dialogs run from it and
// show its letters as they are.
TEST(Xferhost, GermanSampleSetRunsBothDialogs) {
    const struct {
        std::vector<std::string> args;
        const char *answer;
        const char *shown;  // UTF-8 of what the grid shows
    } cases[] = {
        {{"framing", "--screen-set", "2", "--keys", "space,end,enter", "--screen"}, "params: \"blk\"\n",
         "[OK] \xC3\xBC" "bernehmen  [Abbrechen]"},
        {{"framing", "--screen-set", "2", "--params", "blk", "--keys", "space,tab,tab,tab,enter", "--screen"},
         "result: 1\nparams: \"blk\"\n", "Ger\xC3\xA4t"},
        {{"rawline", "--screen-set", "2", "--params", "cb", "--keys", "up,space,end,enter", "--screen"},
         "params: \"cd\"\n", "schlie\xC3\x9F" "t das Fenster und l\xC3\xA4sst alles."},
    };
    for (const auto &c : cases) {
        outcome o = xferhost(c.args);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_NE(o.out.find(c.answer), std::string::npos) << o.out;
        EXPECT_NE(o.out.find(c.shown), std::string::npos) << o.out;
        EXPECT_NE(o.err.find("L02"), std::string::npos) << "the dialog came from set 02: " << o.err;
    }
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

// The checker knows the names only from the symbol list the loaded
// plug-in hands to the toolkit: its suggestions name what that list holds.
TEST(Xferhost, CheckerSuggestsTheNamesThePluginHandsOver) {
    const std::string path = tests_dir() + "misspelt.L01";
    write_file(path, "screenkit 1\ndialog popup\n  title \"x\"\n  size 9 42\n  class sedwin_class\n"
                     "  border bd_prompt\n  field 0 My_Gmenu_Funcs at 7 4 width 2 text \"OK\"\nend\n");
    const std::string suggestions[] = {
        ":5: unknown symbol \"sedwin_class\" (not in the symbol list); did you mean sedwin_Class? "
        "A window class ($10) may be sedwin_Class",
        ":7: unknown symbol \"My_Gmenu_Funcs\" (not in the symbol list); did you mean my_gmenu_funcs? "
        "A field behaviour ($0) may be my_gmenu_funcs or my_string_funcs",
    };
    for (const char *plugin : {"framing", "rawline"}) {
        outcome o = xferhost({plugin, "--check", path});
        EXPECT_EQ(o.status, 1) << plugin << "\n" << o.err;
        for (const std::string &s : suggestions)
            EXPECT_NE(o.err.find(path + s), std::string::npos) << plugin << ": no \"" << s << "\" in\n" << o.err;
    }
    remove(path.c_str());
}

}  // namespace

namespace {

// What the checker advises for a UTF-8 file works on each platform: the
// converted file is fit and the checker has nothing more to say; a file
// that cannot be converted leaves nothing written.
TEST(Xferhost, FollowingTheCheckersAdviceGivesAFitFile) {
    const std::string french = std::string(XFER_SOURCE_DIR) + "/tests/toolkit/files/check/french.utf8";
    const std::string out = tests_dir() + "french.L01", snowman = tests_dir() + "snowman.utf8";
    remove(out.c_str());
    outcome o = xferhost({"framing", "--check", french});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("convert the file with xferhost --convert " + french + " NEW-FILE"), std::string::npos) << o.err;

    o = xferhost({"--convert", french, out});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find(french + ": written to " + out + " in code page 437"), std::string::npos) << o.err;
    o = xferhost({"framing", "--check", out});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_NE(o.out.find("fit for \"ASTM 1381\""), std::string::npos) << o.out;

    remove(out.c_str());
    write_file(snowman, "screenkit 1\n# \xE2\x98\x83\n");
    o = xferhost({"--convert", snowman, out});
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_NE(o.err.find(snowman + ":2: \xE2\x98\x83 (U+2603) is not in code page 437"), std::string::npos) << o.err;
    FILE *f = fopen(out.c_str(), "rb");
    EXPECT_EQ(f, nullptr) << out << " was written";
    if (f) fclose(f);
    o = xferhost({"--convert", snowman});
    EXPECT_EQ(o.status, 2) << o.err;
    remove(snowman.c_str());
}

#if !defined(_WIN32)
// A hundred problems under a long path: every line whole, and the line
// that says the checker stopped.
TEST(Xferhost, CheckerReportsAHundredProblemsUnderALongPath) {
    std::string path = tests_dir();
    for (int i = 0; i < 1000; i++) path += "./";
    path += "many.L01";
    std::string text = "screenkit 1\n";
    for (int i = 0; i < 150; i++) text += "colour blue\n";
    write_file(path, text);
    outcome o = xferhost({"framing", "--check", path});
    EXPECT_EQ(o.status, 1);
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = o.err.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(o.err.substr(at, end - at));
    ASSERT_EQ(lines.size(), 101u) << o.err.substr(0, 400);
    EXPECT_EQ(lines[99], path + ":101: unknown keyword \"colour\"");
    EXPECT_EQ(lines[100], path + ":102: 100 problems so far; the rest of the file is not read");
    EXPECT_EQ(o.err.back(), '\n');
    remove(path.c_str());
}
#endif

}  // namespace
