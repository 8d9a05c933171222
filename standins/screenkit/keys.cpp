// Keys: the US keyboard layout that gives a character its PC key code, and
// the key names that scripts and the host program's --keys use.
#include <stdlib.h>
#include <string.h>

#include "internal.h"

// US-layout scan codes, by scan code: the unshifted and the shifted character.
static const char unshifted[] = "\0\0" "1234567890-=" "\0\0" "qwertyuiop[]" "\0\0" "asdfghjkl;'`" "\0\\"
                                "zxcvbnm,./" "\0*\0 ";
// Must match the unshifted table place for place, since the index is the scan code. The NULs fill
// codes without a character. The literals are split so that a digit after \0 is not read as part
// of an octal escape.
static const char shifted[] = "\0\0" "!@#$%^&*()_+" "\0\0" "QWERTYUIOP{}" "\0\0" "ASDFGHJKL:\"~" "\0|"
                              "ZXCVBNM<>?" "\0*\0 ";

int sk::pc_key(int ch) {
    // This range also keeps a NUL from matching one of the fillers.
    if (ch < 0x20 || ch > 0x7E) return -1;
    // The first match wins, so * is found at scan code 9, as shifted 8, before its own place at
    // 55. The result holds the scan code above the character: a is at 30 and gives 0x1E61.
    for (int scan = 0; scan < static_cast<int>(sizeof unshifted) - 1; scan++)
        if (unshifted[scan] == ch || shifted[scan] == ch) return scan << 8 | ch;
    return -1;
}

extern "C" {

int screenkit_key_code(const char *name) {
    static const struct {
        const char *name;
        int code;
    } names[] = {{"enter", SK_KEY_ENTER}, {"esc", SK_KEY_ESCAPE}, {"tab", SK_KEY_TAB},
                 {"shift-tab", SK_KEY_SHIFT_TAB}, {"home", SK_KEY_HOME}, {"end", SK_KEY_END},
                 {"up", SK_KEY_UP}, {"down", SK_KEY_DOWN}, {"left", SK_KEY_LEFT},
                 {"right", SK_KEY_RIGHT}, {"backspace", SK_KEY_BACKSPACE}, {"delete", SK_KEY_DELETE},
                 {"select", SK_KEY_SELECT}, {"space", 0x3920}};
    if (!name || !*name) return -1;
    for (const auto &n : names)
        if (!strcmp(name, n.name)) return n.code;
    // Must come before the strlen below, which needs at least two characters in the name.
    if (!name[1]) return sk::pc_key(static_cast<unsigned char>(name[0]));
    size_t digits = strlen(name + 2);
    if (!strncmp(name, "0x", 2) && digits >= 1 && digits <= 4 && strspn(name + 2, "0123456789abcdefABCDEF") == digits)
        return static_cast<int>(strtol(name + 2, nullptr, 16));
    if (!strncmp(name, "end-run:", 8)) {
        const char *v = name + 8;
        size_t value_digits = strspn(v, "0123456789");
        // At most five digits, so strtol cannot overflow; 70000 passes here and is refused by the
        // range test.
        if (value_digits < 1 || value_digits > 5 || v[value_digits]) return -1;
        long value = strtol(v, nullptr, 10);
        return value <= 0xFFFF ? SK_END_RUN(value) : -1;
    }
    // click:ROW,COLUMN, each 1 to 3 digits
    const char *p = name;
    if (strncmp(p, "click:", 6) != 0) return -1;
    p += 6;
    size_t row_digits = strspn(p, "0123456789");
    if (row_digits < 1 || row_digits > 3 || p[row_digits] != ',') return -1;
    const char *q = p + row_digits + 1;
    size_t column_digits = strspn(q, "0123456789");
    if (column_digits < 1 || column_digits > 3 || q[column_digits]) return -1;
    // Each strtol stops at the comma or the end.
    return SK_CLICK(strtol(p, nullptr, 10), strtol(q, nullptr, 10));
}

}  // extern "C"
