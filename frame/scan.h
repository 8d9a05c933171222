/* Reading a parameter string token by token.
 *
 * 1. Tokens are separated by one space, tab or comma each; spaces and tabs
 *    in front of a token are skipped; CR and LF inside a token are dropped.
 * 2. The cursor is a position in the string. Null means the string is used
 *    up; SCAN_END (all bits set) is returned once nothing is left. A scan
 *    stops on SCAN_END, never on null.
 */
#ifndef FRAME_SCAN_H
#define FRAME_SCAN_H

#include <stdint.h>

#define SCAN_END (reinterpret_cast<const char *>(~static_cast<uintptr_t>(0)))

/* The first position at or after `p` that is neither a space nor a tab. */
const char *skip_blanks(const char *p);

/* Copies the token at `cursor` into `dst` (room for `limit` characters and a
 * terminator), keeping at most `limit` characters; returns the next cursor. */
const char *next_token(const char *cursor, char *dst, int limit);

#endif
