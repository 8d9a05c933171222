// xferhost's output: every byte it writes to standard output or standard
// error goes through here.
//  1. A Windows console gets the text as a console expects it, wide
//     characters through WriteConsoleW, the text read as UTF-8 (what
//     --screen draws; results are ASCII). A file or a pipe gets the bytes
//     as they are, on each platform.
//  2. A write that fails is remembered; finish() flushes standard output
//     and turns any failure into one line on standard error and status 2,
//     so a caller never takes lost output for success.
#ifndef HOST_OUTPUT_H
#define HOST_OUTPUT_H

#include <stdio.h>

#include <string>

namespace xferhost {

// Writes `text` to `stream` (stdout or stderr); false when it failed.
bool put(FILE *stream, const std::string &text);

// Writes the printf-style text to `stream`; false when it failed.
bool say(FILE *stream, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// `status`, or 2 after saying so on standard error when a write failed or
// standard output cannot be flushed.
int finish(int status);

}  // namespace xferhost

#endif
