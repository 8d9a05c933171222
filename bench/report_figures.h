// Reading the raw figures a benchmark run leaves in build/bench-results, and
// the arithmetic of the report that bench_report writes from them.
//  1. Every function takes the text of one raw file (a program's output, a
//     callgrind profile, callgrind_annotate's or a binutils tool's listing)
//     and returns what it finds; none of them reads a file itself.
//  2. A figure a program printed stays the text it printed: the median of an
//     odd count of them is one of them, character for character.
//  3. Absent is an empty string for texts and -1 for counts; the report
//     writer decides whether that is an error.
#ifndef BENCH_REPORT_FIGURES_H
#define BENCH_REPORT_FIGURES_H

#include <stdarg.h>

#include <string>
#include <utility>
#include <vector>

namespace bench {

// The value of the first line "KEY: value" (spaces after the colon and
// carriage returns dropped), or "" if no line starts with "KEY:".
std::string report_field(const std::string &text, const std::string &key);

// The median of numbers: the middle one of an odd count, the mean of the
// middle two of an even count.
double report_median(std::vector<double> values);

// The median of decimal numbers as text: the middle one unchanged for an
// odd count; for an even count the exact mean of the middle two, with one
// decimal more than they have when it needs one. "" for none.
std::string report_median_text(std::vector<std::string> values);

// "LOW to HIGH" of decimal numbers, each as printed; "" for none.
std::string report_range_text(std::vector<std::string> values);

// The number in TEXT (a plain decimal), or false if it is not one.
bool report_number(const std::string &text, double *number);

// "met" or "**missed**".
const char *report_verdict(bool met);

// printf into a string.
std::string report_format(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string report_vformat(const char *format, va_list arguments) __attribute__((format(printf, 1, 0)));

// The "totals:" count of a callgrind profile, or -1 without one.
long long report_callgrind_totals(const std::string &profile);

// Self cost of each object (file name without directory; "(unnamed)" for
// callgrind's "???") in a callgrind profile with one event, by name.
std::vector<std::pair<std::string, long long>> report_callgrind_objects(const std::string &profile);

// Inclusive cost of FUNCTION on its first line in callgrind_annotate's
// listing ("1,234 (5.6%)  file:FUNCTION ..."), or -1 if it is not listed.
long long report_annotated_inclusive(const std::string &listing, const std::string &function);

// Each DLL's imports in `objdump -p` output: "DLL: ordinals 1 7 12 name
// name; DLL2: ...", ordinals ascending, names as listed.
std::string report_pe_imports(const std::string &objdump);

// The DLL names of `objdump -p` output, each followed by a space.
std::string report_pe_dll_names(const std::string &objdump);

// The values of TAG ("NEEDED", "RUNPATH") in `readelf -d` output, each
// followed by a space.
std::string report_elf_dynamic(const std::string &readelf, const std::string &tag);

// The relocations in `readelf -r` output that bind a symbol by name.
int report_symbol_relocations(const std::string &readelf);

// The lines of TEXT that start with PREFIX.
int report_lines_starting(const std::string &text, const std::string &prefix);

} // namespace bench

#endif
