// report_error with arbitrary sources and texts, read back from the host
// library's copy of the posted request; and pad_field on its own.
//
// Input:
//   byte 0      flags: 1 text is null, 2 identity is null, 4 pad_field alone
//   byte 1      source form, taken modulo 10: 0..7 that many bytes and a
//               NUL, 8 eight bytes without a NUL, 9 eight bytes and a NUL
//   bytes 2..5  the code, little-endian
//   bytes 6..13 the identity the host library hands out
//   then        the source bytes, then the text up to the first NUL
// For pad_field alone, byte 1 is the width (modulo 200) and the field's
// bytes follow it.
// Missing bytes read as 0.
//
// Every string lies at the very end of its own heap block, and whatever
// follows a NUL inside a source is poisoned, so reading past a source's
// NUL or a text's end is an AddressSanitizer report.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <string>

#include "hostlib.h"
#include "report.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

struct reader {
    const uint8_t *data;
    size_t size, at;
    uint8_t byte() { return at < size ? data[at++] : 0; }
    std::string bytes(size_t n) {
        std::string s;
        while (n--) s += static_cast<char>(byte());
        return s;
    }
    std::string rest_to_nul() {
        std::string s;
        while (at < size && data[at]) s += static_cast<char>(data[at++]);
        return s;
    }
};

[[noreturn]] void broken(const char *what, const std::string &got, const std::string &want) {
    fprintf(stderr, "fuzz_report: %s\n  got  \"", what);
    for (unsigned char c : got) fprintf(stderr, c >= 0x20 && c < 0x7F ? "%c" : "\\x%02X", c);
    fprintf(stderr, "\"\n  want \"");
    for (unsigned char c : want) fprintf(stderr, c >= 0x20 && c < 0x7F ? "%c" : "\\x%02X", c);
    fprintf(stderr, "\"\n");
    abort();
}

// A field's width bytes as the host must see them: what precedes the first
// NUL, leading spaces dropped, spaces to the width.
std::string padded(std::string text, size_t width) {
    text = text.substr(0, std::min(text.find('\0'), width));
    text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
    return text + std::string(width - text.size(), ' ');
}

// A copy of `bytes` at the end of a heap block of exactly that size, the
// bytes after the first NUL made unreadable.
char *exact_copy(const std::string &bytes) {
    char *block = static_cast<char *>(malloc(std::max<size_t>(bytes.size(), 1)));
    memcpy(block, bytes.data(), bytes.size());
    size_t nul = bytes.find('\0');
    if (nul != std::string::npos && nul + 1 < bytes.size())
        ASAN_POISON_MEMORY_REGION(block + nul + 1, bytes.size() - nul - 1);
    return block;
}

void release(char *block, size_t size) {
    ASAN_UNPOISON_MEMORY_REGION(block, std::max<size_t>(size, 1));
    free(block);
}

uint32_t u32(const unsigned char *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint16_t u16(const unsigned char *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

std::string text_of(const unsigned char *p, size_t n) { return std::string(reinterpret_cast<const char *>(p), n); }

void pad_alone(reader &in) {
    const size_t width = in.byte() % 200;
    const std::string field = in.bytes(width);
    char *block = static_cast<char *>(malloc(std::max<size_t>(width, 1)));
    memcpy(block, field.data(), width);
    pad_field(block, static_cast<int>(width));
    const std::string got(block, width);
    free(block);
    if (got != padded(field, width)) broken("pad_field", got, padded(field, width));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    reader in = {data, size, 0};
    const uint8_t flags = in.byte();
    if (flags & 4) {
        pad_alone(in);
        return 0;
    }
    const unsigned form = in.byte() % 10u;
    const uint32_t code = static_cast<uint32_t>(in.byte()) | static_cast<uint32_t>(in.byte()) << 8 |
                          static_cast<uint32_t>(in.byte()) << 16 | static_cast<uint32_t>(in.byte()) << 24;
    const std::string identity = in.bytes(8);
    std::string source = in.bytes(form < 8 ? form : 8);
    if (form != 8) source += '\0';
    const bool null_text = flags & 1;
    const std::string text = in.rest_to_nul();

    hostlib_reset();
    hostlib_set_identity((flags & 2) ? nullptr : identity.data());

    char *source_block = exact_copy(source);
    char *text_block = nullptr;
    if (!null_text) {
        text_block = static_cast<char *>(malloc(text.size() + 1));
        memcpy(text_block, text.c_str(), text.size() + 1);
    }
    report_error(source_block, code, text_block);
    release(source_block, source.size());
    free(text_block);

    if (hostlib_post_count() != 1) broken("not exactly one post", std::to_string(hostlib_post_count()), "1");
    unsigned char block[HOSTLIB_REQUEST_SIZE], record[HOSTLIB_RECORD_SIZE];
    if (hostlib_post(0, block, record) != 0) broken("no post to read", "", "");

    const std::string want_identity = (flags & 2) ? std::string(8, '\0') : identity;
    if (text_of(block + 4, 8) != want_identity) broken("request identity", text_of(block + 4, 8), want_identity);
    if (u16(block + 12) != 0) broken("request word at 12 is not 0", std::to_string(u16(block + 12)), "0");
    if (u32(block + 16) == 0) broken("request carries no record", "", "");
    if (u16(block + 20) != 148) broken("record length", std::to_string(u16(block + 20)), "148");
    if (u16(block + 44) != 0xFFFF) broken("request word at 44", std::to_string(u16(block + 44)), "65535");

    if (u16(record + 0) != 5) broken("record type", std::to_string(u16(record)), "5");
    const std::string want_source = padded(source, 8);
    if (text_of(record + 2, 8) != want_source) broken("record source", text_of(record + 2, 8), want_source);
    if (u16(record + 10) != 0) broken("record gap was written", std::to_string(u16(record + 10)), "0");
    if (u32(record + 12) != code) broken("record code", std::to_string(u32(record + 12)), std::to_string(code));
    if (text_of(record + 16, 4) != "    ") broken("record filler", text_of(record + 16, 4), "    ");
    const std::string tail = null_text ? std::string() : text.substr(text.size() > 128 ? text.size() - 128 : 0);
    const std::string want_text = padded(tail, 128);
    if (text_of(record + 20, 128) != want_text) broken("record text", text_of(record + 20, 128), want_text);
    return 0;
}
