// The scan's cost through the real thing: setup_parms of a staged plug-in
// with a SIZE-byte parameter string (bench::parameter_text), the dialog
// cancelled at once, so that the rounds differ from the empty string's only
// by the scan and the token handler's calls.
//
//   bench_scan_setup BASE SIZE ROUNDS   rounds for callgrind, collected in bench_scan_round
// BASE is Framing_ or Rawline_.
#include <stdio.h>

#include <string>

#include "common.h"
#include "roundtrip.h"
#include "screenkit.h"

BENCH_MEASURED int bench_scan_round(void);
BENCH_MEASURED int bench_scan_round(void) { return bench::plugin_setup(); }

namespace {

int scan_rounds(long size, long rounds) {
    bench::host.params = bench::parameter_text(size);
    bench::host.keys.assign(1, SK_KEY_ESCAPE);
    for (long i = 0; i < rounds + 1; i++) {
        bench::prepare_round();
        int result = i == 0 ? bench::plugin_setup() : bench_scan_round();  // the first one warms up
        if (result != 1) bench::die("a cancelled round gave " + std::to_string(result));
    }
    printf("size: %ld\nrounds: %ld\n", size, rounds);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 4) bench::die("usage: bench_scan_setup BASE SIZE ROUNDS");
    const bench::scenario &chosen = bench::scenario_of(argv[1]);
    long size = bench::number_argument(argv[2], "size");
    long rounds = bench::number_argument(argv[3], "rounds");

    bench::set_up_host(chosen);
    bench::load_plugin(chosen.base);

    // Warm-up: first calls bind symbols and fill caches.
    for (int i = 0; i < 2; i++) {
        bench::prepare_round();
        bench::check_round("plug-in", bench::plugin_setup());
    }
    return scan_rounds(size, rounds);
}
