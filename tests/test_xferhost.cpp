// The host program as people and scripts use it: its command line, its
// output and its exit status, run as a separate process from the staged tree.
#include <stdio.h>
#include <stdlib.h>
#if defined(_WIN32)
#include <windows.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.h"
#include "harness.h"
#if defined(_WIN32)
#include "wide.h"
#endif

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
// Without a console: a process of its own, detached, with its output in
// files; `unwritable`: its standard output a handle it cannot write.
outcome run_detached(const std::vector<std::string> &args, bool unwritable) {
    outcome o;
    std::string command = quote(harness::stage_dir() + "xferhost.exe");
    for (const std::string &a : args) command += " " + quote(a);
    const std::string out_path = tests_dir() + "xferhost.out", err_path = tests_dir() + "xferhost.err";
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileA(out_path.c_str(), unwritable ? GENERIC_READ : GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS, 0, nullptr);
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

// How a run's standard output goes.
enum run_mode {
    attached,    // a pipe to the test
    detached,    // Linux: without a controlling terminal; Windows: without a console
    unwritable,  // somewhere every write fails: Linux /dev/full, Windows a handle opened read-only
};

// `stage`: the staged tree to run xferhost from, with its last separator.
outcome xferhost(const std::vector<std::string> &args, run_mode mode = attached,
                 const std::string &stage = harness::stage_dir()) {
#if defined(_WIN32)
    if (mode != attached) return run_detached(args, mode == unwritable);
    std::string command = "\"\"" + stage + "xferhost.exe\"";
    for (const std::string &a : args) command += " " + quote(a);
    std::string err_path = tests_dir() + "xferhost.err";
    command += " < NUL 2> \"" + err_path + "\"\"";
    // Wide, so that a stage outside the ANSI code page is named as it is.
    FILE *pipe = _wpopen(devsupport::widened(command).c_str(), L"rb");
#else
    std::string command = std::string(mode == detached ? "setsid " : "") + "'" + stage + "xferhost'";
    for (const std::string &a : args) command += " '" + a + "'";
    std::string err_path = tests_dir() + "xferhost.err";
    command += std::string(" < /dev/null") + (mode == unwritable ? " > /dev/full" : "") + " 2> '" + err_path + "'";
    FILE *pipe = popen(command.c_str(), "r");
#endif
    outcome o;
    if (!pipe) return o;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) o.out.append(chunk, n);
#if defined(_WIN32)
    o.status = _pclose(pipe);
    o.err = fixture::slurp(err_path);  // the bytes as they are: a line ends in LF, as on Linux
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

// To a pipe the results are the same bytes on both platforms: UTF-8 for
// --screen, and every line ends in LF, never CR LF.
TEST(Xferhost, WritesToAPipeInUtf8WithLinuxLineEnds) {
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"framing", "--params", "blk", "--keys", "esc", "--screen"},
          std::vector<std::string>{"--version"}}) {
        outcome o = xferhost(args);
        ASSERT_EQ(o.status, 0) << args[0];
        EXPECT_NE(o.out.find('\n'), std::string::npos) << args[0] << ": no line in\n" << o.out;
        EXPECT_EQ(o.out.find('\r'), std::string::npos) << args[0] << ": a CR in\n" << o.out;
        if (args[0] == "framing") EXPECT_NE(o.out.find("[\xE2\x88\x9A] blk"), std::string::npos) << o.out;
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
        {"framing", "--from", "windows-1252"},  // only with --convert
        {"--convert", "a.utf8", "a.L04", "--from"},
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

// A path that is not a plug-in is named with the reason, and nothing runs.
TEST(Xferhost, NamesAPluginThatCannotBeLoaded) {
#if defined(_WIN32)
    const std::string missing = tests_dir() + "no-such-plugin.dll", library = harness::stage_dir() + "hostlib.dll";
    const char *cannot_load = "cannot load (error 126)\n";
#else
    const std::string missing = tests_dir() + "no-such-plugin.so", library = harness::stage_dir() + "libhostlib.so";
    const char *cannot_load = "cannot open shared object file: No such file or directory\n";
#endif
    const struct {
        std::string path;
        std::string err;  // the end of standard error, after "xferhost: PATH: "
    } cases[] = {
        {missing, cannot_load},
        {library, "not a plug-in: it lacks one of dll_open_, dll_close_, get_name, setup_parms\n"},
    };
    for (const auto &c : cases) {
        outcome o = xferhost({c.path, "--keys", "esc"});
        EXPECT_EQ(o.status, 2) << c.path;
        EXPECT_TRUE(o.out.empty()) << c.path << ": " << o.out;
        const std::string head = "xferhost: " + c.path + ": ";
        EXPECT_EQ(o.err.compare(0, head.size(), head), 0) << c.path << ": " << o.err;
        EXPECT_GE(o.err.size(), c.err.size()) << c.path << ": " << o.err;
        if (o.err.size() >= c.err.size())
            EXPECT_EQ(o.err.substr(o.err.size() - c.err.size()), c.err) << c.path << ": " << o.err;
    }
}

// A plug-in named by a bare file name is the file of that name in the
// current directory, never one the library search path finds: here a copy
// of RAWLINE_ by the same name on LD_LIBRARY_PATH (Linux) or in the
// program's own directory (Windows), both searched before it.
TEST(Xferhost, APluginNamedByAFileNameIsInTheCurrentDirectory) {
#if defined(_WIN32)
    const std::string name = "named-plugin.dll", suffix = ".dll", decoy = harness::stage_dir() + name;
    const std::string staged = harness::stage_dir() + "DLLS\\XFER\\";
#else
    const std::string name = "named-plugin.so", suffix = ".so", decoy = tests_dir() + "search-path/" + name;
    const std::string staged = harness::stage_dir() + "DLLS/XFER/";
    std::filesystem::create_directory(tests_dir() + "search-path");
    setenv("LD_LIBRARY_PATH", (tests_dir() + "search-path").c_str(), 1);
#endif
    write_file(decoy, fixture::slurp(staged + "Rawline_" + suffix));
    remove(name.c_str());
    outcome o = xferhost({name, "--keys", "esc"});
    EXPECT_EQ(o.status, 2) << o.err;
    EXPECT_EQ(o.out, "") << "the library search path's " << name << " was loaded";
    write_file(name, fixture::slurp(staged + "Framing_" + suffix));
    o = xferhost({name, "--keys", "esc"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out.compare(0, 18, "name: \"ASTM 1381\"\n"), 0) << o.out;
#if !defined(_WIN32)
    unsetenv("LD_LIBRARY_PATH");
#endif
    remove(name.c_str());
    remove(decoy.c_str());
}

TEST(Xferhost, WithoutATerminalOrKeysItSaysSoAndExitsTwo) {
    outcome o = xferhost({"framing"}, detached);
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
    // Each file holds at most 1 MiB: one byte more is refused, naming the
    // limit, and so is an endless one, before it fills the memory.
    write_file(params, std::string(1048577, 'x'));
    write_file(keys, std::string(1048576, ','));
    std::vector<std::vector<std::string>> too_large = {{"framing", "--params-file", params, "--keys", "esc"},
                                                       {"framing", "--keys-file", params}};
#if !defined(_WIN32)
    too_large.push_back({"framing", "--params-file", "/dev/zero", "--keys", "esc"});
    too_large.push_back({"framing", "--keys-file", "/dev/zero"});
#endif
    for (const auto &args : too_large) {
        o = xferhost(args);
        EXPECT_EQ(o.status, 2) << args[2];
        EXPECT_EQ(o.err, "xferhost: " + args[1] + ": " + args[2] + ": larger than 1 MiB, the most an input file may hold\n");
    }
    o = xferhost({"framing", "--keys-file", keys});  // exactly 1 MiB: empty names, refused as such
    EXPECT_NE(o.err.find("unknown key name"), std::string::npos) << o.err;
    remove(params.c_str());
    remove(keys.c_str());
}

#if defined(_WIN32)
const char *const program_files[] = {"xferhost.exe", "hostlib.dll", "screenkit.dll"};
const char separator = '\\';
#else
const char *const program_files[] = {"xferhost", "libhostlib.so", "libscreenkit.so"};
const char separator = '/';
#endif

namespace fs = std::filesystem;

// A copy of the staged tree at `stage` (UTF-8, its last separator
// included): the program, the stand-ins and the samples, and with
// `plugins` the plug-ins' DLLS/ too, as the two packages unpack.
void copy_stage(const std::string &stage, bool plugins) {
    const fs::path from = fs::u8path(harness::stage_dir()), to = fs::u8path(stage);
    std::error_code error;
    fs::remove_all(to, error);
    fs::create_directories(to);
    for (const char *file : program_files) fs::copy_file(from / file, to / file);
    fs::copy(from / "samples", to / "samples", fs::copy_options::recursive);
    if (plugins) fs::copy(from / "DLLS", to / "DLLS", fs::copy_options::recursive);
}

// Unpacked without the plug-ins package, the developer package says where
// the plug-ins belong; a path that names no file is only named.
TEST(Xferhost, SaysThePluginsPackageBelongsBesideIt) {
    const std::string stage = tests_dir() + "devtools-alone" + separator;
    copy_stage(stage, false);
    const std::string hint = "xferhost: the staged plug-ins are missing: unpack the plug-ins package (xfer-plugins-" +
                             std::string(XFER_VERSION) + "-";
    for (const char *plugin : {"framing", "rawline"}) {
        outcome o = xferhost({plugin, "--keys", "esc"}, attached, stage);
        EXPECT_EQ(o.status, 2) << plugin << "\n" << o.err;
        EXPECT_TRUE(o.out.empty()) << plugin << ": " << o.out;
        EXPECT_NE(o.err.find(hint), std::string::npos) << plugin << "\n" << o.err;
        EXPECT_NE(o.err.find("-plugins."), std::string::npos) << plugin << "\n" << o.err;
        EXPECT_NE(o.err.find(std::string("devtools-alone") + separator + ", beside this program\n"), std::string::npos)
            << o.err;
    }
    outcome o = xferhost({tests_dir() + "no-such-plugin", "--keys", "esc"}, attached, stage);
    EXPECT_EQ(o.status, 2) << o.err;
    EXPECT_EQ(o.err.find("plug-ins package"), std::string::npos) << o.err;
}

// Run from a directory whose name the ANSI code page cannot spell, it
// loads its own plug-ins and finds its samples.
TEST(Xferhost, RunsFromADirectoryOutsideTheAnsiCodePage) {
    const std::string stage = tests_dir() + "\xD0\xB6\xD1\x83\xD0\xBA" + separator + "stage" + separator;  // жук
    copy_stage(stage, true);
    const host_case cases[] = {
        {{"framing", "--keys", "space,end,enter"}, 0, "name: \"ASTM 1381\"\nresult: 0\nparams: \"blk\"\n"},
        {{"rawline", "--params", "xx,CB", "--keys", "enter"}, 0, "name: \"No protocol\"\nresult: 0\nparams: \"cb\"\n"},
    };
    for (const host_case &c : cases) {
        outcome o = xferhost(c.args, attached, stage);
        EXPECT_EQ(o.status, c.status) << c.args[0] << "\n" << o.err;
        EXPECT_EQ(o.out, c.out) << c.args[0] << "\n" << o.err;
        EXPECT_NE(o.err.find("xferhost: dialog popup from "), std::string::npos) << c.args[0] << "\n" << o.err;
    }
    outcome o = xferhost({"framing", "--check", stage + "samples" + separator + "DLLS" + separator + "XFER" +
                                                    separator + "Framing_.L01"},
                         attached, stage);
    EXPECT_EQ(o.status, 0) << o.err;
    std::error_code error;
    fs::remove_all(fs::u8path(tests_dir() + "\xD0\xB6\xD1\x83\xD0\xBA"), error);
}

// The host library's home directory ends with a separator; --home gets one
// unless it ends with either separator already.
TEST(Xferhost, HomeGetsItsSeparator) {
    const struct {
        const char *given;
        const char *named;  // the start of the report's text, escaped
    } cases[] = {
#if defined(_WIN32)
        {"Q:\\none", "Q:\\\\none\\\\DLLS"},
        {"Q:\\none\\", "Q:\\\\none\\\\DLLS"},
        {"Q:\\none/", "Q:\\\\none/DLLS"},
#else
        {"/none", "/none/DLLS"},
        {"/none/", "/none/DLLS"},
        {"/none\\", "/none\\\\DLLS"},
#endif
    };
    for (const auto &c : cases) {
        outcome o = xferhost({"framing", "--home", c.given, "--keys", "esc"});
        EXPECT_NE(o.out.find(std::string("text=\"") + c.named), std::string::npos) << c.given << "\n" << o.out;
    }
}

// Screen-set numbers are decimal, as the host writes them into a file's
// name: 09 is set 9 and 010 set 10, never an octal number.
TEST(Xferhost, ScreenSetNumbersAreDecimal) {
    // The plug-in names its files with the host's separators.
#if defined(_WIN32)
    const std::string home = "Q:\\none\\", escaped = "Q:\\\\none\\\\DLLS\\\\XFER\\\\";
#else
    const std::string home = "/none/", escaped = "/none/DLLS\\\\XFER\\\\";
#endif
    const struct {
        std::vector<std::string> args;
        std::string err;  // a refusal on standard error; empty: none looked for
        std::string out;  // the report on standard output; empty: none looked for
    } cases[] = {
        {{"--screen-set", "09"}, "Framing_.L09: cannot open", ""},
        {{"--screen-set", "010"}, "Framing_.L10: cannot open", ""},
        {{"--screen-set", "-07"}, "Framing_.L-07: cannot open", ""},
        {{"--fallback", "010"}, "", "text=\"" + escaped + "Framing_.L10\""},
        {{"--fallback", "-010"}, "", "text=\"" + escaped + "Framing_.L-10\""},
        // The ends of the 16-bit range, and the hex form --attrs offers.
        {{"--fallback", "-32768"}, "", "text=\"" + escaped + "Framing_.L-32768\""},
        {{"--fallback", "32767"}, "", "text=\"" + escaped + "Framing_.L32767\""},
        {{"--attrs", "0x70,0x2F,0x1f,0xFF"}, "", ""},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = {"framing", "--home", home, "--keys", "esc"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        outcome o = xferhost(args);
        EXPECT_EQ(o.status, 0) << c.args[0] << " " << c.args[1] << "\n" << o.err;
        if (!c.err.empty()) EXPECT_NE(o.err.find(c.err), std::string::npos) << c.args[1] << "\n" << o.err;
        if (!c.out.empty()) EXPECT_NE(o.out.find(c.out), std::string::npos) << c.args[1] << "\n" << o.out;
    }
    const std::vector<std::string> refused[] = {
        {"--screen-set", "0x10"}, {"--screen-set", " 9"}, {"--fallback", "0x7"}, {"--attrs", "1,2,3,0x"},
        {"--fallback", "-32769"}, {"--fallback", "32768"}, {"--attrs", "0x70,0x2F,0x1F,0x100"},
    };
    for (const std::vector<std::string> &args : refused) {
        outcome o = xferhost({"framing", args[0], args[1], "--keys", "esc"});
        EXPECT_EQ(o.status, 2) << args[0] << " " << args[1];
        EXPECT_NE(o.err.find("xferhost: " + args[0] + ": "), std::string::npos) << args[1] << "\n" << o.err;
    }
}

// Output that cannot be written is a failure: status 2 and a line on
// standard error, whatever was being written.
TEST(Xferhost, AFailedWriteOfTheOutputExitsTwo) {
    const std::string l01 = harness::samples_dir() + "DLLS/XFER/Framing_.L01";
    const std::vector<std::string> cases[] = {
        {"framing", "--keys", "space,end,enter"},
        {"framing", "--params", "blk", "--keys", "x", "--screen"},
        {"framing", "--check", l01},
        {"--version"},
        {"--help"},
    };
    for (const std::vector<std::string> &args : cases) {
        std::string what;
        for (const std::string &a : args) what += a + " ";
        outcome o = xferhost(args, unwritable);
        EXPECT_EQ(o.status, 2) << what << "\n" << o.err;
        EXPECT_NE(o.err.find("xferhost: cannot write to standard output: "), std::string::npos) << what << "\n"
                                                                                                << o.err;
        EXPECT_EQ(o.err.find('\r'), std::string::npos) << what << ": a line ends in LF, as on Linux\n" << o.err;
    }
}

// A plug-in whose get_name fails gives no name to show: the run stops
// there, without reading what get_name never wrote.
TEST(Xferhost, RefusesAPluginWhoseGetNameFails) {
#if defined(_WIN32)
    const std::string nameless = tests_dir() + "Nameless.dll";
#else
    const std::string nameless = tests_dir() + "Nameless.so";
#endif
    for (const char *run : {"--keys", "--check"}) {
        outcome o = xferhost({nameless, run, run == std::string("--keys") ? "esc" : harness::samples_dir()});
        EXPECT_EQ(o.status, 2) << run << "\n" << o.err;
        EXPECT_TRUE(o.out.empty()) << run << ": " << o.out;
        EXPECT_EQ(o.err, "xferhost: " + nameless + ": get_name failed (it returned 1)\n") << run;
    }
}

#if !defined(_WIN32)
// A plug-in with an import that no library has is refused when it loads,
// naming the routine, before any of its routines runs: bound only when
// called, it would give its name and then end the host in setup_parms.
TEST(Xferhost, RefusesAPluginWithAMissingImportWhenItLoads) {
    const std::string unbound = tests_dir() + "Unbound.so";
    outcome o = xferhost({unbound, "--keys", "esc"});
    EXPECT_EQ(o.status, 2) << o.err;
    EXPECT_TRUE(o.out.empty()) << o.out;
    EXPECT_EQ(o.err.rfind("xferhost: " + unbound + ": ", 0), 0u) << o.err;
    EXPECT_NE(o.err.find("undefined symbol: routine_no_library_has"), std::string::npos) << o.err;
}
#endif

// The files the options read come back as their bytes: a CR LF is two
// bytes and a Ctrl-Z byte is data, on Windows as on Linux.
TEST(Xferhost, ReadsInputFilesAsTheirBytes) {
    const std::string params = tests_dir() + "bytes-params.txt", keys = tests_dir() + "bytes-keys.txt";
    const struct {
        std::string bytes;
        const char *shown;  // the params line after a cancelled run
    } cases[] = {
        {"blk\r\n", "params: \"blk\\r\\n\"\n"},
        {"\x1A" "blk", "params: \"\\x1Ablk\"\n"},
        {"blk\x1A\r\n\x1A", "params: \"blk\\x1A\\r\\n\\x1A\"\n"},
        {"\r\n\r\n", "params: \"\\r\\n\\r\\n\"\n"},
    };
    for (const auto &c : cases) {
        write_file(params, c.bytes);
        outcome o = xferhost({"framing", "--params-file", params, "--keys", "esc"});
        EXPECT_EQ(o.status, 0) << c.shown << o.err;
        EXPECT_NE(o.out.find(c.shown), std::string::npos) << "wanted " << c.shown << "in\n" << o.out;
    }
    // A Ctrl-Z after a key name is part of it, not the end of the file.
    write_file(keys, "space\r\nesc\x1A\r\n");
    outcome o = xferhost({"framing", "--keys-file", keys});
    EXPECT_EQ(o.status, 2) << o.out;
    EXPECT_EQ(o.err, "xferhost: --keys-file: unknown key name \"esc\\x1A\" (xferhost --help lists the names)\n");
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

// A file saved as Windows-1252 ("ANSI") is warned of by the checker, which
// names the option; converted with it, the file is the one the UTF-8 source
// gives, and fit. Without it the converter says which option it needs.
TEST(Xferhost, FollowingTheCheckersAdviceForAnAnsiFile) {
    const std::string files = std::string(XFER_SOURCE_DIR) + "/tests/toolkit/files/convert/";
    const std::string ansi = files + "spanish.cp1252", out = tests_dir() + "spanish.L04";
    remove(out.c_str());
    outcome o = xferhost({"framing", "--check", ansi});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("convert it with xferhost --convert " + ansi + " NEW-FILE --from windows-1252"),
              std::string::npos) << o.err;

    o = xferhost({"--convert", ansi, out});
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_NE(o.err.find(ansi + ":2: the byte F1 is not UTF-8: if the file was saved as Windows-1252 (Notepad's "
                         "\"ANSI\"), convert it with --from windows-1252"), std::string::npos) << o.err;
    o = xferhost({"--convert", ansi, out, "--from", "windows-1252"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find(ansi + ": written to " + out + " in code page 437 from windows-1252"), std::string::npos)
        << o.err;
    EXPECT_EQ(fixture::slurp(out), fixture::slurp(files + "spanish.L04"));
    o = xferhost({"framing", "--check", out});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    remove(out.c_str());
}

#if defined(_WIN32)
// The converter creates and names its files through the wide API: a
// directory the ANSI code page cannot spell is written into, new or
// replaced, and named as it is.
TEST(Xferhost, ConvertsIntoADirectoryTheAnsiCodePageCannotSpell) {
    const std::string from = std::string(XFER_SOURCE_DIR) + "/tests/toolkit/files/convert/spanish.utf8";
    const std::string dir = tests_dir() + "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1", out = dir + "\\out.L04";
    CreateDirectoryW(devsupport::widened(dir).c_str(), nullptr);
    for (int run = 0; run < 2; run++) {  // new, then replaced
        outcome o = xferhost({"--convert", from, out});
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_NE(o.err.find(": written to " + out + " in code page 437"), std::string::npos) << o.err;
        EXPECT_EQ(fixture::slurp(out), fixture::slurp(std::string(XFER_SOURCE_DIR) + "/tests/toolkit/files/convert/spanish.L04"));
    }
    DeleteFileW(devsupport::widened(out).c_str());
    RemoveDirectoryW(devsupport::widened(dir).c_str());
}
#endif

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
