/*
 * Turns the text output of benchmark programs, callgrind and binutils into figures, and formats
 * those figures for a report. The readers split their input with lines_of, pick lines by a prefix
 * or marker, and pull out words or substrings; two of them carry state from line to line, because
 * the meaning of a callgrind cost line or an import row depends on what came before it. The median
 * code works on scaled integers instead of floating point, so that printed decimals are averaged
 * exactly. No state survives between calls.
 */
#include "report_figures.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <map>
#include <sstream>

namespace bench {

namespace {

// Carriage returns are dropped so that output with Windows line ends matches the same tests. A
// last line without a newline still counts, and empty text gives no lines.
std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Runs of blanks count as one separator, and a blank line gives an empty list, which
// report_pe_imports takes as the end of a table.
std::vector<std::string> words_of(const std::string &line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

// A text shorter than the prefix simply compares unequal; compare clips the length and does not
// throw at position 0.
bool starts_with(const std::string &text, const std::string &prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// A plain decimal ("-12.50") as an integer count of 10^-decimals.
struct decimal {
    // "-12.50" is held as scaled -1250 with decimals 2, so the trailing zero is remembered.
    long long scaled;
    size_t decimals;
};

// Accepts an optional minus, digits and at most one point, and nothing else: no plus sign, blanks
// or exponent. "*out" is written only on success.
bool parse_decimal(const std::string &text, decimal *out) {
    size_t at = 0;
    bool negative = at < text.size() && text[at] == '-';
    if (negative)
        at++;
    long long scaled = 0;
    size_t digits = 0, decimals = 0;
    bool point = false;
    for (; at < text.size(); at++) {
        char c = text[at];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        // The limit of 17 digits keeps the accumulated value within a long long. A second point
        // also ends up here and is rejected.
        if (c < '0' || c > '9' || digits >= 17)
            return false;
        scaled = scaled * 10 + (c - '0');
        digits++;
        if (point)
            decimals++;
    }
    if (digits == 0)
        return false;
    out->scaled = negative ? -scaled : scaled;
    out->decimals = decimals;
    return true;
}

// Brings a value to more decimals: 15 with one decimal becomes 150 with two.
long long scale_up(long long value, size_t by) {
    while (by-- > 0)
        value *= 10;
    return value;
}

std::string decimal_text(long long scaled, size_t decimals) {
    bool negative = scaled < 0;
    std::string digits = std::to_string(negative ? -scaled : scaled);
    // Zeros are added until one digit stands before the point: 5 with two decimals becomes "005"
    // and then "0.05".
    if (digits.size() <= decimals)
        digits.insert(0, decimals + 1 - digits.size(), '0');
    if (decimals > 0)
        digits.insert(digits.size() - decimals, ".");
    return negative ? "-" + digits : digits;
}

// Orders by numeric value but moves the texts unchanged. Being stable, it keeps equal values such
// as "1.5" and "1.50" in their incoming order.
void sort_by_value(std::vector<std::string> &values) {
    std::stable_sort(values.begin(), values.end(), [](const std::string &a, const std::string &b) {
        return strtod(a.c_str(), nullptr) < strtod(b.c_str(), nullptr);
    });
}

// The name of a callgrind "ob=" or "cob=" line, with its name compression:
// "(7) /lib/x.so" names object 7, a later "(7)" refers to it.
std::string object_name(const std::string &value, std::map<std::string, std::string> &names) {
    if (value.empty() || value[0] != '(')
        return value;
    size_t close = value.find(')');
    if (close == std::string::npos)
        return value;
    std::string id = value.substr(1, close - 1);
    // Text after the parenthesis and one space defines the id; otherwise the id is looked up. An
    // id not defined earlier yields an empty name.
    if (close + 2 < value.size())
        names[id] = value.substr(close + 2);
    return names[id];
}

} // namespace

std::string report_field(const std::string &text, const std::string &key) {
    for (const std::string &line : lines_of(text)) {
        // The colon is part of the match, so the key "size" does not pick up a line starting with
        // "sizes:".
        if (!starts_with(line, key + ":"))
            continue;
        size_t at = key.size() + 1;
        while (at < line.size() && line[at] == ' ')
            at++;
        return line.substr(at);
    }
    return "";
}

double report_median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string report_median_text(std::vector<std::string> values) {
    if (values.empty())
        return "";
    sort_by_value(values);
    size_t n = values.size();
    if (n % 2)
        return values[n / 2];
    // If either middle value is not a plain decimal, for instance one with an exponent, the mean
    // is computed in floating point and printed with %g.
    decimal low, high;
    if (!parse_decimal(values[n / 2 - 1], &low) || !parse_decimal(values[n / 2], &high))
        return report_format("%g", (strtod(values[n / 2 - 1].c_str(), nullptr) +
                                    strtod(values[n / 2].c_str(), nullptr)) / 2);
    // Both values need the same scale before they can be added: 1.5 and 1.52 become 150 and 152,
    // whose half sum 151 prints as "1.51".
    size_t decimals = std::max(low.decimals, high.decimals);
    long long sum = scale_up(low.scaled, decimals - low.decimals) + scale_up(high.scaled, decimals - high.decimals);
    if (sum % 2 == 0)
        return decimal_text(sum / 2, decimals);
    // An odd sum has a half left over. Multiplying by 5 and adding a decimal equals halving: 1.5
    // and 1.6 sum to 31, giving 155 with two decimals, "1.55".
    return decimal_text(sum * 5, decimals + 1);
}

std::string report_range_text(std::vector<std::string> values) {
    if (values.empty())
        return "";
    sort_by_value(values);
    return values.front() + " to " + values.back();
}

// parse_decimal checks the whole text first, because strtod alone would accept trailing characters
// and exponents.
bool report_number(const std::string &text, double *number) {
    decimal parsed;
    if (!parse_decimal(text, &parsed))
        return false;
    *number = strtod(text.c_str(), nullptr);
    return true;
}

const char *report_verdict(bool met) { return met ? "met" : "**missed**"; }

std::string report_vformat(const char *format, va_list arguments) {
    va_list again;
    // The measuring call uses up the argument list, so the writing call needs its own copy, made
    // beforehand.
    va_copy(again, arguments);
    int length = vsnprintf(nullptr, 0, format, arguments);
    // A formatting error gives a negative length and ends as an empty string. The extra byte in
    // the size passed below is for the terminator, which lands on the string's own.
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        vsnprintf(&text[0], text.size() + 1, format, again);
    va_end(again);
    return text;
}

std::string report_format(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = report_vformat(format, arguments);
    va_end(arguments);
    return text;
}

long long report_callgrind_totals(const std::string &profile) {
    for (const std::string &line : lines_of(profile))
        if (starts_with(line, "totals: "))
            return atoll(line.c_str() + 8);
    return -1;
}

// Cost lines are credited to the object named by the latest "ob=" line. Since the result comes
// from a map, it is sorted by name.
std::vector<std::pair<std::string, long long>> report_callgrind_objects(const std::string &profile) {
    std::map<std::string, std::string> names;
    std::map<std::string, long long> cost;
    std::string object;
    bool after_calls = false;
    for (const std::string &line : lines_of(profile)) {
        if (starts_with(line, "ob=")) {
            object = object_name(line.substr(3), names);
        } else if (starts_with(line, "cob=")) {
            // Called only for its effect on names: a called object's id may be defined here and
            // used later by a bare "ob=(7)". The current object must not change.
            object_name(line.substr(4), names);
        } else if (starts_with(line, "calls=")) {
            after_calls = true; // the next cost line is the call's inclusive cost
        } else if (!line.empty() && (isdigit(static_cast<unsigned char>(line[0])) || line[0] == '+' ||
                                     line[0] == '-' || line[0] == '*')) {
            // Counting this line would add the callee's cost to the caller and make the sums
            // exceed the self cost.
            if (after_calls) {
                after_calls = false;
                continue;
            }
            std::vector<std::string> words = words_of(line);
            // Without a slash rfind returns npos, and adding 1 wraps to 0, so the whole name is
            // kept.
            std::string name = object.substr(object.rfind('/') + 1);
            if (name == "???")
                name = "(unnamed)";
            // The first word is the position and the second the cost; a line with a position alone
            // adds nothing.
            cost[name] += words.size() > 1 ? atoll(words[1].c_str()) : 0;
        }
    }
    return std::vector<std::pair<std::string, long long>>(cost.begin(), cost.end());
}

long long report_annotated_inclusive(const std::string &listing, const std::string &function) {
    std::string name = ":" + function;
    for (const std::string &line : lines_of(listing)) {
        size_t at = line.find(name);
        bool found = false;
        for (; at != std::string::npos && !found; at = line.find(name, at + 1)) {
            size_t after = at + name.size();
            // The colon before and the delimiter after make the match a whole name: "scan" is not
            // found in ":scan_all". Later occurrences on the line are tried if the first one
            // fails.
            found = after == line.size() || line[after] == ' ' || line[after] == '(';
        }
        if (!found)
            continue;
        std::vector<std::string> words = words_of(line);
        std::string digits;
        // The count is the first word, with its thousands separators removed: "1,234" becomes
        // 1234.
        for (char c : words.empty() ? std::string() : words[0])
            if (c != ',')
                digits += c;
        return atoll(digits.c_str());
    }
    return -1;
}

// Walks the listing as a small state machine: a "DLL Name:" line opens an entry, a line containing
// "vma:" starts its rows, and a blank line closes it.
std::string report_pe_imports(const std::string &objdump) {
    std::string out, dll, names;
    std::vector<long> ordinals;
    bool rows = false;
    // Appends the finished entry and resets the state. With no open entry it does nothing, so it
    // can be called at a blank line, at the next DLL and at the end without writing an entry
    // twice.
    auto flush = [&] {
        if (dll.empty())
            return;
        std::sort(ordinals.begin(), ordinals.end());
        if (!out.empty())
            out += "; ";
        out += dll + ":";
        if (!ordinals.empty()) {
            out += " ordinals";
            for (long ordinal : ordinals)
                out += " " + std::to_string(ordinal);
        }
        out += names;
        dll.clear();
        names.clear();
        ordinals.clear();
        rows = false;
    };
    for (const std::string &line : lines_of(objdump)) {
        std::vector<std::string> words = words_of(line);
        if (words.size() >= 3 && words[0] == "DLL" && words[1] == "Name:") {
            flush();
            dll = words[2];
        } else if (dll.empty()) {
            continue;
        } else if (line.find("vma:") != std::string::npos) {
            rows = true;
        } else if (rows && words.empty()) {
            flush();
        } else if (rows && words.size() >= 3 && words[2] == "<none>") {
            ordinals.push_back(atol(words[1].c_str()));
        } else if (rows && words.size() >= 3) {
            // Each name brings its own leading space, so the list can follow either the colon or
            // the ordinals directly.
            names += " " + words[2];
        }
    }
    // Closes the last entry when the listing ends without a blank line.
    flush();
    return out;
}

std::string report_pe_dll_names(const std::string &objdump) {
    std::string out;
    for (const std::string &line : lines_of(objdump)) {
        std::vector<std::string> words = words_of(line);
        if (words.size() >= 3 && words[0] == "DLL" && words[1] == "Name:")
            out += line.substr(line.find("Name: ") + 6) + " ";
    }
    return out;
}

std::string report_elf_dynamic(const std::string &readelf, const std::string &tag) {
    std::string out;
    for (const std::string &line : lines_of(readelf)) {
        // The parentheses make the tag match in full.
        if (line.find("(" + tag + ")") == std::string::npos)
            continue;
        // Takes what lies between the first opening and the last closing bracket, so "[libc.so.6]"
        // gives "libc.so.6 ". A line without brackets is passed over.
        size_t open = line.find('['), close = line.rfind(']');
        if (open != std::string::npos && close != std::string::npos && close > open)
            out += line.substr(open + 1, close - open - 1) + " ";
    }
    return out;
}

int report_symbol_relocations(const std::string &readelf) {
    // The trailing space ends the type name, so a longer type that begins the same way is not
    // counted. Only these i386 types are recognised; other listings give 0.
    static const char *const by_name[] = {"R_386_GLOB_DAT ", "R_386_JUMP_SLOT ", "R_386_32 ", "R_386_PC32 "};
    int count = 0;
    for (const std::string &line : lines_of(readelf))
        for (const char *type : by_name)
            if (line.find(type) != std::string::npos) {
                count++;
                // A line counts once, even if more than one type matches.
                break;
            }
    return count;
}

int report_lines_starting(const std::string &text, const std::string &prefix) {
    int count = 0;
    // The bool adds 1 or 0; an empty prefix therefore counts every line.
    for (const std::string &line : lines_of(text))
        count += starts_with(line, prefix);
    return count;
}

} // namespace bench
