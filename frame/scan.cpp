/*
 * Splits a string one token per call, the cursor carrying all state.
 */
#include "scan.h"

#include "host_library.h"

const char *skip_blanks(const char *p) {
    entry_hook();
    while (*p == ' ' || *p == '\t') p++;
    return p;
}

const char *next_token(const char *cursor, char *dst, int limit) {
    entry_hook();
    if (cursor == nullptr || cursor == SCAN_END) return SCAN_END;
    const char *p = skip_blanks(cursor);
    int kept = 0;
    for (;; p++) {
        char c = *p;
        if (c == '\0' || c == ',' || c == '\t' || c == ' ') break;
        if (c == '\r' || c == '\n') continue;
        // Characters past limit are dropped but still consumed.
        if (kept < limit) dst[kept++] = c;
    }
    dst[kept] = '\0';
    // After "a," the cursor rests on the NUL, so one empty token follows.
    return *p == '\0' ? nullptr : p + 1;
}
