/* Error reports to the host.
 *
 * 1. One report record per loaded library, zero until the first report and
 *    overwritten by each later one.
 * 2. A report is posted in a request block built afresh for the one
 *    post_request call; the block carries the record by reference.
 * 3. Text fields shared with the host are fixed-width, space-filled and
 *    carry no terminator (pad_field).
 */
#ifndef FRAME_REPORT_H
#define FRAME_REPORT_H

#include <stddef.h>
#include <stdint.h>

enum : uint32_t {
    REPORT_NO_MEMORY = 0x85F5E100u,      /* 100000000: no instance block */
    REPORT_NO_SCREEN_FILE = 0x80007530u, /* 30000: neither screen file opens */
    REPORT_NO_DIALOG = 0x80007531u       /* 30001: no dialog "popup" in the file */
};

struct report_record {
    uint16_t type;     /* always 5 */
    char source[8];    /* fixed width */
    uint16_t gap;      /* never written */
    uint32_t code;
    char filler[4];    /* four spaces */
    char text[128];    /* fixed width */
};
static_assert(offsetof(report_record, type) == 0, "type");
static_assert(offsetof(report_record, source) == 2, "source");
static_assert(offsetof(report_record, gap) == 10, "gap");
static_assert(offsetof(report_record, code) == 12, "code");
static_assert(offsetof(report_record, filler) == 16, "filler");
static_assert(offsetof(report_record, text) == 20, "text");
static_assert(sizeof(report_record) == 148, "report record size");

struct report_request {
    uint8_t reserved0[4];
    uint8_t identity[8];      /* what current_identity points to, or zero */
    uint16_t zero;            /* 0 */
    uint8_t reserved14[2];
    report_record *record;
    uint16_t record_length;   /* 148 */
    uint8_t reserved22[22];
    uint16_t all_ones;        /* 0xFFFF */
    uint8_t reserved46[406];
};
static_assert(offsetof(report_request, identity) == 4, "identity");
static_assert(offsetof(report_request, zero) == 12, "zero");
static_assert(offsetof(report_request, record) == 16, "record");
static_assert(offsetof(report_request, record_length) == 20, "record length");
static_assert(offsetof(report_request, all_ones) == 44, "all ones");
static_assert(sizeof(report_request) == 452, "request block size");

/* Left-justifies the first `width` bytes of `field` up to a NUL, spaces after. */
void pad_field(char *field, int width);

/* Fills the record from `source` (8 characters or up to a NUL), `code` and
 * `text` (null for none; its last 128 characters when longer) and posts it. */
void report_error(const char *source, uint32_t code, const char *text);

/* Posts the record as it stands. */
void post_report(void);

#endif
