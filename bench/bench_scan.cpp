// The frame's scan of a parameter string, token by token, as setup_parms
// runs it, over strings of any length.
//
//   bench_scan count SIZE   scans 1 MiB in all (SIZE-byte strings, repeated),
//                           collected in bench_scan_all
//   bench_scan time SIZE    wall time per byte of the same, median of several runs
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "common.h"
#include "scan.h"

namespace {

enum { TOKEN_LIMIT = 20, TOTAL_BYTES = 1 << 20 };

volatile char token_sink;

}  // namespace

// scan_parameters' loop, with each token handed on to nobody.
__attribute__((noinline)) static long scan_all(const char *text, long repeats) {
    char token[TOKEN_LIMIT + 1];
    long tokens = 0;
    for (long r = 0; r < repeats; r++) {
        const char *cursor = next_token(text, token, TOKEN_LIMIT);
        while (cursor != SCAN_END) {
            token_sink = token[0];
            tokens++;
            cursor = next_token(cursor, token, TOKEN_LIMIT);
        }
    }
    return tokens;
}

// Only the measured call goes through here.
BENCH_MEASURED long bench_scan_all(const char *text, long repeats);
BENCH_MEASURED long bench_scan_all(const char *text, long repeats) { return scan_all(text, repeats); }

int main(int argc, char **argv) {
    if (argc != 3) bench::die("usage: bench_scan count|time SIZE");
    std::string mode = argv[1];
    long size = bench::number_argument(argv[2], "size");
    if (size < 1 || size > TOTAL_BYTES) bench::die("SIZE from 1 to 1 MiB");
    std::string text = bench::parameter_text(size);
    long repeats = TOTAL_BYTES / size;
    long tokens = scan_all(text.c_str(), 1);  // warm-up, not collected

    if (mode == "count") {
        tokens = bench_scan_all(text.c_str(), repeats);
        printf("size: %ld\nrepeats: %ld\nbytes: %ld\ntokens: %ld\n", size, repeats, size * repeats, tokens);
        return 0;
    }
    if (mode != "time") bench::die("unknown mode " + mode);
    std::vector<double> per_byte;
    for (int run = 0; run < 15; run++) {
        int64_t t0 = bench::now_ns();
        scan_all(text.c_str(), repeats);
        int64_t t1 = bench::now_ns();
        per_byte.push_back(static_cast<double>(t1 - t0) / static_cast<double>(size * repeats));
    }
    printf("size: %ld\nbytes per run: %ld\ntokens per string: %ld\nmedian ns per byte: %.4f\n", size,
           size * repeats, tokens, bench::median(per_byte));
    return 0;
}
