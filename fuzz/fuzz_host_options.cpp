// The host program's decoding of --params and of --keys, from strings put
// together from what the usage text promises.
//
// Input: the choices (screen_gen.h's choices) of a parameter string's bytes
// and how each is written, and of a list of key names.
//
// What must hold:
//  - --params: any bytes but NUL, each written as itself (a backslash
//    never), as \t \r \n \\, or as \xHH in either letter case, decode to
//    exactly those bytes; a string with one bad escape (\ and any other
//    letter, \x with fewer than two hex digits, \x00, a lone \ at the end)
//    does not decode;
//  - --keys: a list of the named keys (enter, esc, tab, shift-tab, home,
//    end, up, down, left, right, backspace, delete, select, space), single
//    printable characters, 0xNNNN, click:ROW,COLUMN and end-run:N, joined by
//    commas or line ends, gives each entry as its code, in order; with a
//    name that is none of them, the script is refused naming it;
//  - the whole command line: words put together from the usage text, each
//    option with a value that is fit or not, a plug-in, a word that is no
//    option, an option whose value is missing. The first unfit word decides:
//    status 2 and a message whose first line begins "xferhost: " and names
//    the option or the word, then nothing or the usage text; --help, -h and
//    --version before it give status 0 and the usage text or the version
//    line; a command line with no unfit word and a plug-in (or --convert)
//    runs with the options its words say; without either, status 2 as a
//    usage error.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "command_line.h"
#include "screen_gen.h"
#include "screenkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

[[noreturn]] void broken(const char *what, const std::string &detail = std::string()) {
    fprintf(stderr, "fuzz_host_options: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
    abort();
}

const char hex_upper[] = "0123456789ABCDEF", hex_lower[] = "0123456789abcdef";

void check_params_round_trip(fuzz::choices &c) {
    std::string bytes, written;
    for (int n = c.pick(64); n > 0; n--) {
        const unsigned char b = static_cast<unsigned char>(1 + c.pick(255));
        bytes += static_cast<char>(b);
        const bool named = b == '\t' || b == '\r' || b == '\n' || b == '\\';
        switch (c.pick(3)) {
        case 0:
            if (b != '\\') {
                written += static_cast<char>(b);
                break;
            }
            [[fallthrough]];
        case 1:
            if (named) {
                written += b == '\t' ? "\\t" : b == '\r' ? "\\r" : b == '\n' ? "\\n" : "\\\\";
                break;
            }
            [[fallthrough]];
        default: {
            const char *hex = c.one_in(2) ? hex_upper : hex_lower;
            written += std::string("\\x") + hex[b >> 4] + hex[b & 15];
            break;
        }
        }
    }
    std::string decoded;
    if (!xferhost::decode_params(written.c_str(), &decoded) || decoded != bytes)
        broken("--params does not decode to the bytes written", written);

    // One bad escape, anywhere.
    static const char *const bad[] = {"\\q", "\\x_", "\\x0_", "\\xG0", "\\x0g", "\\x00", "\\X41", "\\0", "\\ ", "\\\""};
    const size_t at = static_cast<size_t>(c.pick(static_cast<int>(written.size()) + 1));
    // Not inside an escape: only before a byte that starts one or stands alone.
    size_t cut = 0;
    for (size_t i = 0; i < written.size() && i < at;) {
        const size_t step = written[i] != '\\' ? 1 : written[i + 1] == 'x' ? 4 : 2;
        i += step;
        if (i <= at) cut = i;
    }
    const bool at_end = c.one_in(8);
    const std::string wrong = at_end ? written + "\\" : written.substr(0, cut) + bad[c.pick(10)] + written.substr(cut);
    decoded.clear();
    if (xferhost::decode_params(wrong.c_str(), &decoded)) broken("--params with a bad escape decodes", wrong);
}

struct key_name {
    const char *name;
    int code;
};
const key_name named_keys[] = {{"enter", SK_KEY_ENTER},       {"esc", SK_KEY_ESCAPE},     {"tab", SK_KEY_TAB},
                               {"shift-tab", SK_KEY_SHIFT_TAB}, {"home", SK_KEY_HOME},      {"end", SK_KEY_END},
                               {"up", SK_KEY_UP},              {"down", SK_KEY_DOWN},       {"left", SK_KEY_LEFT},
                               {"right", SK_KEY_RIGHT},        {"backspace", SK_KEY_BACKSPACE},
                               {"delete", SK_KEY_DELETE},      {"select", SK_KEY_SELECT}};

void check_keys(fuzz::choices &c) {
    std::string list;
    std::vector<int> want;         // the code, where characters holds 0
    std::vector<char> characters;  // a single character's, whose code is the toolkit's
    for (int n = c.pick(12); n > 0; n--) {
        if (!list.empty()) list += c.one_in(4) ? (c.one_in(2) ? "\r\n" : "\n") : ",";
        std::string name;
        int code = -1;
        char character = 0;
        switch (c.pick(6)) {
        case 0: {
            const key_name &k = named_keys[c.pick(sizeof named_keys / sizeof named_keys[0])];
            name = k.name, code = k.code;
            break;
        }
        case 1: name = "space", code = 0x3920; break;
        case 2: {
            character = static_cast<char>(0x21 + c.pick(0x7E - 0x21 + 1));
            if (character == ',') character = '.';
            name = std::string(1, character);
            break;
        }
        case 3: {
            const unsigned v = static_cast<unsigned>(c.pick(0x10000));
            char s[8];
            snprintf(s, sizeof s, c.one_in(2) ? "0x%04X" : "0x%04x", v);
            name = s, code = static_cast<int>(v);
            break;
        }
        case 4: {
            const int row = c.pick(100), column = c.pick(300);
            name = "click:" + std::to_string(row) + "," + std::to_string(column), code = SK_CLICK(row, column);
            break;
        }
        default: {
            const int v = c.pick(0x10000);
            name = "end-run:" + std::to_string(v), code = SK_END_RUN(v);
            break;
        }
        }
        list += name;
        want.push_back(code);
        characters.push_back(character);
    }
    std::vector<int> keys;
    std::string bad;
    if (!xferhost::parse_keys(list, &keys, &bad)) broken("a script of key names is refused", list + " (at " + bad + ")");
    if (keys.size() != want.size()) broken("a script's entries", std::to_string(keys.size()) + " for " + list);
    for (size_t i = 0; i < keys.size(); i++) {
        const bool same = !characters[i] ? keys[i] == want[i]
                                         : keys[i] >= 0 && (keys[i] & 0xFF) == static_cast<unsigned char>(characters[i]) &&
                                              !SK_IS_CLICK(keys[i]) && !SK_IS_END_RUN(keys[i]);
        if (!same) broken("a key name's code", "entry " + std::to_string(i) + " of " + list + ": " + std::to_string(keys[i]));
    }

    // A name that is none of the above.
    static const char *const unknown[] = {"enterr", "ctrl-a", "click:1", "end-run:", "ab", "f1", "click:a,b", "0xGGGG"};
    const std::string odd = unknown[c.pick(sizeof unknown / sizeof unknown[0])];
    const std::string wrong = list.empty() ? odd : list + "," + odd;
    keys.clear();
    bad.clear();
    if (xferhost::parse_keys(wrong, &keys, &bad) || bad != odd)
        broken("a script with a name that is no key", wrong + " (refused at \"" + bad + "\")");
}

// The usage text, as --help prints it: what a usage error ends with.
std::string usage() {
    const char *argv[] = {"xferhost", "--help", nullptr};
    xferhost::options o;
    std::string text;
    if (xferhost::read_options(2, const_cast<char **>(argv), &o, &text) != 0) broken("--help does not give status 0");
    return text;
}

// One word or option of a command line, and what it should do.
struct word_plan {
    std::vector<std::string> words;
    bool unfit = false;        // the command line stops here, status 2
    bool with_usage = false;   // its message ends with the usage text
    std::string named;         // what the message names
    int leaves = -1;           // 0: --help or --version, which end the parse there
};

std::string printable_word(fuzz::choices &c, int most) {
    std::string w;
    for (int n = c.pick(most + 1); n > 0; n--) w += static_cast<char>(0x21 + c.pick(0x7E - 0x21 + 1));
    return w;
}

// What the model expects of a run that parses.
struct expected_run {
    std::string plugin, params, source = "XFERHOST", check, convert_from, convert_to;
    bool null_params = false, screen = false, leave_open = false, scripted = false, checks = false;
    long screen_set = 1, fallback = 0;
    unsigned attrs[4] = {0x70, 0x2F, 0x1F, 0x1E};
    std::vector<int> keys;
};

word_plan plan_word(fuzz::choices &c, expected_run &run) {
    word_plan p;
    auto unfit = [&](std::vector<std::string> words, const std::string &named, bool with_usage) {
        p.words = words, p.unfit = true, p.named = named, p.with_usage = with_usage;
    };
    const bool bad = c.one_in(6);
    switch (c.pick(16)) {
    case 0:
        if (bad) {  // a second plug-in
            const std::string w = c.one_in(2) ? "rawline" : "other" + printable_word(c, 4);
            if (!run.plugin.empty()) unfit({w}, w, true);
            else p.words = {w}, run.plugin = w;
        } else {
            const std::string w = c.one_in(2) ? "framing" : "./" + printable_word(c, 6);
            if (!run.plugin.empty()) unfit({w}, w, true);
            else p.words = {w}, run.plugin = w;
        }
        break;
    case 1: {
        std::string bytes, written;
        for (int n = c.pick(8); n > 0; n--) {
            const char b = static_cast<char>(0x20 + c.pick(0x5F));
            bytes += b;
            written += b == '\\' ? std::string("\\\\") : std::string(1, b);
        }
        if (bad) unfit({"--params", written + (c.one_in(2) ? "\\" : "\\q")}, "--params", true);
        else p.words = {"--params", written}, run.params = bytes;
        break;
    }
    case 2: p.words = {"--null-params"}, run.null_params = true; break;
    case 3: p.words = {"--screen"}, run.screen = true; break;
    case 4: p.words = {"--leave-open"}, run.leave_open = true; break;
    case 5: {
        static const char *const wrong[] = {"", "x", "1x", " 1", "0x10", "2147483648", "-2147483649", "1.0", "+"};
        if (bad) {
            unfit({"--screen-set", wrong[c.pick(9)]}, "--screen-set", true);
        } else {
            const long v = static_cast<long>(c.pick(2000)) - 1000;
            p.words = {"--screen-set", (c.one_in(4) && v >= 0 ? "0" : "") + std::to_string(v)}, run.screen_set = v;
        }
        break;
    }
    case 6: {
        static const char *const wrong[] = {"", "32768", "-32769", "0x1", "ten"};
        if (bad) {
            unfit({"--fallback", wrong[c.pick(5)]}, "--fallback", true);
        } else {
            const long v = static_cast<long>(c.pick(65536)) - 32768;
            p.words = {"--fallback", std::to_string(v)}, run.fallback = v;
        }
        break;
    }
    case 7:
        if (bad) unfit({"--home", ""}, "--home", true);
        else p.words = {"--home", "/" + printable_word(c, 6)};
        break;
    case 8: {
        std::string name = printable_word(c, 8);
        if (bad) unfit({"--source", name + "123456789"}, "--source", true);
        else p.words = {"--source", name}, run.source = name;
        break;
    }
    case 9: {
        unsigned values[4];
        std::string list;
        const int count = bad && c.one_in(2) ? (c.one_in(2) ? 3 : 5) : 4;
        const int out_of_range = bad && count == 4 ? c.pick(4) : -1;
        for (int n = 0; n < count; n++) {
            values[n % 4] = static_cast<unsigned>(c.pick(256));
            char s[16];
            if (n == out_of_range) snprintf(s, sizeof s, "%u", 256 + values[n % 4]);
            else snprintf(s, sizeof s, c.one_in(2) ? "0x%02X" : "%u", values[n % 4]);
            list += (n ? "," : "") + std::string(s);
        }
        if (bad) {
            unfit({"--attrs", list}, "--attrs", true);
        } else {
            p.words = {"--attrs", list};
            for (int n = 0; n < 4; n++) run.attrs[n] = values[n];
        }
        break;
    }
    case 10:
        if (bad) {
            unfit({"--keys", "tab,enterr"}, "--keys", false);
        } else {
            p.words = {"--keys", c.one_in(2) ? "tab,enter" : ""}, run.scripted = true;
            run.keys = p.words[1].empty() ? std::vector<int>() : std::vector<int>{SK_KEY_TAB, SK_KEY_ENTER};
        }
        break;
    case 11:
        if (bad) {
            const std::string option = c.one_in(2) ? "--keys-file" : "--params-file";
            unfit({option, "/nonexistent/" + printable_word(c, 4)}, option, false);
        } else {
            const std::string file = printable_word(c, 8);
            p.words = {"--check", file}, run.check = file, run.checks = true;
        }
        break;
    case 12: {
        const std::string from = "in" + printable_word(c, 4), to = "out" + printable_word(c, 4);
        p.words = {"--convert", from, to}, run.convert_from = from, run.convert_to = to;
        break;
    }
    case 13: {
        static const char *const leave[] = {"--help", "-h", "--version"};
        p.words = {leave[c.pick(3)]}, p.leaves = 0;
        break;
    }
    case 14: {
        static const char *const unknown[] = {"--param", "-x", "--keys=tab", "--HELP", "--", "-help", "--screen-sets"};
        const std::string w = c.one_in(2) ? unknown[c.pick(7)] : "--" + printable_word(c, 6) + "z";
        unfit({w}, w, true);
        break;
    }
    default: {  // an option at the end without its value, or --convert with one of two
        static const char *const needing[] = {"--params", "--params-file", "--screen-set", "--fallback", "--home",
                                              "--source", "--attrs", "--keys", "--keys-file", "--check", "--convert"};
        const std::string option = needing[c.pick(11)];
        p.words = {option};
        if (option == "--convert" && c.one_in(2)) p.words.push_back("from");
        unfit(p.words, option, true);
        p.leaves = 1;  // only at the end
        break;
    }
    }
    return p;
}

void check_outcome(const std::vector<std::string> &words, int status, const std::string &text, const word_plan *decides,
                   bool no_plugin, const expected_run &run, const xferhost::options &o) {
    std::string line;
    for (const std::string &w : words) line += " [" + w + "]";
    if (decides && decides->leaves == 0) {
        const std::string want = decides->words[0] == "--version" ? "xferhost (xfer-plugins) " XFER_VERSION "\n" : usage();
        if (status != 0 || text != want) broken("--help or --version is not status 0 with its text", line);
        return;
    }
    if (decides || no_plugin) {
        if (status != 2) broken("an unfit command line is not status 2", line + " -> " + std::to_string(status));
        const size_t end = text.find('\n');
        if (end == std::string::npos || text.compare(0, 10, "xferhost: ") != 0)
            broken("an unfit command line's message is no line of its own", line + ": " + text);
        const std::string first = text.substr(0, end), rest = text.substr(end + 1);
        const std::string named = decides ? decides->named : "no plug-in given";
        if (first.find(named) == std::string::npos) broken("the message does not name the unfit word", line + ": " + first);
        const bool with_usage = decides ? decides->with_usage : true;
        if (rest != (with_usage ? usage() : std::string()))
            broken("after the message, not what it should be (the usage text or nothing)", line + ": " + text);
        return;
    }
    if (status != -1 || !text.empty()) broken("a fit command line does not run", line + " -> " + std::to_string(status) + ": " + text);
    const bool same = (run.plugin.empty() ? !o.plugin : o.plugin && run.plugin == o.plugin) && run.params == o.params &&
                      run.null_params == o.null_params && run.screen_set == o.screen_set && run.fallback == o.fallback &&
                      run.source == o.source && std::equal(run.attrs, run.attrs + 4, o.attrs) && run.keys == o.keys &&
                      run.scripted == o.scripted && run.screen == o.screen && run.leave_open == o.leave_open &&
                      (run.checks ? o.check && run.check == o.check : !o.check) &&
                      (run.convert_from.empty() ? !o.convert_from
                                                : o.convert_from && o.convert_to && run.convert_from == o.convert_from &&
                                                      run.convert_to == o.convert_to);
    if (!same) broken("a command line runs with options other than its words say", line);
}

void check_command_line(fuzz::choices &c) {
    expected_run run;
    std::vector<word_plan> plans;
    const word_plan *decides = nullptr;
    std::vector<std::string> words;
    for (int n = c.pick(8); n > 0; n--) {
        plans.push_back(plan_word(c, run));
        if (plans.back().leaves == 1) break;  // nothing after a missing value
    }
    for (const word_plan &p : plans) {
        if (!decides && (p.unfit || p.leaves == 0)) decides = &p;
        words.insert(words.end(), p.words.begin(), p.words.end());
    }
    // The run's options are those of the words before the first unfit one;
    // with one, they are not looked at.
    std::vector<char *> argv{const_cast<char *>("xferhost")};
    for (std::string &w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    xferhost::options o;
    std::string text;
    const int status = xferhost::read_options(static_cast<int>(argv.size()) - 1, argv.data(), &o, &text);
    const bool no_plugin = run.plugin.empty() && run.convert_from.empty();
    check_outcome(words, status, text, decides, no_plugin, run, o);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::choices c(std::string(reinterpret_cast<const char *>(data), size));
    check_params_round_trip(c);
    check_keys(c);
    check_command_line(c);
    return 0;
}
