/*
 * Turns an error into one static fixed-width record and hands the host a zeroed request block that
 * points at it. Source and text are blank-filled to full width, so nothing of an earlier report
 * survives in them.
 */
#include "report.h"

#include <string.h>

#include "host_library.h"

static report_record report;

void pad_field(char *field, int width) {
    entry_hook();
    int from = 0;
    while (from < width && field[from] == ' ') from++;
    // from never falls behind to, so the shift left works in place: "  ab" in width 5 ends as "ab
    // ".
    int to = 0;
    while (from < width && field[from] != '\0') field[to++] = field[from++];
    while (to < width) field[to++] = ' ';
}

void report_error(const char *source, uint32_t code, const char *text) {
    entry_hook();
    // The source may be a shorter string: never read past its NUL.
    size_t n = 0;
    while (n < sizeof report.source && source[n] != '\0') n++;
    memcpy(report.source, source, n);
    // Without this NUL pad_field would run on into the previous report's source.
    if (n < sizeof report.source) report.source[n] = '\0';
    pad_field(report.source, sizeof report.source);

    report.code = code;
    memset(report.filler, ' ', sizeof report.filler);

    if (!text) {
        memset(report.text, ' ', sizeof report.text);
    } else {
        // A long text keeps its tail: a file name's end says the most.
        size_t length = strlen(text);
        // A text of 130 characters is taken from text + 2.
        const char *tail = length > sizeof report.text ? text + length - sizeof report.text : text;
        size_t kept = length > sizeof report.text ? sizeof report.text : length;
        memcpy(report.text, tail, kept);
        if (kept < sizeof report.text) report.text[kept] = '\0';
        pad_field(report.text, sizeof report.text);
    }

    report.type = 5;
    post_report();
}

void post_report(void) {
    entry_hook();
    report_request block;
    memset(&block, 0, sizeof block);
    // Without an identity the zeros stay.
    if (current_identity() != nullptr) memcpy(block.identity, current_identity(), sizeof block.identity);
    block.record = &report;
    block.record_length = sizeof report;
    block.zero = 0;
    block.all_ones = 0xFFFF;
    post_request(&block);
}
