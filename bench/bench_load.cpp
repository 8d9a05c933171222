// Loading and unloading a staged plug-in, its load-time table filling
// included, against a library built the same way with none of its code
// (Empty___), and one that has none of its code but all of its imports
// (Imports_).
// The stand-ins are loaded already, as they are in the host.
//
//   bench_load count BASE|empty|imports CYCLES [lazy]
//                                        load/unload cycles, collected in bench_load_cycles;
//                                        lazy: calls bound at first use, not at load
//   bench_load time BASE CYCLES          the plug-in's, Empty___'s and Imports_' cycles
//                                        interleaved in this process: medians and ratios
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "common.h"
#include "hostlib.h"
#include "screenkit.h"

namespace {

std::string bench_library(const char *name) {
    return bench::program_directory() + "DLLS" + bench::separator + "XFER" + bench::separator + name +
           bench::library_suffix;
}

std::string empty_library() { return bench_library("Empty___"); }

std::string path_of(const std::string &kind) {
    if (kind == "empty") return empty_library();
    if (kind == "imports") return bench_library("Imports_");
    return bench::staged_plugin(kind.c_str());
}

bool lazy = false;

void cycle(const std::string &path) {
    std::string why;
    void *module = devsupport::open_library(path, &why, lazy);
    if (!module) bench::die(path + ": " + why);
    if (!devsupport::find_export(module, "setup_parms")) bench::die(path + ": no setup_parms");
    devsupport::close_library(module);
}

// Unloading must really unload, or the next cycle measures nothing.
void check_unloads(const std::string &path) {
    cycle(path);
    if (bench::still_loaded(path)) bench::die(path + " stays loaded after it is unloaded");
}

}  // namespace

BENCH_MEASURED void bench_load_cycles(const char *path, long cycles);
BENCH_MEASURED void bench_load_cycles(const char *path, long cycles) {
    for (long i = 0; i < cycles; i++) cycle(path);
}

int main(int argc, char **argv) {
    if (argc != 4 && argc != 5) bench::die("usage: bench_load count|time BASE|empty|imports CYCLES [lazy]");
    std::string mode = argv[1], kind = argv[2];
    long cycles = bench::number_argument(argv[3], "cycles");
    if (argc == 5) {
        if (strcmp(argv[4], "lazy") != 0) bench::die(std::string("unknown binding ") + argv[4]);
        lazy = true;
    }
    hostlib_reset();
    screenkit_reset();

    if (mode == "count") {
        std::string path = path_of(kind);
        check_unloads(path);
        check_unloads(path);
        bench_load_cycles(path.c_str(), cycles);
        printf("library: %s\ncycles: %ld\nbinding: %s\n", path.c_str(), cycles, lazy ? "lazy" : "now");
        return 0;
    }
    if (mode != "time" || kind == "empty" || kind == "imports") bench::die("time needs a plug-in's base");
    std::string plugin = path_of(kind), empty = empty_library(), imports = path_of("imports");
    check_unloads(plugin);
    check_unloads(empty);
    check_unloads(imports);
    std::vector<double> a, b, c;
    for (long i = 0; i < cycles; i++) {
        int64_t t0 = bench::now_ns();
        cycle(plugin);
        int64_t t1 = bench::now_ns();
        cycle(empty);
        int64_t t2 = bench::now_ns();
        cycle(imports);
        int64_t t3 = bench::now_ns();
        a.push_back(static_cast<double>(t1 - t0));
        b.push_back(static_cast<double>(t2 - t1));
        c.push_back(static_cast<double>(t3 - t2));
    }
    double ma = bench::median(a), mb = bench::median(b), mc = bench::median(c);
    printf("cycles: %ld\nplug-in median ns: %.0f\nempty median ns: %.0f\nimports median ns: %.0f\n", cycles, ma, mb,
           mc);
    printf("ratio: %.4f\nratio to imports: %.4f\n", mb > 0 ? ma / mb : 0, mc > 0 ? ma / mc : 0);
    return 0;
}
