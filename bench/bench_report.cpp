// Writes the benchmark report, Markdown on standard output, from the raw
// figures scripts/bench.sh leaves in its results directory:
//   bench_report RESULTS_DIR
// RESULTS_DIR/run.txt says how the figures were taken and on what machine;
// cg/ holds the callgrind profiles, footprint/ the binutils listings, and
// the other files are the benchmark programs' own output. A figure that is
// missing ends the program with status 1, naming the file and the figure.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "report_figures.h"

namespace {

using bench::report_format;
using bench::report_verdict;

// The targets each figure is held against.
const double overhead_target_percent = 5;  // Ir of a round trip beyond the direct dialog's
const double scan_target_ratio = 1.5;      // per-byte cost, shortest string against longest
const double load_target_ratio = 1.5;      // a load cycle against Imports_'s
const long long dll_size_target = 16384;   // stripped bytes of each DLL
const double scan_bytes_per_run = 1048576; // every bench_scan run scans 1 MiB in all

const char *const plugins[] = {"Framing_", "Rawline_"};
// The parameter strings' lengths, as the scan section describes them; the
// run must have measured these.
const long scan_sizes[] = {16, 1024, 1048576};

struct report_state {
    std::string dir;
    std::string run; // run.txt
    int runs;
    int rounds;
    int load_cycles;
    std::vector<long> sizes;
    std::string out;
} state;

[[noreturn]] void die(const std::string &what) {
    fprintf(stderr, "bench_report: %s\n", what.c_str());
    exit(1);
}

void emit(const char *format, ...) __attribute__((format(printf, 1, 2)));
void emit(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    state.out += bench::report_vformat(format, arguments);
    va_end(arguments);
}

// Text without its trailing newlines and spaces, as a listing is quoted.
std::string chomp(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::string read_text(const std::string &name) {
    std::string path = state.dir + "/" + name;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        die(path + ": cannot read it");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string setting(const std::string &key) {
    std::string value = bench::report_field(state.run, key);
    if (value.empty())
        die(state.dir + "/run.txt: no '" + key + "' line");
    return value;
}

// FIELD of a program's output file NAME (.txt left off); dies without it.
std::string field(const std::string &name, const std::string &key) {
    std::string value = bench::report_field(read_text(name + ".txt"), key);
    if (value.empty())
        die(state.dir + "/" + name + ".txt: no '" + key + "' line");
    return value;
}

double number(const std::string &text, const std::string &what) {
    double value;
    if (!bench::report_number(text, &value))
        die(what + ": '" + text + "' is not a number");
    return value;
}

std::vector<std::string> field_runs(const std::string &stem, const std::string &key) {
    std::vector<std::string> values;
    for (int run = 1; run <= state.runs; run++)
        values.push_back(field(stem + "-" + std::to_string(run), key));
    return values;
}
std::string field_median(const std::string &stem, const std::string &key) {
    return bench::report_median_text(field_runs(stem, key));
}
std::string field_range(const std::string &stem, const std::string &key) {
    return bench::report_range_text(field_runs(stem, key));
}

// The instructions of run RUN of callgrind measurement NAME.
long long ir(const std::string &name, int run) {
    std::string file = "cg/" + name + "-" + std::to_string(run) + ".out";
    long long totals = bench::report_callgrind_totals(read_text(file));
    if (totals < 0)
        die(state.dir + "/" + file + ": no 'totals:' line");
    return totals;
}
double ir_median(const std::string &name) {
    std::vector<double> values;
    for (int run = 1; run <= state.runs; run++)
        values.push_back(static_cast<double>(ir(name, run)));
    return bench::report_median(values);
}
long long ir_spread(const std::string &name) {
    std::vector<long long> values;
    for (int run = 1; run <= state.runs; run++)
        values.push_back(ir(name, run));
    auto range = std::minmax_element(values.begin(), values.end());
    return *range.second - *range.first;
}

// A median count as the shell's awk printed it: whole, or with its half.
std::string count_text(double count) {
    return count == static_cast<double>(static_cast<long long>(count)) ? report_format("%.0f", count)
                                                                      : report_format("%.1f", count);
}

std::string size_label(long size) {
    if (size >= 1048576)
        return std::to_string(size / 1048576) + " MiB";
    if (size >= 1024)
        return std::to_string(size / 1024) + " KiB";
    return std::to_string(size) + " B";
}

// Larger per-byte cost over smaller.
double cost_ratio(double a, double b) { return a > b ? a / b : b / a; }

long long inclusive(const std::string &listing, const std::string &function) {
    long long cost = bench::report_annotated_inclusive(read_text(listing), function);
    return cost < 0 ? 0 : cost;
}

long long stripped_size(const std::string &file) {
    std::string size = bench::report_field(read_text("footprint/sizes.txt"), file);
    return static_cast<long long>(number(size, state.dir + "/footprint/sizes.txt: " + file));
}

int check_status(const std::string &check) {
    std::string status = bench::report_field(read_text("footprint/check-status.txt"), check);
    return static_cast<int>(number(status, state.dir + "/footprint/check-status.txt: " + check));
}

int relocations(const std::string &library) {
    return bench::report_symbol_relocations(read_text("footprint/relocations-" + library + ".txt"));
}

// The parts of the report that several sections and the summary share.
struct scan_in_setup {
    double zero;           // Ir with an empty parameter string
    std::vector<double> per_byte;
    double ratio;          // shortest string's per-byte cost against the longest's
};
scan_in_setup scan_through_setup(const std::string &base) {
    scan_in_setup scan;
    scan.zero = ir_median("situ-" + base + "-0");
    for (long size : state.sizes)
        scan.per_byte.push_back((ir_median("situ-" + base + "-" + std::to_string(size)) - scan.zero) / size);
    scan.ratio = cost_ratio(scan.per_byte.front(), scan.per_byte.back());
    return scan;
}

double overhead_percent(const std::string &base) {
    double plugin = ir_median("round-plugin-" + base), direct = ir_median("round-direct-" + base);
    return (plugin - direct) * 100 / direct;
}

void write_header() {
    emit("# Benchmark results\n"
         "\n"
         "Generated by `scripts/bench.sh` on %s from commit\n"
         "%s%s. Do not edit: run the script again.\n"
         "Every instruction count and time is the median of %d runs (counts of calls\n"
         "and allocations come from one run: they do not vary). Instruction counts (Ir)\n"
         "are callgrind's, collected only inside the function named, so start-up and\n"
         "warm-up are left out.\n"
         "\n",
         setting("date").c_str(), setting("commit").c_str(),
         setting("uncommitted changes") == "yes" ? " (with uncommitted changes)" : "", state.runs);
    emit("## Machine\n\n| | |\n|---|---|\n");
    emit("| CPU | %s |\n", setting("cpu").c_str());
    emit("| cores | %s |\n", setting("cores").c_str());
    emit("| OS | %s, %s |\n", setting("os").c_str(), setting("kernel").c_str());
    emit("| g++ | %s |\n", setting("g++").c_str());
    emit("| MinGW-w64 g++ | %s |\n", setting("mingw g++").c_str());
    emit("| Wine | %s |\n", setting("wine").c_str());
    emit("| valgrind | %s |\n", setting("valgrind").c_str());
    emit("| CMake | %s |\n", setting("cmake").c_str());
    emit("\n");
}

void write_round_trip() {
    emit("## 1. Frame overhead: one setup_parms round trip\n"
         "\n"
         "A round is one `setup_parms` call of the staged plug-in: open the screen file\n"
         "(screen set 01 of the staged tree), load `popup`, the initial marks, the scan\n"
         "of the parameter string, a scripted run, acceptance and the copy of the answer.\n"
         "The baseline (`direct`) is a dialog written straight onto the toolkit: the\n"
         "same toolkit calls in the same order on the same dialog with the same keys,\n"
         "with the screen-file name composed once before the rounds. Ir per round is\n"
         "one callgrind run of %d rounds divided by %d (`bench_plugin_round`,\n"
         "`bench_direct_round` in bench/bench_roundtrip.cpp).\n"
         "\n"
         "| plug-in | parameters, keys | toolkit calls (plug-in / direct) | plug-in Ir per round | direct Ir per round "
         "| frame adds | target | |\n"
         "|---|---|---|---:|---:|---:|---:|---|\n",
         state.rounds, state.rounds);
    for (const char *base : plugins) {
        std::string name = base;
        double plugin = ir_median("round-plugin-" + name), direct = ir_median("round-direct-" + name);
        const char *what = name == "Framing_" ? "`blk`; space, space, end, enter" : "`cb`; home, space, end, enter";
        // "plug-in 37, direct 37" -> "37 / 37"
        std::string calls = field("verify-linux-" + name, "toolkit calls");
        if (calls.compare(0, 8, "plug-in ") == 0)
            calls.erase(0, 8);
        size_t direct_at = calls.find(", direct ");
        if (direct_at != std::string::npos)
            calls.replace(direct_at, 9, " / ");
        double overhead = overhead_percent(name);
        emit("| %s | %s | %s, %s (Windows: %s) | %.0f | %.0f | %.2f%% | %g%% | %s |\n", base, what, calls.c_str(),
             field("verify-linux-" + name, "sequences").c_str(), field("verify-windows-" + name, "sequences").c_str(),
             plugin / state.rounds, direct / state.rounds, overhead, overhead_target_percent,
             report_verdict(overhead <= overhead_target_percent));
    }
    emit("\nSpread between the runs (largest less smallest Ir of a whole run): ");
    const char *separator = "";
    for (const char *base : plugins)
        for (const char *side : {"plugin", "direct"}) {
            emit("%s%s %s %lld", separator, base, side, ir_spread(std::string("round-") + side + "-" + base));
            separator = ", ";
        }
    emit(".\n\nWhere the instructions go, per round (self Ir of each object, run 1):\n\n");
    for (const char *base : plugins) {
        std::string name = base;
        auto plugin = bench::report_callgrind_objects(read_text("cg/round-plugin-" + name + "-1.out"));
        auto direct = bench::report_callgrind_objects(read_text("cg/round-direct-" + name + "-1.out"));
        struct row {
            std::string object;
            long long plugin, direct;
        };
        std::vector<row> rows;
        for (const auto &object : plugin)
            rows.push_back({object.first, object.second, 0});
        for (const auto &object : direct) {
            auto found = std::find_if(rows.begin(), rows.end(), [&](const row &r) { return r.object == object.first; });
            if (found == rows.end())
                rows.push_back({object.first, 0, object.second});
            else
                found->direct = object.second;
        }
        std::sort(rows.begin(), rows.end(), [](const row &a, const row &b) {
            return a.plugin != b.plugin ? a.plugin > b.plugin : a.object < b.object;
        });
        emit("| %s: object | plug-in | direct | difference |\n|---|---:|---:|---:|\n", base);
        for (const row &r : rows)
            emit("| %s | %.0f | %.0f | %+.0f |\n", r.object.c_str(), static_cast<double>(r.plugin) / state.rounds,
                 static_cast<double>(r.direct) / state.rounds, static_cast<double>(r.plugin - r.direct) / state.rounds);
        emit("\n");
    }
    emit("The plug-in's own code (its .so) and the host library (`entry_hook` on entry\n"
         "to every function, `home_directory`) make up the frame's share, with the C\n"
         "library's extra share: the plug-in composes the screen-file name with\n"
         "`sprintf` in every call, the baseline once. The direct dialog's own code is\n"
         "in `bench_roundtrip`.\n"
         "\n"
         "Wall time, for information (the two sides interleaved in one process, median\n"
         "of the per-round medians; file I/O and Wine's system calls make it noisy):\n"
         "\n"
         "| plug-in | Linux: plug-in / direct | Windows under Wine: plug-in / direct |\n"
         "|---|---:|---:|\n");
    for (const char *base : plugins) {
        std::string linux_stem = std::string("time-round-linux-") + base;
        std::string windows_stem = std::string("time-round-windows-") + base;
        emit("| %s | %s ns / %s ns = %s | %s ns / %s ns = %s |\n", base,
             field_median(linux_stem, "plug-in median ns").c_str(), field_median(linux_stem, "direct median ns").c_str(),
             field_median(linux_stem, "ratio").c_str(), field_median(windows_stem, "plug-in median ns").c_str(),
             field_median(windows_stem, "direct median ns").c_str(), field_median(windows_stem, "ratio").c_str());
    }
    emit("\n");
}

// The plug-in's own allocations in setup_parms and get_name on PLATFORM.
long long own_allocations(const std::string &base, const std::string &platform) {
    std::string name = "allocs-" + platform + "-" + base;
    std::string what = state.dir + "/" + name + ".txt";
    return static_cast<long long>(number(field(name, "setup_parms plug-in allocations"), what) +
                                  number(field(name, "get_name plug-in allocations"), what));
}

void write_allocations() {
    emit("### Heap allocations by the plug-in itself\n"
         "\n"
         "| plug-in | platform | in setup_parms | in get_name | target | | dll_open_ (its instance block) "
         "| all allocations per setup_parms (toolkit's included) |\n"
         "|---|---|---:|---:|---:|---|---:|---:|\n");
    for (const char *base : plugins)
        for (const char *platform : {"linux", "windows"}) {
            std::string name = std::string("allocs-") + platform + "-" + base;
            std::string what = state.dir + "/" + name + ".txt";
            std::string in_setup = field(name, "setup_parms plug-in allocations");
            std::string in_get_name = field(name, "get_name plug-in allocations");
            std::string in_open = field(name, "dll_open_ plug-in allocations");
            in_open = in_open.substr(0, in_open.find(' '));
            std::string others = bench::report_field(read_text(name + ".txt"), "setup_parms other allocations");
            std::string all = "not counted";
            if (!others.empty())
                all = report_format("%.0f", (number(others, what) + number(in_setup, what)) /
                                                number(field(name, "rounds"), what));
            emit("| %s | %s | %s | %s | 0 | %s | %s | %s |\n", base, platform, in_setup.c_str(), in_get_name.c_str(),
                 report_verdict(number(in_setup, what) + number(in_get_name, what) == 0), in_open.c_str(), all.c_str());
        }
    emit("\n");
    emit("Over %s setup_parms rounds (same scenario as above) and as many sets of three get_name calls (widths 32, 4, -1).\n",
         field("allocs-linux-Framing_", "rounds").c_str());
    emit("Linux: %s.\n", field("allocs-linux-Framing_", "method").c_str());
    emit("Windows: %s; the plug-in imports from msvcrt.dll: %s (Framing_), %s (Rawline_).\n",
         field("allocs-windows-Framing_", "method").c_str(),
         field("allocs-windows-Framing_", "imports from msvcrt.dll").c_str(),
         field("allocs-windows-Rawline_", "imports from msvcrt.dll").c_str());
    emit("The one allocation in dll_open_ is the 2-byte instance block; that the count sees it shows the counting "
         "reaches the plug-in's calls.\n\n");
}

double next_token_ratio() {
    double shortest = ir_median("scan-" + std::to_string(state.sizes.front())) / scan_bytes_per_run;
    double longest = ir_median("scan-" + std::to_string(state.sizes.back())) / scan_bytes_per_run;
    return cost_ratio(shortest, longest);
}

std::string shortest_against_longest() {
    return size_label(state.sizes.front()) + " against " + size_label(state.sizes.back());
}

void write_scan() {
    emit("## 2. Scan cost per byte\n"
         "\n"
         "Parameter strings made of the 16-byte run `blk cs,ce<TAB>cb cd ` over and\n"
         "over. `next_token` (frame/scan.cpp, compiled with the plug-ins' flags, its\n"
         "`entry_hook` bound to the host library) scans 1 MiB in all: the 16 B string\n"
         "65536 times, the 1 KiB string 1024 times, the 1 MiB string once\n"
         "(`bench_scan_all` in bench/bench_scan.cpp).\n"
         "\n"
         "| string | Ir per byte | ns per byte, Linux | ns per byte, Wine |\n"
         "|---|---:|---:|---:|\n");
    for (long size : state.sizes) {
        std::string at = std::to_string(size);
        emit("| %s | %.2f | %s | %s |\n", size_label(size).c_str(), ir_median("scan-" + at) / scan_bytes_per_run,
             field_median("time-scan-linux-" + at, "median ns per byte").c_str(),
             field_median("time-scan-windows-" + at, "median ns per byte").c_str());
    }
    double ratio = next_token_ratio();
    emit("\nPer-byte cost, %s: %.3fx; target at most %gx: %s.\n\n", shortest_against_longest().c_str(), ratio,
         scan_target_ratio, report_verdict(ratio <= scan_target_ratio));
    emit("The same through the real thing: `setup_parms` of the staged plug-in with\n"
         "the string as its parameter string, the dialog cancelled at once\n"
         "(`bench_scan_round` in bench/bench_scan_setup.cpp): the instructions beyond those of an empty string, per\n"
         "byte. Each token also goes to the deliverable's token handler, whose toolkit\n"
         "calls are counted too.\n"
         "\n"
         "| plug-in | empty string, Ir");
    for (long size : state.sizes)
        emit(" | %s", size_label(size).c_str());
    emit(" | %s | target | |\n|---|---:", shortest_against_longest().c_str());
    for (size_t i = 0; i < state.sizes.size(); i++)
        emit("|---:");
    emit("|---:|---:|---|\n");
    for (const char *base : plugins) {
        scan_in_setup scan = scan_through_setup(base);
        emit("| %s | %s", base, count_text(scan.zero).c_str());
        for (double per_byte : scan.per_byte)
            emit(" | %.2f", per_byte);
        emit(" | %.3fx | %gx | %s |\n", scan.ratio, scan_target_ratio, report_verdict(scan.ratio <= scan_target_ratio));
    }
    emit("\n");
}

struct load_baselines {
    double empty_now, empty_lazy, imports_now;
};
load_baselines baselines() {
    return {ir_median("load-empty-now"), ir_median("load-empty-lazy"), ir_median("load-imports-now")};
}

void write_load() {
    emit("## 3. Load cost\n"
         "\n"
         "One cycle loads a staged plug-in (its screen tables are filled as it loads),\n"
         "looks up `setup_parms` and unloads it. The baseline, against which the\n"
         "target is set, is `Imports_`: an empty library built with the plug-ins'\n"
         "flags, exports and links that binds to every function a plug-in imports but\n"
         "has none of their code (bench/empty_plugin.cpp), so the plug-in against it is\n"
         "what the plug-in's own code and load-time work add. `Empty___`, the same\n"
         "library binding to one import of each library only, is the second figure:\n"
         "against it the plug-in also pays for binding its imports by name.\n"
         "The stand-ins are loaded already, as in the host. Each cycle is checked to\n"
         "unload the library for real.\n"
         "\n"
         "Linux, callgrind, Ir per cycle (%d cycles a run, `bench_load_cycles`):\n"
         "\n"
         "| library | symbol relocations | Ir per cycle, all bound at load (RTLD_NOW, as the host program loads) "
         "| against Imports_ | target | | against Empty___ | Ir per cycle, calls bound lazily (RTLD_LAZY) "
         "| against Empty___ |\n"
         "|---|---:|---:|---:|---:|---|---:|---:|---:|\n",
         state.load_cycles);
    load_baselines base = baselines();
    double cycles = state.load_cycles;
    for (const char *plugin : plugins) {
        std::string name = plugin;
        double now = ir_median("load-" + name + "-now"), lazy = ir_median("load-" + name + "-lazy");
        emit("| %s | %d | %.0f | %.3fx | %gx | %s | %.3fx | %.0f | %.3fx |\n", plugin, relocations(name), now / cycles,
             now / base.imports_now, load_target_ratio, report_verdict(now / base.imports_now <= load_target_ratio),
             now / base.empty_now, lazy / cycles, lazy / base.empty_lazy);
    }
    emit("| Empty___ | %d | %.0f | %.3fx | | | 1 | %.0f | 1 |\n", relocations("Empty___"), base.empty_now / cycles,
         base.empty_now / base.imports_now, base.empty_lazy / cycles);
    double imports_lazy = ir_median("load-imports-lazy");
    emit("| Imports_ | %d | %.0f | 1 | | | %.3fx | %.0f | %.3fx |\n", relocations("Imports_"), base.imports_now / cycles,
         base.imports_now / base.empty_now, imports_lazy / cycles, imports_lazy / base.empty_lazy);

    emit("\nWindows under Wine, LoadLibrary/FreeLibrary of the plug-in, Empty___.dll and Imports_.dll interleaved in one "
         "process, %s cycles each per run; median over the cycles, then over %d runs. Linux wall time likewise (%s "
         "cycles), for information:\n\n",
         field("time-load-windows-Framing_-1", "cycles").c_str(), state.runs,
         field("time-load-linux-Framing_-1", "cycles").c_str());
    emit("| plug-in | Wine: plug-in / Empty___ / Imports_ | against Imports_ (range over runs) | target | "
         "| against Empty___ | Linux: plug-in / Empty___ / Imports_ | against Imports_ | against Empty___ |\n"
         "|---|---:|---:|---:|---|---:|---:|---:|---:|\n");
    for (const char *plugin : plugins) {
        std::string wine = std::string("time-load-windows-") + plugin, native = std::string("time-load-linux-") + plugin;
        std::string to_imports = field_median(wine, "ratio to imports");
        emit("| %s | %s / %s / %s ns | %s (%s) | %gx | %s | %s | %s / %s / %s ns | %s | %s |\n", plugin,
             field_median(wine, "plug-in median ns").c_str(), field_median(wine, "empty median ns").c_str(),
             field_median(wine, "imports median ns").c_str(), to_imports.c_str(),
             field_range(wine, "ratio to imports").c_str(), load_target_ratio,
             report_verdict(number(to_imports, wine) <= load_target_ratio), field_median(wine, "ratio").c_str(),
             field_median(native, "plug-in median ns").c_str(), field_median(native, "empty median ns").c_str(),
             field_median(native, "imports median ns").c_str(), field_median(native, "ratio to imports").c_str(),
             field_median(native, "ratio").c_str());
    }

    emit("\nWhere a Linux load cycle's instructions go (inclusive Ir per cycle, run 1; `library_loaded` is the "
         "load-time constructor, the plug-ins' table filling included):\n\n"
         "| function | Framing_ | Empty___ | Imports_ |\n"
         "|---|---:|---:|---:|\n");
    const char *const listings[] = {"load-Framing_-inclusive.txt", "load-empty-inclusive.txt",
                                    "load-imports-inclusive.txt"};
    for (const char *function : {"_dl_relocate_object", "_dl_lookup_symbol_x", "_dl_map_object",
                                 "_dl_map_object_deps", "_dl_init", "library_loaded", "_dl_close"}) {
        emit("| `%s` |", function);
        for (const char *listing : listings)
            emit(" %.0f |", static_cast<double>(inclusive(listing, function)) / cycles);
        emit("\n");
    }
    double framing_now = ir_median("load-Framing_-now");
    double binding = static_cast<double>(inclusive(listings[0], "_dl_relocate_object") -
                                         inclusive(listings[1], "_dl_relocate_object"));
    int more_relocations = relocations("Framing_") - relocations("Empty___");
    emit("\nFraming_ against Empty___: %.0f Ir more per cycle, of which binding symbols (`_dl_relocate_object`) takes "
         "%.0f: %.0f Ir for each of the %d symbol relocations more, each a lookup by name through the process's global "
         "scope. Against Imports_, which binds the same functions, Framing_ costs %.3fx. With calls bound lazily the "
         "ratio to Empty___ is %.3fx.\n\n",
         (framing_now - base.empty_now) / cycles, binding / cycles, binding / cycles / more_relocations,
         more_relocations, framing_now / base.imports_now, ir_median("load-Framing_-lazy") / base.empty_lazy);
}

void write_footprint() {
    emit("## 4. Footprint\n"
         "\n"
         "| file | stripped size | target | | imports (ordinals or symbols) |\n"
         "|---|---:|---:|---|---|\n");
    for (const char *base : plugins) {
        std::string file = std::string(base) + ".dll";
        long long size = stripped_size(file);
        emit("| %s | %lld | %lld | %s | %s |\n", file.c_str(), size, dll_size_target,
             report_verdict(size <= dll_size_target),
             bench::report_pe_imports(read_text("footprint/pe-" + file + ".txt")).c_str());
    }
    for (const char *base : plugins) {
        std::string file = std::string(base) + ".so";
        std::string dynamic = read_text("footprint/dynamic-" + file + ".txt");
        emit("| %s | %lld | (listed only) | | NEEDED %s\xc2\xb7 RUNPATH `%s` |\n", file.c_str(), stripped_size(file),
             bench::report_elf_dynamic(dynamic, "NEEDED").c_str(),
             chomp(bench::report_elf_dynamic(dynamic, "RUNPATH")).c_str());
    }
    std::string rebound = chomp(read_text("footprint/check-rebound.txt"));
    std::string rebound_default = chomp(read_text("footprint/check-rebound-default.txt"));
    emit("\ntests/check_binaries.sh on the DLLs (exports 1-4 by name and ordinal, imports only from hostlib.dll, "
         "screenkit.dll, msvcrt.dll, KERNEL32.dll, by ordinal from the first two): exit %d\n\n```\n%s\n```\n\n",
         check_status("pe"), chomp(read_text("footprint/check-pe.txt")).c_str());
    emit("On the .so files (exports, NEEDED, RUNPATH): exit %d\n\n```\n%s\n```\n\n", check_status("elf"),
         chomp(read_text("footprint/check-elf.txt")).c_str());
    emit("Bound to other host DLL names at configure time (`-DXFER_HOSTLIB_DLL=%s -DXFER_SCREENKIT_DLL=%s`, %s): the "
         "DLLs import from %s(Framing_.dll), %s(Rawline_.dll).\n\n```\n%s\n```\n\n",
         setting("rebound hostlib").c_str(), setting("rebound screenkit").c_str(), setting("rebound build").c_str(),
         bench::report_pe_dll_names(read_text("footprint/pe-rebound-Framing_.dll.txt")).c_str(),
         bench::report_pe_dll_names(read_text("footprint/pe-rebound-Rawline_.dll.txt")).c_str(), rebound.c_str());
    emit("The check given those names: exit %d; given the default names: exit %d (%d failures: it follows the names it "
         "is given, as the binary_face test passes it the configured ones).\n\n",
         check_status("rebound"), check_status("rebound-default"), bench::report_lines_starting(rebound_default, "FAIL"));
}

void write_summary() {
    emit("## Summary\n\n| benchmark | target | result |\n|---|---|---|\n");
    for (const char *base : plugins) {
        double overhead = overhead_percent(base);
        emit("| frame overhead, %s | at most %g%% more Ir than direct | %.2f%%: %s |\n", base, overhead_target_percent,
             overhead, report_verdict(overhead <= overhead_target_percent));
    }
    for (const char *base : plugins) {
        long long native = own_allocations(base, "linux"), wine = own_allocations(base, "windows");
        emit("| allocations in setup_parms and get_name, %s | 0 | Linux %lld, Windows %lld: %s |\n", base, native, wine,
             report_verdict(native + wine == 0));
    }
    double ratio = next_token_ratio();
    emit("| scan per byte, %s (next_token) | at most %gx | %.3fx: %s |\n", shortest_against_longest().c_str(),
         scan_target_ratio, ratio, report_verdict(ratio <= scan_target_ratio));
    for (const char *base : plugins) {
        scan_in_setup scan = scan_through_setup(base);
        emit("| scan per byte in setup_parms, %s | at most %gx | %.3fx: %s |\n", base, scan_target_ratio, scan.ratio,
             report_verdict(scan.ratio <= scan_target_ratio));
    }
    load_baselines load = baselines();
    for (const char *base : plugins) {
        double now = ir_median("load-" + std::string(base) + "-now");
        emit("| load, Linux Ir, %s | at most %gx Imports_ | %.3fx: %s (against Empty___, which binds one import of each "
             "library: %.3fx) |\n",
             base, load_target_ratio, now / load.imports_now, report_verdict(now / load.imports_now <= load_target_ratio),
             now / load.empty_now);
    }
    for (const char *base : plugins) {
        std::string wine = std::string("time-load-windows-") + base;
        std::string to_imports = field_median(wine, "ratio to imports");
        emit("| load, Windows (Wine) time, %s | at most %gx Imports_ | %sx: %s (against Empty___: %sx) |\n", base,
             load_target_ratio, to_imports.c_str(), report_verdict(number(to_imports, wine) <= load_target_ratio),
             field_median(wine, "ratio").c_str());
    }
    for (const char *base : plugins) {
        long long size = stripped_size(std::string(base) + ".dll");
        emit("| stripped size, %s.dll | at most %lld bytes | %lld: %s |\n", base, dll_size_target, size,
             report_verdict(size <= dll_size_target));
    }
    int imports = check_status("pe");
    emit("| imports of the DLLs | the two stand-ins, msvcrt.dll, KERNEL32.dll | check_binaries.sh exit %d: %s |\n",
         imports, report_verdict(imports == 0));
}

int whole_setting(const std::string &key) {
    return static_cast<int>(number(setting(key), state.dir + "/run.txt: " + key));
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: bench_report RESULTS_DIR (scripts/bench.sh runs it)\n");
        return 2;
    }
    state.dir = argv[1];
    state.run = read_text("run.txt");
    state.runs = whole_setting("runs");
    state.rounds = whole_setting("rounds");
    state.load_cycles = whole_setting("load cycles");
    std::istringstream sizes(setting("sizes"));
    for (long size; sizes >> size;)
        state.sizes.push_back(size);
    if (state.sizes != std::vector<long>(std::begin(scan_sizes), std::end(scan_sizes)))
        die(state.dir + "/run.txt: sizes '" + setting("sizes") +
            "': the report describes the scan of strings of 16, 1024 and 1048576 bytes");
    if (state.runs < 1 || state.rounds < 1 || state.load_cycles < 1)
        die(state.dir + "/run.txt: runs, rounds and load cycles must be at least 1");

    write_header();
    write_round_trip();
    write_allocations();
    write_scan();
    write_load();
    write_footprint();
    write_summary();
    fwrite(state.out.data(), 1, state.out.size(), stdout);
    return fflush(stdout) == 0 ? 0 : 1;
}
