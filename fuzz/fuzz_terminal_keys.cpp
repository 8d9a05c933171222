// The terminal front end's reading of what curses gives (screenkit_terminal_key),
// judged by the sequences terminals send for the keys a dialog knows.
//
// Input: the choices (screen_gen.h's choices) of a stream put together
// from items whose keys are known (a named key's sequence in either cursor
// mode, a character, a control byte, a sequence no key of a dialog's sends,
// a mouse report, a code curses named, an Escape), and then the rest of the
// bytes as codes of their own, often followed by an item broken off.
//
// What must hold:
//  - any codes: a reading that may wait takes at most what it was given, and
//    one that may not takes at least one code; reading a stream to its end
//    stops;
//  - a key read before the codes ran out is the key read when no more can
//    come, and when more follow;
//  - only an Escape cancels: Escape comes of a reading that begins with the
//    Escape byte, not of a control sequence (ESC [ ... final) or of
//    ESC O and a final; Ctrl-C only of the byte 3, a stop only of 26;
//  - the items' stream reads as their keys in order, all at once or in
//    pieces as a terminal's bytes arrive, whatever stands around them.
#include <curses.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "screen_gen.h"
#include "screenkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

enum { NOTHING = -1, INTERRUPT = -2, STOP = -3, ESC = 27 };
// A character key: any code whose low byte is the character.
enum { CHARACTER = -100 };

[[noreturn]] void broken(const char *what, const std::vector<int> &codes, const std::string &detail = std::string()) {
    fprintf(stderr, "fuzz_terminal_keys: %s:", what);
    for (int c : codes) fprintf(stderr, c >= 0x21 && c <= 0x7E ? " %c" : " 0x%X", c);
    fprintf(stderr, "%s%s\n", detail.empty() ? "" : ": ", detail.c_str());
    abort();
}

int read_key(const std::vector<int> &codes, size_t from, size_t count, bool whole, size_t *used) {
    int taken = -1;
    const int key = screenkit_terminal_key(codes.data() + from, static_cast<int>(count), whole ? 1 : 0, &taken);
    *used = taken < 0 ? static_cast<size_t>(-1) : static_cast<size_t>(taken);
    return key;
}

// The sequences that xterm, the VT100 and VT220, rxvt and PuTTY send for
// the keys a dialog knows, in normal and in application cursor mode.
struct named_sequence {
    const char *bytes;
    int key;
};
const named_sequence named[] = {
    {"\033[A", SK_KEY_UP},       {"\033[B", SK_KEY_DOWN},       {"\033[C", SK_KEY_RIGHT},
    {"\033[D", SK_KEY_LEFT},     {"\033OA", SK_KEY_UP},         {"\033OB", SK_KEY_DOWN},
    {"\033OC", SK_KEY_RIGHT},    {"\033OD", SK_KEY_LEFT},       {"\033[H", SK_KEY_HOME},
    {"\033[F", SK_KEY_END},      {"\033OH", SK_KEY_HOME},       {"\033OF", SK_KEY_END},
    {"\033[1~", SK_KEY_HOME},    {"\033[4~", SK_KEY_END},       {"\033[7~", SK_KEY_HOME},
    {"\033[8~", SK_KEY_END},     {"\033[5~", SK_KEY_PAGE_UP},   {"\033[6~", SK_KEY_PAGE_DOWN},
    {"\033[2~", SK_KEY_INSERT},  {"\033[3~", SK_KEY_DELETE},    {"\033[Z", SK_KEY_SHIFT_TAB},
    {"\033OM", SK_KEY_ENTER},  // the keypad's Enter in application mode
};

// The codes curses gives for keys its terminal description names.
const int curses_codes[][2] = {
    {KEY_UP, SK_KEY_UP},       {KEY_DOWN, SK_KEY_DOWN},       {KEY_LEFT, SK_KEY_LEFT},
    {KEY_RIGHT, SK_KEY_RIGHT}, {KEY_HOME, SK_KEY_HOME},       {KEY_END, SK_KEY_END},
    {KEY_PPAGE, SK_KEY_PAGE_UP}, {KEY_NPAGE, SK_KEY_PAGE_DOWN}, {KEY_IC, SK_KEY_INSERT},
    {KEY_DC, SK_KEY_DELETE},   {KEY_BTAB, SK_KEY_SHIFT_TAB},  {KEY_ENTER, SK_KEY_ENTER},
    {KEY_BACKSPACE, SK_KEY_BACKSPACE},
};

// Whether ESC [ PARAMETERS FINAL (no intermediates) is one the table
// names, or one whose reading terminals leave open: a final that a named
// key ends with and numbers for parameters (a count, leading zeros, a
// modifier such as Ctrl-Up's 1;5), which a reader may take as the key.
bool known_or_open(const std::string &parameters, int final) {
    if (std::string("ABCDHFZ~").find(static_cast<char>(final)) == std::string::npos) return false;
    return parameters.find_first_not_of("0123456789;") == std::string::npos;
}

struct item {
    std::vector<int> codes;
    int key;  // NOTHING for none
    int character = 0;
};

// An item whose reading is known; after a lone Escape, only an item that
// starts with Escape or is no character, so that the two stay apart.
item make_item(fuzz::choices &c) {
    item it;
    switch (c.pick(9)) {
    case 0:
    case 1: {
        const named_sequence &n = named[c.pick(sizeof named / sizeof named[0])];
        for (const char *p = n.bytes; *p; p++) it.codes.push_back(static_cast<unsigned char>(*p));
        it.key = n.key;
        break;
    }
    case 2: {
        const int ch = 0x20 + c.pick(0x7F - 0x20);
        it.codes = {ch}, it.key = CHARACTER, it.character = ch;
        break;
    }
    case 3: {
        static const int controls[][2] = {{'\t', SK_KEY_TAB}, {'\r', SK_KEY_ENTER}, {'\n', SK_KEY_ENTER},
                                          {127, SK_KEY_BACKSPACE}, {8, SK_KEY_BACKSPACE}, {3, INTERRUPT},
                                          {26, STOP}, {1, NOTHING}, {0, NOTHING}, {31, NOTHING}};
        const int *k = controls[c.pick(10)];
        it.codes = {k[0]}, it.key = k[1];
        break;
    }
    case 4: {  // a control sequence no key of a dialog's sends
        for (;;) {
            it.codes = {ESC, '['};
            std::string parameters;
            for (int n = c.pick(6); n > 0; n--) parameters += static_cast<char>(0x30 + c.pick(16));
            for (char p : parameters) it.codes.push_back(p);
            const int intermediates = c.one_in(4) ? 1 + c.pick(2) : 0;
            for (int n = intermediates; n > 0; n--) it.codes.push_back(0x20 + c.pick(16));
            const int final = 0x40 + c.pick(0x7F - 0x40);
            it.codes.push_back(final);
            const bool mouse = final == 'M' && parameters.empty() && !intermediates;
            // ESC [ [ is the Linux console's F1 to F5 with their letter after it.
            if (final == '[' && parameters.empty() && !intermediates) it.codes.push_back('A' + c.pick(5));
            if (!mouse && (intermediates || !known_or_open(parameters, final))) break;
            if (c.exhausted()) {  // a choice that can no longer change
                it.codes = {ESC, '[', '9', '9', 'x'};
                break;
            }
        }
        it.key = NOTHING;
        break;
    }
    case 5: {  // ESC O and a final no key of a dialog's sends (F1 to F4 among them)
        int final;
        do final = 0x40 + c.pick(0x7F - 0x40);
        while (std::string("ABCDHFM").find(static_cast<char>(final)) != std::string::npos && !c.exhausted());
        if (std::string("ABCDHFM").find(static_cast<char>(final)) != std::string::npos) final = 'P';
        it.codes = {ESC, 'O', final}, it.key = NOTHING;
        break;
    }
    case 6:  // an X10 mouse report: ESC [ M and three bytes
        it.codes = {ESC, '[', 'M', 0x20 + c.pick(0xE0), 0x20 + c.pick(0xE0), 0x20 + c.pick(0xE0)};
        it.key = NOTHING;
        break;
    case 7: {
        const int *k = curses_codes[c.pick(sizeof curses_codes / sizeof curses_codes[0])];
        it.codes = {k[0]}, it.key = k[1];
        break;
    }
    default:  // a lone Escape: an Escape of its own before what follows
        it.codes = {ESC}, it.key = SK_KEY_ESCAPE;
        break;
    }
    return it;
}

// Reads CODES to the end, all at once (PIECES empty) or as they arrive in
// PIECES (lengths; the rest in one piece after them), no more to come only
// after the last; the keys read.
std::vector<int> read_all(const std::vector<int> &codes, const std::vector<size_t> &pieces) {
    std::vector<int> keys;
    size_t at = 0, arrived = 0, piece = 0;
    auto arrive = [&] {
        arrived = piece < pieces.size() ? arrived + pieces[piece++] : codes.size();
        if (arrived > codes.size()) arrived = codes.size();
    };
    while (at < codes.size()) {
        while (arrived <= at) arrive();
        const bool whole = arrived == codes.size();
        size_t used = 0;
        const int key = read_key(codes, at, arrived - at, whole, &used);
        if (used > arrived - at || (whole && used == 0)) broken("a reading takes more than it has, or nothing at the end", codes);
        if (used == 0) {  // waits for more
            arrive();
            continue;
        }
        if (key != NOTHING) keys.push_back(key);
        at += used;
    }
    return keys;
}

// Any codes: every reading takes what it may, and a stream is read to its end.
void check_progress(const std::vector<int> &codes) {
    for (size_t at = 0; at < codes.size();) {
        size_t waiting = 0, used = 0;
        read_key(codes, at, codes.size() - at, false, &waiting);
        if (waiting > codes.size() - at) broken("a reading that may wait takes more than it was given", codes);
        read_key(codes, at, codes.size() - at, true, &used);
        if (used < 1 || used > codes.size() - at) broken("a reading at the end takes nothing or too much", codes);
        at += used;
    }
}

// A key read before the codes ran out is the one read with no more to
// come, and with more after it: at each of the first readings of CODES.
void check_decided_early(const std::vector<int> &codes) {
    size_t at = 0;
    for (int reading = 0; reading < 16 && at < codes.size(); reading++) {
        const size_t left = codes.size() - at;
        // A reader may give up on a sequence longer than it holds: only
        // prefixes shorter than any sequence a key sends, and then some.
        for (size_t count = 1; count <= left && count < 24; count++) {
            size_t early = 0, late = 0, longer = 0;
            const int key = read_key(codes, at, count, false, &early);
            if (early == 0) continue;
            const int at_end = read_key(codes, at, count, true, &late);
            const int with_more = read_key(codes, at, left, false, &longer);
            if (at_end != key || late != early || with_more != key || longer != early)
                broken("a key read early is not the key read later", codes,
                       "at " + std::to_string(at) + ", after " + std::to_string(count) + " codes " + std::to_string(key) +
                           " taking " + std::to_string(early));
        }
        size_t used = 0;
        read_key(codes, at, left, true, &used);
        at += used ? used : 1;
    }
}

// Escape only of a reading that begins with the Escape byte and is no
// control sequence; Ctrl-C only of 3, a stop only of 26.
void check_only_escape_cancels(const std::vector<int> &codes) {
    for (size_t at = 0; at < codes.size();) {
        size_t used = 0;
        const size_t left = codes.size() - at;
        const int key = read_key(codes, at, left, true, &used);
        const int first = codes[at], second = left > 1 ? codes[at + 1] : -1, third = left > 2 ? codes[at + 2] : -1;
        const bool sequence = first == ESC && (second == '[' || (second == 'O' && third >= 0x40 && third <= 0x7E));
        if (key == SK_KEY_ESCAPE && (first != ESC || sequence))
            broken("a cancel of what is no Escape", codes, "at " + std::to_string(at));
        if ((key == INTERRUPT) != (first == 3) || (key == STOP) != (first == 26))
            broken("Ctrl-C or a stop of another code, or they not", codes, "at " + std::to_string(at));
        if (key < STOP) broken("a reading that is neither a key nor one of its three outcomes", codes, std::to_string(key));
        at += used ? used : 1;
    }
}

bool same_key(int got, int want, int character) {
    if (want != CHARACTER) return got == want;
    return got > 0xFF && (got & 0xFF) == character;
}

// The items' codes read as the items' keys, at once and in pieces.
void check_items(const std::vector<item> &items, const std::vector<size_t> &pieces) {
    std::vector<int> codes, want, characters;
    for (size_t i = 0; i < items.size(); i++) {
        const item &it = items[i];
        codes.insert(codes.end(), it.codes.begin(), it.codes.end());
        if (it.key != NOTHING) want.push_back(it.key), characters.push_back(it.character);
    }
    for (int pass = 0; pass < 2; pass++) {
        const std::vector<int> keys = read_all(codes, pass ? pieces : std::vector<size_t>());
        bool same = keys.size() == want.size();
        for (size_t i = 0; same && i < keys.size(); i++) same = same_key(keys[i], want[i], characters[i]);
        if (!same) {
            std::string got;
            for (int k : keys) got += " " + std::to_string(k);
            broken(pass ? "keys read in pieces are not the keys sent" : "the keys read are not the keys sent", codes,
                   "read" + got);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::choices c(std::string(reinterpret_cast<const char *>(data), size));
    std::vector<item> items;
    for (int n = c.pick(12); n > 0; n--) {
        item it = make_item(c);
        // After a lone Escape a character would be Alt with it, and ESC [
        // or ESC O the start of a sequence: the next item begins otherwise.
        if (!items.empty() && items.back().codes == std::vector<int>{ESC} &&
            it.codes[0] != ESC && it.codes[0] >= 0x20 && it.codes[0] <= 0x7E)
            it.codes = {'\t'}, it.key = SK_KEY_TAB, it.character = 0;
        items.push_back(it);
    }
    std::vector<size_t> pieces;
    for (int n = 0; n < 64; n++) pieces.push_back(1 + static_cast<size_t>(c.pick(4)));
    check_items(items, pieces);

    std::vector<int> codes;
    for (const item &it : items) codes.insert(codes.end(), it.codes.begin(), it.codes.end());
    // Then what is left of the input, each byte a code, and often an item
    // broken off by the end of what came, as the last read may leave one.
    const bool cut = !c.one_in(3);
    const item last = make_item(c);
    const size_t kept = static_cast<size_t>(c.pick(static_cast<int>(last.codes.size())));
    for (char b : c.rest()) codes.push_back(static_cast<unsigned char>(b));
    if (cut) codes.insert(codes.end(), last.codes.begin(), last.codes.begin() + static_cast<long>(kept));
    check_progress(codes);
    check_decided_early(codes);
    check_only_escape_cancels(codes);
    return 0;
}
