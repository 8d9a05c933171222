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
//    name that is none of them, the script is refused naming it.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::choices c(std::string(reinterpret_cast<const char *>(data), size));
    check_params_round_trip(c);
    check_keys(c);
    return 0;
}
