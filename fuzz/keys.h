// Key scripts from bytes, one byte a key, so that seed files stay readable:
//   E enter  X esc  T tab  t shift-tab  H home  N end  U up  D down
//   L left  R right  B backspace  Z delete  S select  P page up
//   p page down  I insert
//   C r c    a click at row r - '0', column c - '0' (two more bytes)
//   K h l    the raw key code h * 256 + l (two more bytes)
//   Q v      the toolkit ends the run with v - '0' (modulo 256) on its own
//   W h l    the toolkit ends the run with h * 256 + l on its own
//   any other printable byte: that character's key; any other byte b: the
//   code b (no scan code), as an 8-bit character typed.
#ifndef FUZZ_KEYS_H
#define FUZZ_KEYS_H

#include <stddef.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "screenkit.h"

namespace fuzz {

// The toolkit's key code for a printable character, asked once each.
inline int printable_key(unsigned char c) {
    static int codes[0x7F];
    static bool asked[0x7F];
    if (!asked[c]) {
        const char one[2] = {static_cast<char>(c), '\0'};
        codes[c] = screenkit_key_code(one);
        asked[c] = true;
    }
    return codes[c];
}

// A script entry as a failure names it.
inline std::string key_name(int key) {
    char k[32];
    if (SK_IS_CLICK(key)) snprintf(k, sizeof k, "click %d,%d", SK_CLICK_ROW(key), SK_CLICK_COLUMN(key));
    else if (SK_IS_END_RUN(key)) snprintf(k, sizeof k, "end-run %d", SK_END_RUN_VALUE(key));
    else snprintf(k, sizeof k, "key 0x%04X", static_cast<unsigned>(key) & 0xFFFF);
    return k;
}

inline std::vector<int> key_script(const std::string &bytes, size_t most) {
    std::vector<int> keys;
    for (size_t i = 0; i < bytes.size() && keys.size() < most; i++) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        const auto next = [&]() -> unsigned { return i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[++i]) : 0u; };
        int code;
        switch (b) {
        case 'E': code = SK_KEY_ENTER; break;
        case 'X': code = SK_KEY_ESCAPE; break;
        case 'T': code = SK_KEY_TAB; break;
        case 't': code = SK_KEY_SHIFT_TAB; break;
        case 'H': code = SK_KEY_HOME; break;
        case 'N': code = SK_KEY_END; break;
        case 'U': code = SK_KEY_UP; break;
        case 'D': code = SK_KEY_DOWN; break;
        case 'L': code = SK_KEY_LEFT; break;
        case 'R': code = SK_KEY_RIGHT; break;
        case 'B': code = SK_KEY_BACKSPACE; break;
        case 'Z': code = SK_KEY_DELETE; break;
        case 'S': code = SK_KEY_SELECT; break;
        case 'P': code = SK_KEY_PAGE_UP; break;
        case 'p': code = SK_KEY_PAGE_DOWN; break;
        case 'I': code = SK_KEY_INSERT; break;
        case 'C': {
            unsigned row = (next() - '0') & 0xFFu;
            unsigned column = (next() - '0') & 0xFFu;
            code = SK_CLICK(row, column);
            break;
        }
        case 'K': {
            unsigned high = next();
            code = static_cast<int>(high << 8 | next());
            break;
        }
        case 'Q': code = SK_END_RUN((next() - '0') & 0xFFu); break;
        case 'W': {
            unsigned high = next();
            code = SK_END_RUN(high << 8 | next());
            break;
        }
        default: {
            code = b >= 0x20 && b <= 0x7E ? printable_key(b) : -1;
            if (code < 0) code = b;
            break;
        }
        }
        keys.push_back(code);
    }
    return keys;
}

}  // namespace fuzz

#endif
