// The tokens of a parameter string, worked out from the rule alone: every
// string splits one way only into
//     B0 T0 D0  B1 T1 D1  ...  Bk Tk
// with Bi a run of spaces and tabs, Ti a run of anything but space, tab and
// comma, Di one space, tab or comma. The tokens are the Ti without their CR
// and LF bytes.
#ifndef FUZZ_TOKENS_H
#define FUZZ_TOKENS_H

#include <stddef.h>

#include <algorithm>
#include <string>
#include <vector>

namespace fuzz {

struct piece {
    size_t end;        // offset of Di, or of the string's end for Tk
    std::string text;  // Ti without CR and LF
};

inline std::vector<piece> tokens(const std::string &s) {
    std::vector<piece> out;
    size_t at = 0;
    for (;;) {
        size_t begin = std::min(s.find_first_not_of(" \t", at), s.size());
        size_t end = std::min(s.find_first_of(" \t,", begin), s.size());
        std::string text = s.substr(begin, end - begin);
        text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }),
                   text.end());
        out.push_back(piece{end, text});
        if (end == s.size()) return out;
        at = end + 1;
    }
}

}  // namespace fuzz

#endif
