// What the benchmark programs share: finding the staged tree, a clock and
// medians. Libraries are loaded through devsupport's loader, as the host
// program loads them.
#ifndef BENCH_COMMON_H
#define BENCH_COMMON_H

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "loader.h"
#include "process.h"

// Keeps a call from being folded into its caller, so that callgrind's
// --toggle-collect finds it by name.
#if defined(_WIN32)
#define BENCH_MEASURED extern "C" __attribute__((noinline, used))
#else
#define BENCH_MEASURED extern "C" __attribute__((noinline, used, visibility("default")))
#endif

namespace bench {

#if defined(_WIN32)
const char separator = '\\';
const char *const library_suffix = ".dll";
#else
const char separator = '/';
const char *const library_suffix = ".so";
#endif

using devsupport::program_directory;
using devsupport::still_loaded;

// The benchmark programs sit in <build>/bench, beside <build>/stage.
inline std::string stage_directory() { return program_directory() + ".." + separator + "stage" + separator; }
// The home whose DLLS/XFER holds the sample screen files.
inline std::string samples_directory() { return stage_directory() + "samples" + separator; }

// A parameter string of `size` bytes: the same 16-byte run of tokens and
// separators over and over.
inline std::string parameter_text(long size) {
    static const char pattern[] = "blk cs,ce\tcb cd ";
    std::string text;
    text.reserve(static_cast<size_t>(size));
    for (long i = 0; i < size; i++) text += pattern[i % 16];
    return text;
}

inline std::string staged_plugin(const char *base) {
    return stage_directory() + "DLLS" + separator + "XFER" + separator + base + library_suffix;
}

[[noreturn]] inline void die(const std::string &what) {
    fprintf(stderr, "bench: %s\n", what.c_str());
    exit(2);
}

inline int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

inline long number_argument(const char *text, const char *what) {
    char *end = nullptr;
    long value = strtol(text, &end, 10);
    if (!*text || *end || value < 0) die(std::string("not a count: ") + what + " " + text);
    return value;
}

}  // namespace bench

#endif
