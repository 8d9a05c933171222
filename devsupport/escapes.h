/* C escapes: writing a text so that every byte of it can be shown, and the
 * hex digits that reading one back needs. Shared by the host program and
 * the screen toolkit stand-in; nothing here goes into a plug-in. */
#ifndef DEVSUPPORT_ESCAPES_H
#define DEVSUPPORT_ESCAPES_H

#include <stddef.h>
#include <stdio.h>

#include <string>

namespace devsupport {

/* The value of the hex digit `c`, or -1. */
inline int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

/* `length` bytes of `text` with \\ for a backslash and \xHH for a byte
 * outside 0x20-0x7E. `in_quotes`: for a text shown between double quotes,
 * also \" for a quote and \t \r \n by name, as a C string literal has them. */
inline std::string c_escaped(const char *text, size_t length, bool in_quotes) {
    std::string out;
    for (size_t i = 0; i < length; i++) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        char hex[8];
        if (c == '\\' || (in_quotes && c == '"')) {
            out += '\\';
            out += static_cast<char>(c);
        } else if (in_quotes && c == '\t') {
            out += "\\t";
        } else if (in_quotes && c == '\r') {
            out += "\\r";
        } else if (in_quotes && c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c > 0x7E) {
            snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

/* `length` bytes of `text` in double quotes, C escapes within. */
inline std::string quoted(const char *text, size_t length) { return "\"" + c_escaped(text, length, true) + "\""; }

}  // namespace devsupport

#endif
