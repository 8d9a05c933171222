// next_token over arbitrary strings and limits.
//
// Input: byte 0 gives the limit (0..64), the rest up to the first NUL is the
// string. The string lies at the very end of its own heap block and the
// token buffer is exactly limit + 1 bytes, so a read past the terminator or
// a write past the room is an AddressSanitizer report.
//
// With the string split as in tokens.h, a scan from the start hands over
// exactly the k + 1 tokens, each cut to the limit; the cursor after Ti is
// just past Di, null after Tk, and the call after that returns SCAN_END.
// So there are k + 2 calls, at most len + 2.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scan.h"
#include "tokens.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

[[noreturn]] void broken(const char *what, const std::string &input, int limit) {
    fprintf(stderr, "fuzz_scan: %s (limit %d, string of %zu bytes:", what, limit, input.size());
    for (unsigned char c : input) fprintf(stderr, " %02X", c);
    fprintf(stderr, ")\n");
    abort();
}

const unsigned char UNTOUCHED = 0xEE;

bool untouched(const char *dst, int limit) {
    for (int i = 0; i <= limit; i++)
        if (static_cast<unsigned char>(dst[i]) != UNTOUCHED) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    const int limit = data[0] % 65;
    const char *body = reinterpret_cast<const char *>(data + 1);
    const std::string input(body, strnlen(body, size - 1));
    const size_t length = input.size();

    char *string = static_cast<char *>(malloc(length + 1));
    memcpy(string, input.c_str(), length + 1);
    char *dst = static_cast<char *>(malloc(static_cast<size_t>(limit) + 1));

    // A used-up cursor and the end mark give the end mark and write nothing.
    memset(dst, UNTOUCHED, static_cast<size_t>(limit) + 1);
    if (next_token(nullptr, dst, limit) != SCAN_END) broken("null cursor did not give SCAN_END", input, limit);
    if (next_token(SCAN_END, dst, limit) != SCAN_END) broken("SCAN_END cursor did not give SCAN_END", input, limit);
    if (!untouched(dst, limit)) broken("wrote the token buffer at the end of the scan", input, limit);

    const std::vector<fuzz::piece> expected = fuzz::tokens(input);
    const char *cursor = string;
    size_t calls = 0, handed = 0;
    for (;;) {
        if (calls > length + 2) broken("scan does not end within len + 2 calls", input, limit);
        memset(dst, UNTOUCHED, static_cast<size_t>(limit) + 1);
        const char *next = next_token(cursor, dst, limit);
        calls++;
        if (next == SCAN_END) {
            if (cursor != nullptr) broken("SCAN_END from a cursor inside the string", input, limit);
            if (!untouched(dst, limit)) broken("the SCAN_END call wrote the token buffer", input, limit);
            break;
        }
        if (handed >= expected.size()) broken("more tokens than the string holds", input, limit);
        const fuzz::piece &want = expected[handed];
        const size_t kept = std::min(want.text.size(), static_cast<size_t>(limit));
        if (memcmp(dst, want.text.data(), kept) != 0 || dst[kept] != '\0')
            broken("token differs from the reference", input, limit);
        const bool last = handed + 1 == expected.size();
        if (last ? next != nullptr : next != string + want.end + 1)
            broken("cursor after a token is not just past its delimiter (or null after the last)", input, limit);
        handed++;
        cursor = next;
    }
    if (handed != expected.size()) broken("fewer tokens than the string holds", input, limit);
    if (calls != expected.size() + 1 || calls > length + 2) broken("wrong number of calls", input, limit);
    if (memcmp(string, input.c_str(), length + 1) != 0) broken("the scan changed the string", input, limit);

    free(dst);
    free(string);
    return 0;
}
