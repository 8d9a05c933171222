// xferhost's command line: the options, their parsing and the usage text.
#include "command_line.h"

#include <errno.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "escapes.h"
#include "files.h"
#include "output.h"
#include "screenkit.h"

namespace xferhost {

namespace {

// Turns argv into an options record for one run, or into a text and an exit status. parse_options
// calls read_options, which walks the words once and hands values to parse_long, decode_params,
// read_whole_file and parse_keys. A failing helper gives false, and read_options turns that into a
// message built by usage_error or input_error, which both return 2. Only parse_options prints or
// exits, so read_options can be called on its own. The text below is printed by --help and
// repeated after a usage error.
const char usage_text[] =
    "usage: xferhost [options] PLUGIN\n"
    "  PLUGIN              a plug-in's path, or framing / rawline for the staged ones\n"
    "  --params TEXT       the current parameter string (default empty); \\t \\r \\n \\\\ and \\xHH are decoded\n"
    "  --params-file FILE  the current parameter string: FILE's bytes as they are, at most 1 MiB\n"
    "  --null-params       pass a null parameter string\n"
    "  --screen-set N      preferences screen_set, decimal as the host writes it (L09, L10; default 1)\n"
    "  --fallback N        settings fallback_screen_set, decimal, 16-bit signed (default 0)\n"
    "  --home DIR          what home_directory() returns (default: samples/ beside this program,\n"
    "                      whose DLLS/XFER holds the sample screen files); a path separator is\n"
    "                      added when DIR does not end with one, as the host's always does\n"
    "  --source NAME       the host's source_name, at most 8 characters (default XFERHOST)\n"
    "  --attrs A0,A1,A2,A3 the host's four display attributes, decimal or 0xHH (default\n"
    "                      0x70,0x2F,0x1F,0x1E), PC colours (background * 16 + foreground):\n"
    "                      A0 the fields, A1 the field under the cursor, A2 the window and its\n"
    "                      text, A3 the border and title\n"
    "  --keys LIST         run from a script: comma-separated names enter, esc, tab, shift-tab,\n"
    "                      home, end, up, down, left, right, backspace, delete, select, space,\n"
    "                      a single printable character, 0xNNNN, click:ROW,COLUMN\n"
    "                      (a mouse click at that cell of the dialog), or end-run:N\n"
    "                      (the toolkit ends the dialog with N on its own)\n"
    "  --keys-file FILE    the key script from FILE (at most 1 MiB), the names separated by commas or line ends\n"
    "  --screen            after the run, print the dialog as it was drawn when the run ended\n"
    "  --leave-open        never pass the instance to dll_close_, as a host that unloads\n"
    "                      without closing\n"
    "  --check FILE        check a screen file for this plug-in: exit 0 when it is fit,\n"
    "                      1 with each reason on standard error\n"
    "  --convert FILE OUT  write the screen file FILE, written as UTF-8, to OUT in code page 437\n"
    "                      (no plug-in needed): exit 0 with each stand-in on standard error, or 1\n"
    "                      with every character that has none, and nothing written; a file\n"
    "                      that opens with UTF-16's byte-order mark is read as UTF-16\n"
    "  --from ENCODING     with --convert, FILE is in ENCODING: windows-1252 (Notepad's ANSI\n"
    "                      on a Western Windows), iso-8859-1, iso-8859-2, iso-8859-15, cp850\n"
    "                      or cp852\n"
    "  --version           the release this program and its plug-ins belong to\n"
    "Without --keys the dialog runs on the controlling terminal, and the results still go to\n"
    "standard output. A Windows command line ends at 32,767 characters (under Wine a longer one\n"
    "exits 1 without a word): give long parameter strings and scripts in files.\n";

// A usage error: its line, then the usage text; status 2.
int usage_error(std::string *text, const char *what, const char *detail) {
    *text = std::string("xferhost: ") + what + (detail ? ": " : "") + (detail ? detail : "") + "\n" + usage_text;
    return 2;
}

// A decimal number, or with `hex` also 0xHH: never octal, so that a
// screen set written 09 or 010 is the set the host would name L09, L10.
bool parse_long(const char *text, long low, long high, long *out, bool hex = false) {
    // Steps over one sign, so that the tests below see the first digit: for "-12" this points at
    // "12".
    const char *digits = text + (*text == '-' || *text == '+');
    // Base 16 is taken only for a 0x prefix. With `hex` false, "0x10" is read in base 10, where
    // strtol stops at the x and the end test refuses it.
    int base = hex && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X') ? 16 : 10;
    // Also refuses an empty text and a second sign, as in "+-5".
    if (*digits < '0' || *digits > '9') return false;  // strtol would skip blanks
    char *end = nullptr;
    // strtol sets errno on overflow but never clears it, so an older error would otherwise refuse
    // a good number.
    errno = 0;
    long value = strtol(text, &end, base);
    // Where long has 32 bits, a number such as 2147483648 cannot fail the range test, because
    // strtol clamps it; errno is what refuses it. The test of *end refuses trailing characters, so
    // "12a" fails, and "0x" too, as strtol reads only its 0. *out keeps its old value on failure.
    if (errno != 0 || end == text || *end != '\0' || value < low || value > high) return false;
    *out = value;
    return true;
}

}  // namespace

// Decodes \t \r \n \\ and \xHH; a NUL cannot be part of a C string.
bool decode_params(const char *text, std::string *out) {
    // Appends to *out without clearing it, and on a bad escape leaves there what was decoded so
    // far; the caller empties it first.
    for (const char *p = text; *p; p++) {
        if (*p != '\\') {
            out->push_back(*p);
            continue;
        }
        // A backslash at the very end moves p onto the terminating NUL, which falls to the default
        // case and returns false before the loop could step past the end.
        p++;
        switch (*p) {
        case 't': out->push_back('\t'); break;
        case 'r': out->push_back('\r'); break;
        case 'n': out->push_back('\n'); break;
        case '\\': out->push_back('\\'); break;
        case 'x': {
            int high = devsupport::hex_digit(p[1]);
            // The second digit is looked at only when the first is good, so "\x" at the end of the
            // text never reads beyond the NUL.
            int low = high < 0 ? -1 : devsupport::hex_digit(p[2]);
            if (low < 0 || (high == 0 && low == 0)) return false;
            // "\x41" gives 4 * 16 + 1 = 65, the letter A.
            out->push_back(static_cast<char>(high * 16 + low));
            // Leaves p on the second digit; the loop's own p++ then moves past it.
            p += 2;
            break;
        }
        default: return false;
        }
    }
    return true;
}

// An empty list is an empty script: the run ends at once, as Escape would.
// A click, "click:ROW,COLUMN", carries its own comma.
// In a file, line ends separate names as commas do. False with the name
// that is not a key in *bad.
bool parse_keys(std::string all, std::vector<int> *keys, std::string *bad) {
    for (char &c : all)
        if (c == '\n') c = ',';
    // Dropping CR makes a CR LF line end count as one comma: "tab\r\nenter" becomes "tab,enter".
    all.erase(std::remove(all.begin(), all.end(), '\r'), all.end());
    // Without this return the loop would look up one empty name.
    if (all.empty()) return true;
    size_t start = 0;
    for (;;) {
        size_t comma = all.find(',', start);
        // A click's name runs to its second comma. In "click:3,10,enter" the first comma is at 7
        // and the search goes on to the one at 10, so the name is "click:3,10" and the next one
        // starts at 11.
        if (all.compare(start, 6, "click:") == 0 && comma != std::string::npos) comma = all.find(',', comma + 1);
        std::string name = all.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int code = screenkit_key_code(name.c_str());
        // Keys before the bad name are already in *keys, so the list is of use only when the
        // result is true.
        if (code == -1) {
            *bad = name;
            return false;
        }
        keys->push_back(code);
        if (comma == std::string::npos) return true;
        // After a trailing comma, start equals all.size(), which compare and substr still accept;
        // the name is then empty and is looked up like the others.
        start = comma + 1;
    }
}

namespace {

// The most an input file may hold: twice the longest input a test gives,
// and a bound for /dev/zero or a runaway file.
const size_t MOST_INPUT = 1 << 20;

// A file's whole contents, bytes as they are, at most MOST_INPUT of them.
bool read_whole_file(const char *name, std::string *out, std::string *why) {
    devsupport::read_rules rules;
    rules.most = MOST_INPUT;
    devsupport::file_read r = devsupport::read_file(name, out, rules);
    if (r.status == devsupport::read_cannot_open) *why = strerror(r.error);
    else if (r.status == devsupport::read_too_large) *why = "larger than 1 MiB, the most an input file may hold";
    else if (r.status != devsupport::read_done) *why = "cannot be read";
    return r.status == devsupport::read_done;
}

// One line naming the option and what is wrong with it, without the usage.
int input_error(std::string *text, const char *option, const std::string &what) {
    *text = std::string("xferhost: ") + option + ": " + what + "\n";
    return 2;
}

// How many words follow OPTION as its values.
int values_of(const std::string &option) {
    // An option that takes a value must stand here as well as in read_options: this count is what
    // keeps the reading of values inside argv.
    static const char *const one[] = {"--params", "--params-file", "--screen-set", "--fallback", "--home",
                                      "--source", "--attrs", "--keys", "--keys-file", "--check", "--from"};
    for (const char *o : one)
        if (option == o) return 1;
    return option == "--convert" ? 2 : 0;
}

}  // namespace

// The first problem ends the walk, and so does --help or --version, so an error to their left
// wins. An option given again replaces its earlier value, while a second plug-in is an error.
// Unless the result is -1, *out may be partly filled.
int read_options(int argc, char **argv, options *out, std::string *text) {
    options &o = *out;
    text->clear();
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        // Checks for all of the option's values at once. With "xferhost --convert a", argc is 3
        // and 1 + 2 >= 3, so OUT is missing.
        if (i + values_of(arg) >= argc) return usage_error(text, "missing value for", argv[i]);
        // Each call moves i to the next word, so a value is never taken for an option even when it
        // begins with a dash. A branch must call this exactly as often as values_of says.
        auto value = [&]() -> const char * { return argv[++i]; };
        if (arg == "--params") {
            // decode_params appends, so a second --params would otherwise add to the first.
            o.params.clear();
            if (!decode_params(value(), &o.params)) return usage_error(text, "--params", "bad escape");
        } else if (arg == "--params-file") {
            const char *file = value();
            std::string why;
            o.params.clear();
            if (!read_whole_file(file, &o.params, &why)) return input_error(text, "--params-file", std::string(file) + ": " + why);
            // The plug-in reads a C string: what follows a NUL would never be seen.
            if (o.params.find('\0') != std::string::npos)
                return input_error(text, "--params-file", std::string(file) + ": holds a NUL byte, which would end the string");
        } else if (arg == "--null-params") {
            o.null_params = true;
        } else if (arg == "--screen-set") {
            if (!parse_long(value(), INT32_MIN, INT32_MAX, &o.screen_set))
                return usage_error(text, "--screen-set", "not a 32-bit number");
        } else if (arg == "--fallback") {
            if (!parse_long(value(), INT16_MIN, INT16_MAX, &o.fallback))
                return usage_error(text, "--fallback", "not a 16-bit number");
        } else if (arg == "--home") {
            o.home = value();
            // back() below needs at least one character.
            if (o.home.empty()) return usage_error(text, "--home", "an empty directory name");
            // Either separator ends a home, as the host's does: the toolkit
            // reads a Windows name on Linux too.
            char last = o.home.back();
#if defined(_WIN32)
            if (last != '\\' && last != '/') o.home += '\\';
#else
            if (last != '\\' && last != '/') o.home += '/';
#endif
        } else if (arg == "--source") {
            o.source = value();
            if (o.source.size() > 8) return usage_error(text, "--source", "at most 8 characters");
        } else if (arg == "--attrs") {
            std::string list = value();
            size_t start = 0;
            for (int n = 0; n < 4; n++) {
                size_t comma = list.find(',', start);
                // The first three numbers must be followed by a comma and the fourth must not:
                // "1,2,3" fails at n = 2, and "1,2,3,4,5" at n = 3.
                if ((n < 3) != (comma != std::string::npos)) return usage_error(text, "--attrs", "four numbers");
                std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                long attr = 0;
                if (!parse_long(item.c_str(), 0, 255, &attr, true)) return usage_error(text, "--attrs", "each 0 to 255");
                o.attrs[n] = static_cast<unsigned>(attr);
                start = comma + 1;
            }
        } else if (arg == "--keys" || arg == "--keys-file") {
            const char *given = value();
            std::string script = given, why, bad;
            if (arg == "--keys-file") {
                // script held the file's name until here. A file of nothing but line ends becomes
                // an empty script, since npos + 1 is 0 and the erase below then takes everything.
                script.clear();
                if (!read_whole_file(given, &script, &why)) return input_error(text, "--keys-file", std::string(given) + ": " + why);
                // A file's last line ends too.
                script.erase(script.find_last_not_of("\r\n") + 1);
            }
            // Kept apart from the keys because an empty script is allowed and must still differ
            // from no script at all.
            o.scripted = true;
            o.keys.clear();
            if (!parse_keys(script, &o.keys, &bad))
                return input_error(text, arg.c_str(), "unknown key name " + devsupport::quoted(bad.c_str(), bad.size()) +
                                             " (xferhost --help lists the names)");
        } else if (arg == "--screen") {
            o.screen = true;
        } else if (arg == "--leave-open") {
            o.leave_open = true;
        } else if (arg == "--check") {
            // This and the other const char * options point into argv, which must outlive them.
            o.check = value();
        } else if (arg == "--convert") {
            // Two statements, so that the first word is surely FILE and the second OUT.
            o.convert_from = value();
            o.convert_to = value();
        } else if (arg == "--from") {
            o.convert_encoding = value();
        } else if (arg == "--version") {
            *text = std::string("xferhost (xfer-plugins) ") + XFER_VERSION + "\n";
            return 0;
        } else if (arg == "--help" || arg == "-h") {
            *text = usage_text;
            // Ends the walk at once, so no plug-in is needed.
            return 0;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is not an option and goes on to be the plug-in's name.
            return usage_error(text, "unknown option", argv[i]);
        } else if (o.plugin) {
            return usage_error(text, "more than one plug-in", argv[i]);
        } else {
            o.plugin = argv[i];
        }
    }
    // These two tests wait for the end of the walk because options may come in any order: --from
    // may stand before --convert.
    if (!o.plugin && !o.convert_from) return usage_error(text, "no plug-in given", nullptr);
    if (o.convert_encoding && !o.convert_from) return usage_error(text, "--from", "only with --convert");
    return -1;
}

// Status 0 sends the text to standard output and 2 to standard error. finish flushes and turns the
// status into 2 when a write failed, so --help into a full disk does not exit 0.
options parse_options(int argc, char **argv) {
    options o;
    std::string text;
    const int status = read_options(argc, argv, &o, &text);
    if (status < 0) return o;
    put(status == 0 ? stdout : stderr, text);
    exit(finish(status));
}

}  // namespace xferhost
