// Small text helpers the fuzz targets share, written here rather than taken
// from the toolkit they judge.
#ifndef FUZZ_TEXT_H
#define FUZZ_TEXT_H

#include <string>
#include <vector>

namespace fuzz {

// CODE appended to OUT as UTF-8.
inline void utf8(std::string &out, unsigned code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// A report's lines, without their line ends.
inline std::vector<std::string> lines_of(const std::string &report) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < report.size();) {
        size_t eol = report.find('\n', at);
        if (eol == std::string::npos) eol = report.size();
        lines.push_back(report.substr(at, eol - at));
        at = eol + 1;
    }
    return lines;
}

}  // namespace fuzz

#endif
