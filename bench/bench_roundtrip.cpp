// The frame's overhead on one setup_parms round trip of a staged plug-in
// (open, load, marks, scan, a scripted run, accept, copy), against the same
// toolkit calls made directly on the same dialog by a hand-written dialog
// with no frame (direct_dialog.h): the baseline the frame's cost is measured
// against.
//
//   bench_roundtrip plugin|direct BASE ROUNDS   rounds for callgrind, collected in
//                                               bench_plugin_round / bench_direct_round
//   bench_roundtrip verify BASE                 both sides' toolkit calls, compared
//   bench_roundtrip time BASE ROUNDS            wall time of both, interleaved
// BASE is Framing_ or Rawline_.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "common.h"
#include "direct_dialog.h"
#include "roundtrip.h"
#include "screenkit.h"

namespace {

int direct_setup() { return direct::setup(&bench::host.context, bench::host.buffer.data()); }

}  // namespace

// ---- the rounds callgrind collects

BENCH_MEASURED int bench_plugin_round(void);
BENCH_MEASURED int bench_direct_round(void);
BENCH_MEASURED int bench_plugin_round(void) { return bench::plugin_setup(); }
BENCH_MEASURED int bench_direct_round(void) { return direct_setup(); }

namespace {

using bench::check_round;
using bench::plugin_setup;
using bench::prepare_round;

// ---- the toolkit calls of both sides, side by side

std::vector<std::string> *recording;
void record(const char *line) { recording->push_back(line); }

std::vector<std::string> traced(int (*round)()) {
    std::vector<std::string> lines;
    recording = &lines;
    prepare_round();
    screenkit_set_trace(record);
    int result = round();
    screenkit_set_trace(nullptr);
    check_round("traced", result);
    return lines;
}

int verify() {
    std::vector<std::string> a = traced(plugin_setup), b = traced(direct_setup);
    size_t same = 0;
    while (same < a.size() && same < b.size() && a[same] == b[same]) same++;
    printf("toolkit calls: plug-in %zu, direct %zu\n", a.size(), b.size());
    if (same == a.size() && same == b.size()) {
        printf("sequences: identical\n");
        return 0;
    }
    printf("sequences: differ at call %zu: plug-in \"%s\", direct \"%s\"\n", same + 1,
           same < a.size() ? a[same].c_str() : "(end)", same < b.size() ? b[same].c_str() : "(end)");
    return 1;
}

// ---- wall time, for information: the two sides interleaved

int timing(long rounds) {
    std::vector<double> a, b;
    for (long i = 0; i < rounds; i++) {
        prepare_round();
        int64_t t0 = bench::now_ns();
        int r = plugin_setup();
        int64_t t1 = bench::now_ns();
        check_round("plug-in", r);
        prepare_round();
        int64_t t2 = bench::now_ns();
        r = direct_setup();
        int64_t t3 = bench::now_ns();
        check_round("direct", r);
        a.push_back(static_cast<double>(t1 - t0));
        b.push_back(static_cast<double>(t3 - t2));
    }
    double ma = bench::median(a), mb = bench::median(b);
    printf("rounds: %ld\n", rounds);
    printf("plug-in median ns: %.0f\n", ma);
    printf("direct median ns: %.0f\n", mb);
    printf("ratio: %.4f\n", mb > 0 ? ma / mb : 0);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3) bench::die("usage: bench_roundtrip plugin|direct|verify|time BASE [ROUNDS]");
    std::string mode = argv[1];
    const bench::scenario &chosen = bench::scenario_of(argv[2]);
    long rounds = argc > 3 ? bench::number_argument(argv[3], "rounds") : 1;

    bench::set_up_host(chosen);
    bench::load_plugin(chosen.base);
    direct::set_up(chosen.base);

    // Warm-up: first calls bind symbols and fill caches, on both sides.
    for (int i = 0; i < 2; i++) {
        prepare_round();
        check_round("plug-in", plugin_setup());
        prepare_round();
        check_round("direct", direct_setup());
    }

    if (mode == "verify") return verify();
    if (mode == "time") return timing(rounds);
    if (mode != "plugin" && mode != "direct") bench::die("unknown mode " + mode);
    bool of_plugin = mode == "plugin";
    for (long i = 0; i < rounds; i++) {
        prepare_round();
        check_round(mode.c_str(), of_plugin ? bench_plugin_round() : bench_direct_round());
    }
    printf("rounds: %ld\n", rounds);
    return 0;
}
