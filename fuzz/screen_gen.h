// Screen files written from a description, so that whether a file is fit
// and what its dialogs hold is known before any reader sees it. The rules
// are those of docs/screen-files.md: a described file is valid by
// construction (fields inside the frame, field 0 present, selectable and
// without an exit value, names unique, lines short), written with the
// format's free choices varied (blank lines, comments, spaces or tabs,
// escapes, the order of the dialog's statements, LF or CR LF, a last line
// with or without its line end). A file may instead carry one planted
// problem: its message and its line are known too.
#ifndef FUZZ_SCREEN_GEN_H
#define FUZZ_SCREEN_GEN_H

#include <stddef.h>

#include <string>
#include <vector>

namespace fuzz {

// The choices a generator makes, read from the fuzzer's bytes; once they
// run out every choice is the first one, so any input describes a file.
class choices {
public:
    explicit choices(const std::string &bytes) : bytes_(bytes) {}
    // 0 .. n-1.
    int pick(int n) {
        if (n <= 1) return 0;
        unsigned v = 0;
        for (int have = 1; have < n; have <<= 8) v = v << 8 | next();
        return static_cast<int>(v % static_cast<unsigned>(n));
    }
    // True one time in N.
    bool one_in(int n) { return pick(n) == 0 && !exhausted(); }
    bool exhausted() const { return at_ >= bytes_.size(); }
    std::string rest() const { return at_ < bytes_.size() ? bytes_.substr(at_) : std::string(); }

private:
    unsigned next() { return at_ < bytes_.size() ? static_cast<unsigned char>(bytes_[at_++]) : 0u; }
    std::string bytes_;
    size_t at_ = 0;
};

struct field_desc {
    int number;
    bool text_field;  // my_string_funcs; else my_gmenu_funcs, a menu item
    int row, column, width;
    std::string text, prompt;  // code page 437, never a NUL byte
    int exit_value;            // -1: none
    bool noselect;
};

struct label_desc {
    int row, column;
    std::string text;
};

struct dialog_desc {
    std::string name;
    bool has_title;
    std::string title;
    int rows, columns;
    std::vector<label_desc> labels;
    std::vector<field_desc> fields;  // in the file's order, not by number
};

// The problems a file can be planted with.
enum problem_kind {
    no_problem,
    unknown_keyword,
    size_out_of_range,
    unterminated_string,
    nul_escape,
    unknown_escape,
    short_hex_escape,
    duplicate_field,
    exit_one,
    field_zero_exit,
    unknown_symbol,
    nul_byte,
    long_line,
    no_field_zero,
    bad_number,
    problem_kinds
};

struct screen_file {
    std::vector<dialog_desc> dialogs;
    std::string text;     // the file's bytes
    problem_kind problem; // no_problem: the file is valid
    int line;             // the planted problem's line
    std::string message;  // its message, as it begins after "FILE:LINE: "
    // unknown_symbol: the nearest name its place allows and whether the
    // message suggests it.
    std::string nearest;
    bool suggested;
};

// The symbol names the documentation lists, by section.
extern const std::vector<std::string> behaviour_names, class_names, border_names;

// The choices of the whole file, made first so that no input runs out of
// bytes before it reaches them.
struct file_style {
    bool crlf;          // every line ends with CR LF, else LF
    bool last_newline;  // the last line has its line end
};
file_style style_of(choices &c);

// Dialogs from the choices. NEEDED are field numbers the first dialog has
// (each left out one time in EIGHT when LEAVE_OUT), named FIRST_NAME.
std::vector<dialog_desc> describe(choices &c, const std::vector<int> &needed, bool leave_out,
                                  const std::string &first_name);

// The file of DIALOGS, its free choices made by C; with PROBLEM, planted
// with it (where the dialogs give it no place, the file stays valid and
// says no_problem).
screen_file write_screen_file(const std::vector<dialog_desc> &dialogs, file_style style, choices &c,
                              problem_kind problem);

// Edits (insert, delete, change; letter case aside) from A to B.
size_t edit_distance(const std::string &a, const std::string &b);

}  // namespace fuzz

#endif
