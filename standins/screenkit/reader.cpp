// Screen files: reading the text and parsing the format into dialogs, and
// opening and closing them for the plug-ins.
#include <ctype.h>
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#if defined(_WIN32)
#include <windows.h>

#include "wide.h"
#else
#include <dirent.h>
#endif

#include "escapes.h"
#include "files.h"
#include "internal.h"

namespace {

// Reads screen files for the plug-ins, and tells a checker every problem in one instead of only
// the first. read_regular_file fetches the bytes, parse cuts them into lines, and tokenize and
// statement turn each line into a change to the dialog being read. A fault is recorded by fail and
// the reading goes on, so later code keeps the state usable after an error; at the end, any
// recorded error fails the file and its dialogs are dropped. The shared state holds the count of
// open files, the symbol list last handed over and the switch that refuses all files.
struct files_state {
    int open;
    const sk_symbol *handed;  // the list of the latest open_screen_file, failed or not
    bool refusing;            // screenkit_refuse_files
} files = {0, nullptr, false};

const size_t MAX_FILE = 1 << 20;  // screen files are a few KiB; anything bigger is not one
const size_t MAX_PROBLEMS = 100;  // then the checker stops, as a compiler does

// Which tokens were quoted matters later: keywords, options, numbers and symbol names must be bare
// words, and texts must be quoted.
struct token {
    std::string text;
    bool quoted;
};

struct parser {
    std::string file;
    const sk_symbol *symbols;
    int line;
    std::string error;                // the first problem
    std::vector<std::string> errors;  // every problem, in line order
    sk_file *out;
    sk::dialog_def *dialog;  // the one being read, or null
    bool size_failed;        // its size line was wrong: say nothing more of its size
    bool every;              // every problem is shown (the checker), not only the first
    std::vector<sk::file_text> *texts;  // where the quoted texts go, or null
    bool trusting;  // no symbol list: every name taken on trust, a field a menu item where it fits as one
};

// Whether the next problem's message is shown to anyone: what goes into a
// message only then (a did-you-mean search) is worked out only then.
bool shown_next(const parser &p) { return p.every || p.error.empty(); }

// The attribute makes the compiler check the calls like printf calls; GCC wants it on a separate
// declaration.
bool fail(parser &p, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Adds to the list each time but sets error only once, so error stays the first problem in the
// file. The false it returns lets a caller leave the line in the same statement. Only the text
// after the file and line is subject to the 511-character cut.
bool fail(parser &p, const char *format, ...) {
    char what[512];
    va_list args;
    va_start(args, format);
    vsnprintf(what, sizeof what, format, args);
    va_end(args);
    p.errors.push_back(sk::at_line(p.file, p.line) + what);
    if (p.error.empty()) p.error = p.errors.back();
    return false;
}

// A word from the file as it can be shown in a message: escaped and short.
std::string shown(const std::string &word) {
    // The cut comes first so that no escape sequence is split, and the dots are added by the
    // length of the word itself, not of its escaped form.
    std::string s = sk::escaped(word.substr(0, 40));
    return word.size() > 40 ? s + "..." : s;
}


// Tokens found before a fault stay in out, but parse does not use them when this returns false.
// The line is bounded by n alone, as no NUL follows it.
bool tokenize(parser &p, const char *s, size_t n, std::vector<token> &out) {
    size_t i = 0;
    while (i < n) {
        char c = s[i];
        if (c == ' ' || c == '\t') {
            i++;
            continue;
        }
        // Reached only between tokens, so a # inside a quoted string does not start a comment.
        if (c == '#') break;
        token t = {std::string(), c == '"'};
        if (!t.quoted) {
            while (i < n && s[i] != ' ' && s[i] != '\t' && s[i] != '"' && s[i] != '#') t.text += s[i++];
            out.push_back(t);
            continue;
        }
        for (i++;;) {
            if (i >= n) return fail(p, "unterminated string");
            c = s[i++];
            if (c == '"') {
                // Stored as soon as the string closes, before anyone knows whether the line makes
                // sense, so the texts of a refused line are collected too. An unterminated string
                // is not.
                if (p.texts && p.line > 1) p.texts->push_back(sk::file_text{p.line, t.text});
                break;
            }
            if (c != '\\') {
                t.text += c;
                continue;
            }
            // At the end of the line this gives NUL, which falls through to the unknown escape
            // message.
            c = i < n ? s[i++] : '\0';
            if (c == '\\' || c == '"') {
                t.text += c;
            } else if (c == 'x') {
                // Each digit has its own bounds check. For \xE1 the values are 14 and 1, and 14 *
                // 16 + 1 = 225 is stored as a single byte.
                int hi = i < n ? devsupport::hex_digit(s[i]) : -1;
                int lo = i + 1 < n ? devsupport::hex_digit(s[i + 1]) : -1;
                if (hi < 0 || lo < 0) return fail(p, "\\x needs two hex digits");
                if (hi == 0 && lo == 0) return fail(p, "\\x00: a text cannot hold a NUL byte");
                t.text += static_cast<char>(hi * 16 + lo);
                i += 2;
            } else {
                return fail(p, "unknown escape in a string (use \\\\, \\\" or \\xHH)");
            }
        }
        out.push_back(t);
    }
    return true;
}

// On failure *value keeps what it had. Nine digits at most means that strtol and the cast cannot
// overflow a 32-bit int, and a minus sign is refused like any other character that is not a digit.
bool number(parser &p, const token &t, const char *what, int *value) {
    if (t.quoted || t.text.empty() || t.text.size() > 9 ||
        t.text.find_first_not_of("0123456789") != std::string::npos)
        return fail(p, "bad number \"%s\" for %s", shown(t.text).c_str(), what);
    *value = static_cast<int>(strtol(t.text.c_str(), nullptr, 10));
    return true;
}

bool string_arg(parser &p, const token &t, const char *what, std::string *value) {
    if (!t.quoted) return fail(p, "%s must be a quoted string, not %s", what, shown(t.text).c_str());
    *value = t.text;
    return true;
}
// The entry T names in SECTION, or null with the reason.
const sk_symbol *resolve(parser &p, const token &t, int section) {
    static const sk_symbol trusted = {"", nullptr, nullptr};
    if (p.trusting && !t.quoted) return &trusted;
    int found = -1;
    const sk_symbol *s = t.quoted ? nullptr : sk::lookup(p.symbols, t.text, &found);
    if (t.quoted) fail(p, "a symbol name is a word, not a quoted string");
    else if (!s) fail(p, "unknown symbol \"%s\" (not in the symbol list)%s", shown(t.text).c_str(),
                      shown_next(p) ? sk::suggestion(p.symbols, t.text, section).c_str() : "");
    else if (found != section)
        fail(p, "symbol \"%s\" is %s, not %s", shown(t.text).c_str(), sk::section_name(found).c_str(),
             sk::section_name(section).c_str());
    else return s;
    return nullptr;
}

bool routine_line(parser &p, const std::vector<token> &t, sk_routine *slot) {
    bool is_class = t[0].text == "class";
    if (t.size() != 2) return fail(p, "usage: %s SYMBOL", t[0].text.c_str());
    if (*slot) return fail(p, "%s given twice", t[0].text.c_str());
    sk_routine mine = sk::own(is_class ? window_class_routine : border_routine);
    const sk_symbol *s = resolve(p, t[1], is_class ? 10 : 5);
    if (!s) {
        *slot = mine;  // said once: not again as a dialog without one
        return false;
    }
    if (s->routine != mine && !p.trusting)
        return fail(p, "%s \"%s\" is not this toolkit's %s", is_class ? "window class" : "border",
                    shown(t[1].text).c_str(), is_class ? "window_class_routine" : "border_routine");
    *slot = p.trusting ? mine : s->routine;
    return true;
}

bool behaviour(parser &p, const token &t, sk::field &f) {
    const sk_symbol *s = resolve(p, t, 0);
    if (!s) return false;
    const sk_field_funcs *r = static_cast<const sk_field_funcs *>(s->data);
    if (p.trusting) {
        f.kind = sk::MENU_ITEM;
        return true;
    }
    const std::string shown_name = shown(t.text);
    const char *name = shown_name.c_str();
    if (r && r->key == sk::own(gmenu_key_routine)) {
        if (r->select != sk::own(gmenu_select_routine) || r->draw != sk::own(gmenu_draw_routine) || r->flags != 0)
            return fail(p, "field behaviour \"%s\": a menu item record needs gmenu_select_routine, "
                        "gmenu_draw_routine and flags 0", name);
        f.kind = sk::MENU_ITEM;
    } else if (r && r->key == sk::own(string_key_routine)) {
        if (r->select || r->draw != sk::own(string_draw_routine) || r->flags != 0xFFF1)
            return fail(p, "field behaviour \"%s\": a text field record needs no select routine, "
                        "string_draw_routine and flags 0xFFF1", name);
        f.kind = sk::TEXT_FIELD;
    } else {
        return fail(p, "field behaviour \"%s\" is not a record of this toolkit", name);
    }
    f.funcs = *r;
    return true;
}

// Used for labels, which may start at column 1. The border takes the first and last row and
// column, so with 12 rows the valid ones are 1 to 10. The size must be known before this is
// called.
bool interior(parser &p, const char *what, int row, int column, int min_column) {
    const sk::dialog_def &d = *p.dialog;
    if (row < 1 || row > d.rows - 2 || column < min_column || column > d.columns - 2)
        return fail(p, "%s at %d %d is outside the dialog (rows 1..%d, columns %d..%d)", what, row,
                    column, d.rows - 2, min_column, d.columns - 2);
    return true;
}

// field N SYMBOL at ROW COLUMN width W [text S] [prompt S] [exit V] [noselect]
bool field_line(parser &p, const std::vector<token> &t) {
    sk::dialog_def &d = *p.dialog;
    sk::field f = {};
    f.exit_value = -1;
    f.selectable = true;
    f.line = p.line;
    if (t.size() < 3) return fail(p, "usage: field NUMBER BEHAVIOUR at ROW COLUMN width WIDTH ...");
    if (!number(p, t[1], "the field number", &f.number)) return false;
    if (f.number > sk::MAX_FIELD) return fail(p, "field number %d out of range 0..%d", f.number, sk::MAX_FIELD);
    for (const sk::field &other : d.fields)
        if (other.number == f.number)
            return fail(p, "duplicate field %d (first on line %d)", f.number, other.line);
    if (!d.rows) return p.size_failed ? false : fail(p, "field before size: give the size first");
    if (!behaviour(p, t[2], f)) return false;
    unsigned seen = 0;
    for (size_t i = 3; i < t.size(); i++) {
        static const char *const options[] = {"at", "width", "text", "prompt", "exit", "noselect"};
        static const size_t values[] = {2, 1, 1, 1, 1, 0};
        size_t o = 0;
        while (o < 6 && (t[i].quoted || t[i].text != options[o])) o++;
        if (o == 6) {
            std::string meant = t[i].quoted ? "" : sk::nearest({std::begin(options), std::end(options)}, t[i].text);
            return fail(p, "unexpected \"%s\" in a field%s", shown(t[i].text).c_str(),
                        meant.empty() ? "" : ("; did you mean " + meant + "?").c_str());
        }
        if (seen & (1u << o)) return fail(p, "%s given twice", options[o]);
        seen |= 1u << o;
        if (values[o] && i + values[o] >= t.size()) return fail(p, "%s needs a value", options[o]);
        bool ok = true;
        switch (o) {
        case 0: ok = number(p, t[i + 1], "the row", &f.row) && number(p, t[i + 2], "the column", &f.column); break;
        case 1: ok = number(p, t[i + 1], "the width", &f.width); break;
        case 2: ok = string_arg(p, t[i + 1], "text", &f.text); break;
        case 3: ok = string_arg(p, t[i + 1], "prompt", &f.prompt); break;
        case 4: ok = number(p, t[i + 1], "exit", &f.exit_value); break;
        default: f.selectable = false; break;
        }
        if (!ok) return false;
        i += values[o];
    }
    if (!(seen & 1u)) return fail(p, "field %d has no position (at ROW COLUMN)", f.number);
    if (!(seen & 2u)) return fail(p, "field %d has no width", f.number);
    // The column left of a field holds the cursor mark; a menu item's box
    // has its brackets, a text field's its prompt in front.
    int prompt = static_cast<int>(f.prompt.size());
    // Without a symbol list, a field that fits only as a text field (one
    // without a prompt, its box at the frame's edge, where a menu item's
    // closing bracket would not fit) is the text field it can only be.
    if (p.trusting && f.exit_value < 0 && f.width >= 1 && f.column > d.columns - 3 - f.width &&
        f.column >= 2 && f.column <= d.columns - 2 - prompt - f.width)
        f.kind = sk::TEXT_FIELD;
    int last_start = d.columns - 2 - (f.kind == sk::MENU_ITEM ? f.width + 1 : prompt + f.width);
    if (f.width < 1 || last_start < 2)
        return fail(p, "field %d: width %d does not fit inside the dialog (last column %d)", f.number,
                    f.width, d.columns - 2);
    if (f.row < 1 || f.row > d.rows - 2 || f.column < 2 || f.column > last_start) {
        char kind[96];
        if (f.kind == sk::MENU_ITEM) snprintf(kind, sizeof kind, "a menu item of width %d", f.width);
        else if (prompt) snprintf(kind, sizeof kind, "a text field of width %d after a prompt of %d", f.width, prompt);
        else snprintf(kind, sizeof kind, "a text field of width %d", f.width);
        return fail(p, "field %d at %d %d is outside the dialog: %s fits at rows 1..%d, columns 2..%d", f.number,
                    f.row, f.column, kind, d.rows - 2, last_start);
    }
    if (f.exit_value >= 0) {
        if (f.kind != sk::MENU_ITEM) return fail(p, "field %d: only a menu item can have an exit value", f.number);
        if (f.number == 0) return fail(p, "field 0 accepts the dialog; it cannot have an exit value");
        if (f.exit_value == 1) return fail(p, "exit 1 means accepted; only field 0 gives it");
        if (f.exit_value > sk::MAX_EXIT) return fail(p, "exit %d out of range 0..%d", f.exit_value, sk::MAX_EXIT);
    }
    if (f.number == 0 && !f.selectable) return fail(p, "field 0 accepts the dialog; it must be selectable");
    d.fields.push_back(f);
    return true;
}

// A dialog line opens a dialog even when it is wrong, so that the lines up
// to its end are read as its own and not each reported as outside one.
bool dialog_line(parser &p, const std::vector<token> &t) {
    // Carried to the end instead of returning early, because the new dialog has to be opened
    // whatever is wrong with its line.
    bool ok = true;
    if (p.dialog)
        ok = fail(p, "dialog inside dialog \"%s\" (line %d): missing end?", shown(p.dialog->name).c_str(),
                  p.dialog->line);
    // A bad line leaves the name empty. The duplicate test below skips empty names, so two such
    // lines are not also reported as the same dialog.
    std::string name = t.size() == 2 && !t[1].quoted ? t[1].text : "";
    if (name.empty()) ok = fail(p, "usage: dialog NAME");
    else if (name.size() > sk::MAX_NAME) ok = fail(p, "dialog name longer than %d characters", sk::MAX_NAME);
    for (const sk::dialog_def &d : p.out->dialogs)
        if (!name.empty() && d.name == name)
            ok = fail(p, "dialog \"%s\" already defined on line %d", shown(name).c_str(), d.line);
    // The parentheses zero the numbers and routine pointers, which the tests for what is missing
    // or given twice depend on. Growing the vector may move the dialogs, so p.dialog is set again
    // right after it, and the old pointer was last used in the message above.
    p.out->dialogs.push_back(sk::dialog_def());
    p.dialog = &p.out->dialogs.back();
    p.dialog->name = name;
    p.dialog->line = p.line;
    // The flag belongs to a single dialog; left set, it would hide a missing size in the next one.
    p.size_failed = false;
    return ok;
}

// Ends the dialog whatever is wrong with it, each fault said.
bool end_line(parser &p, const std::vector<token> &t) {
    bool ok = t.size() == 1 || fail(p, "unexpected \"%s\" after end", shown(t[1].text).c_str());
    // The reference stays good after the pointer is cleared, since the dialog itself remains in
    // the vector.
    sk::dialog_def &d = *p.dialog;
    const std::string shown_name = shown(d.name);
    const char *name = shown_name.c_str();
    // Cleared before the checks, so that the next line is taken as outside any dialog even when
    // this one has faults.
    p.dialog = nullptr;
    // Silent if a size line was there but wrong, as that was reported at its own line.
    if (!d.rows && !p.size_failed) ok = fail(p, "dialog \"%s\" has no size", name);
    if (!d.window_class) ok = fail(p, "dialog \"%s\" has no window class", name);
    if (!d.border) ok = fail(p, "dialog \"%s\" has no border", name);
    // Puts a field 0 first, because numbers are unique and start at 0; the test below looks only
    // at the first entry.
    std::sort(d.fields.begin(), d.fields.end(),
              [](const sk::field &a, const sk::field &b) { return a.number < b.number; });
    if (d.fields.empty() || d.fields[0].number != 0)
        ok = fail(p, "dialog \"%s\" has no field 0 (the accepting field)", name);
    return ok;
}

bool statement(parser &p, const std::vector<token> &t) {
    const std::string &k = t[0].text;
    if (t[0].quoted) return fail(p, "a line begins with a keyword, not a string");
    if (k == "dialog") return dialog_line(p, t);
    static const char *const inner[] = {"end", "title", "size", "class", "border", "label", "field"};
    bool known = false;
    for (const char *word : inner) known = known || k == word;
    if (!known) {
        std::string meant = sk::nearest({"dialog", "end", "title", "size", "class", "border", "label", "field"}, k);
        return fail(p, "unknown keyword \"%s\"%s", shown(k).c_str(),
                    meant.empty() ? "" : ("; did you mean " + meant + "?").c_str());
    }
    if (!p.dialog) return fail(p, "%s outside a dialog", k.c_str());
    sk::dialog_def &d = *p.dialog;
    if (k == "end") return end_line(p, t);
    if (k == "field") return field_line(p, t);
    if (k == "class") return routine_line(p, t, &d.window_class);
    if (k == "border") return routine_line(p, t, &d.border);
    if (k == "title") {
        if (t.size() != 2) return fail(p, "usage: title \"TEXT\"");
        d.title_line = p.line;
        return string_arg(p, t[1], "the title", &d.title);
    }
    if (k == "size") {
        if (t.size() != 3) return fail(p, "usage: size ROWS COLUMNS");
        if (d.rows) return fail(p, "size given twice");
        int rows, columns;
        p.size_failed = true;  // until it has been read
        if (!number(p, t[1], "rows", &rows) || !number(p, t[2], "columns", &columns)) return false;
        if (rows < sk::MIN_ROWS || rows > sk::MAX_ROWS || columns < sk::MIN_COLUMNS || columns > sk::MAX_COLUMNS)
            return fail(p, "size %d %d out of range (rows %d..%d, columns %d..%d)", rows, columns,
                        sk::MIN_ROWS, sk::MAX_ROWS, sk::MIN_COLUMNS, sk::MAX_COLUMNS);
        p.size_failed = false;
        d.rows = rows;
        d.columns = columns;
        return true;
    }
    // label ROW COLUMN "TEXT"
    sk::label l;
    l.line = p.line;
    if (t.size() != 4) return fail(p, "usage: label ROW COLUMN \"TEXT\"");
    if (!d.rows) return p.size_failed ? false : fail(p, "label before size: give the size first");
    if (!number(p, t[1], "the row", &l.row) || !number(p, t[2], "the column", &l.column) ||
        !string_arg(p, t[3], "the label", &l.text) || !interior(p, "label", l.row, l.column, 1))
        return false;
    d.labels.push_back(l);
    return true;
}

bool first_line(parser &p, const char *s, size_t n) {
    std::vector<token> t;
    // Tested first so that a file saved with this mark gets the advice on converting it, and not
    // the general message below.
    if (n >= 3 && !memcmp(s, sk::utf8_mark, 3))
        return fail(p, "not a screen file: it begins with a UTF-8 byte-order mark (the bytes EF BB BF), so it was "
                       "saved as UTF-8, and screen files are code page 437; convert it with "
                       "xferhost --convert %s NEW-FILE, which leaves the mark out", p.file.c_str());
    // The cheap tests for length and NUL bytes stand in front, so tokenize does not run on data
    // that is plainly something else. A comment after the version is allowed, as tokenize drops
    // it.
    if (n > 64 || memchr(s, 0, n) || !tokenize(p, s, n, t) || t.size() != 2 || t[0].quoted ||
        t[0].text != "screenkit")
        return fail(p, "not a screen file (the first line must be \"screenkit 1\")");
    if (t[1].text != "1")
        return fail(p, "screen file version \"%s\" is not supported (this toolkit reads 1)",
                    shown(t[1].text).c_str());
    return true;
}

// The first line is the exception to reading on: if it is wrong, the rest is not looked at.
bool parse(parser &p, const std::string &data) {
    p.line = 0;
    if (data.empty()) {
        p.error = p.file + ": empty file, not a screen file";
        // There is no line to name, so fail is not used, and both the first error and the list
        // have to be filled by hand.
        p.errors.push_back(p.error);
        return false;
    }
    // Every line is read, whatever went wrong before it, so that the
    // checker can say every problem.
    for (size_t pos = 0; pos < data.size();) {
        size_t eol = data.find('\n', pos);
        if (eol == std::string::npos) eol = data.size();
        size_t n = eol - pos;
        const char *s = data.data() + pos;
        // May end up one past the size when the last line has no newline; the loop condition
        // allows for that.
        pos = eol + 1;
        if (n && s[n - 1] == '\r') n--;
        p.line++;
        if (p.line == 1) {
            if (!first_line(p, s, n)) return false;  // not one: nothing more to say
            continue;
        }
        // Tested between lines, and one line can add several problems, so the list may pass 100 a
        // little. The notice is added as a last entry, and a dialog still open is then not
        // reported.
        if (p.errors.size() >= MAX_PROBLEMS) {
            p.errors.push_back(sk::at_line(p.file, p.line) + sk::decimal(static_cast<int>(MAX_PROBLEMS)) +
                               " problems so far; the rest of the file is not read");
            return false;
        }
        std::vector<token> t;
        // At most one of the three runs, so a line with a NUL byte or too many characters is
        // neither split nor interpreted. A failure in tokenize has already been recorded.
        if (memchr(s, 0, n)) fail(p, "NUL byte: this is not a text file");
        else if (n > sk::MAX_LINE) fail(p, "line longer than %d characters", sk::MAX_LINE);
        else if (tokenize(p, s, n, t) && !t.empty()) statement(p, t);
    }
    // Here p.line is the last line of the file, so the message names the line of the dialog as
    // well.
    if (p.dialog) fail(p, "dialog \"%s\" (line %d) has no end", shown(p.dialog->name).c_str(), p.dialog->line);
    return p.errors.empty();
}


}  // namespace

// Three bytes and a NUL, of which first_line compares three. The extern declaration in the header
// gives this constant external linkage, which a const at namespace scope would not have by itself.
const char sk::utf8_mark[4] = "\xEF\xBB\xBF";

namespace {

// NAME as it would be spelt differently and still be meant: letter case
// aside, and each number without its leading zeros ("Framing_.L4" for
// "Framing_.L04").
std::string spelling(const std::string &name) {
    auto digit = [&name](size_t i) { return i < name.size() && name[i] >= '0' && name[i] <= '9'; };
    std::string s;
    for (size_t i = 0; i < name.size(); i++) {
        if (name[i] == '0' && (i == 0 || !digit(i - 1)))  // a number's first digit
            while (name[i] == '0' && digit(i + 1)) i++;
        char c = name[i];
        s += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    }
    return s;
}

// For a file NAME that is not there: "; X is there: rename it ..." where
// its directory holds one spelt differently (a screen set's number with
// one digit, another letter case), else "". Only such a name: another
// screen set is no file meant.
std::string spelt_differently(const std::string &name, bool host_text) {
    std::string found;
#if defined(_WIN32)
    // A HOST_TEXT name is the host's 8-bit text, opened with the ANSI API,
    // or UTF-8 where the ANSI code page cannot spell it: its directory is
    // the one the ANSI API reads, where that one is there, and a file may be
    // meant by either reading of its name.
    std::vector<std::wstring> readings;
    if (host_text) {
        int n = MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
        std::wstring w(n > 0 ? static_cast<size_t>(n) : 0, L'\0');
        if (n > 0) MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), &w[0], n);
        readings.push_back(w);
    }
    const std::wstring as_utf8 = devsupport::widened(name);
    if (readings.empty() || readings[0] != as_utf8) readings.push_back(as_utf8);
    std::vector<std::string> bases, wanted;
    std::wstring directory;
    for (const std::wstring &w : readings) {
        size_t slash = w.find_last_of(L"\\/:");
        const std::wstring base = slash == std::wstring::npos ? w : w.substr(slash + 1);
        bases.push_back(devsupport::utf8(base.c_str(), base.size()));
        wanted.push_back(spelling(bases.back()));
        const std::wstring in = slash == std::wstring::npos ? L".\\" : w.substr(0, slash + 1);
        DWORD about = GetFileAttributesW(in.c_str());
        if (directory.empty() && about != INVALID_FILE_ATTRIBUTES && (about & FILE_ATTRIBUTE_DIRECTORY))
            directory = in;
    }
    WIN32_FIND_DATAW entry;
    HANDLE h = directory.empty() ? INVALID_HANDLE_VALUE : FindFirstFileW((directory + L"*").c_str(), &entry);
    for (bool more = h != INVALID_HANDLE_VALUE; more && found.empty(); more = FindNextFileW(h, &entry) != 0) {
        std::string each = devsupport::utf8(entry.cFileName, wcslen(entry.cFileName));
        for (size_t k = 0; k < bases.size() && found.empty(); k++)
            if (each != bases[k] && spelling(each) == wanted[k]) found = each;
    }
    if (h != INVALID_HANDLE_VALUE) FindClose(h);
    size_t slash = name.find_last_of("\\/:");
#else
    (void)host_text;
    size_t slash = name.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : name.substr(0, slash + 1);
    const std::string asked = name.substr(slash + 1), wanted = spelling(asked);  // npos + 1: the whole name
    DIR *d = opendir(directory.c_str());
    for (struct dirent *e; d && found.empty() && (e = readdir(d)) != nullptr;)
        if (e->d_name != asked && spelling(e->d_name) == wanted) found = e->d_name;
    if (d) closedir(d);
#endif
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    return found.empty() ? "" : "; " + sk::escaped(found) + " is there: rename it " + sk::escaped(base) +
                                    " if it is the one meant";
}

}  // namespace

// Only a regular file is read: a FIFO would block the open for ever, a
// device or a directory holds no screen file.
bool sk::read_regular_file(const std::string &name, std::string &data, std::string &error, bool host_text) {
    devsupport::read_rules rules;
    rules.regular_only = true;
    rules.most = MAX_FILE;
    rules.host_text = host_text;  // the plug-in's name, as the host's 8-bit text
    devsupport::file_read r = devsupport::read_file(name, &data, rules);
    switch (r.status) {
    case devsupport::read_done: return true;
    case devsupport::read_not_regular: error = name + ": " + r.kind + ", not a screen file"; break;
    case devsupport::read_cannot_open:
        error = name + ": cannot open: " + strerror(r.error) + (r.error == ENOENT ? spelt_differently(name, host_text) : "");
        break;
    case devsupport::read_failed: error = name + ": cannot read: " + strerror(r.error); break;
    case devsupport::read_too_large: error = name + ": larger than 1 MiB, not a screen file"; break;
    }
    return false;
}

namespace {

std::string local_name(const char *name) {
    // A null name turns into an empty one. Off Windows, backslashes become slashes, so a path in
    // the Windows style can be opened; the file name in messages is this changed form.
    std::string s = name ? name : "";
#if !defined(_WIN32)
    std::replace(s.begin(), s.end(), '\\', '/');
#endif
    return s;
}

}  // namespace

// Leaves the count of open files alone, since those files still belong to whoever opened them.
void sk::forget_files() {
    files.handed = nullptr;
    files.refusing = false;
}

bool sk::read_screen_file(const char *name, const sk_symbol *symbols, sk_file *out, std::string &error,
                          std::vector<std::string> *all, std::vector<sk::file_text> *texts) {
    parser p = {local_name(name), symbols, 0, std::string(), {}, out, nullptr, false, all != nullptr, texts, false};
    std::string data;
    out->name = p.file;
    if (texts) texts->clear();
    if (!sk::read_regular_file(p.file, data, error)) {
        if (all) all->push_back(error);
        return false;
    }
    if (parse(p, data)) return true;
    error = p.error;
    if (all) *all = p.errors;
    out->dialogs.clear();
    return false;
}

bool sk::read_screen_bytes(const std::string &name, const std::string &data, sk_file *out) {
    parser p = {name, nullptr, 0, std::string(), {}, out, nullptr, false, false, nullptr, true};
    out->name = name;
    if (parse(p, data)) return true;
    out->dialogs.clear();
    return false;
}

extern "C" {

// Null means failure, with the reason set; otherwise the caller owns the file until
// close_screen_file.
sk_file *open_screen_file(const char *name, const sk_symbol *symbols) {
    sk::trace("open_screen_file %s", name ? name : "");
    // Recorded before anything can fail, so the list is known even when the open is refused or the
    // name is empty.
    files.handed = symbols;
    if (files.refusing) {
        std::string error = std::string(name ? name : "") + ": refused: the toolkit refuses every screen file now";
        sk::set_error(error);
        sk::note("refused " + error);
        return nullptr;
    }
    if (!name || !*name) {
        sk::set_error("open_screen_file: no file name");
        return nullptr;
    }
    sk_file *file = new sk_file;
    std::string error;
    if (!sk::read_screen_file(name, symbols, file, error)) {
        delete file;
        sk::set_error(error);
        sk::note("refused " + error);
        return nullptr;
    }
    // Counted only once the file is complete, so each success pairs with one close.
    files.open++;
    sk::set_error("");
    sk::note(std::string("opened ") + name);
    return file;
}

// A null file changes nothing, so the result of a failed open may be passed here without upsetting
// the count.
void close_screen_file(sk_file *file) {
    sk::trace("close_screen_file");
    if (!file) return;
    files.open--;
    delete file;
}

int screenkit_open_files(void) { return files.open; }

void screenkit_refuse_files(int on) {
    files.refusing = on != 0;
    // Turning the refusal on forgets the earlier list, so a list seen afterwards comes from an
    // open made since then. Turning it off keeps the list.
    if (files.refusing) files.handed = nullptr;
}

// This is the plug-in's own pointer and not a copy, so it is usable only as long as that list
// exists. It is null before the first open and after forget_files.
const sk_symbol *screenkit_handed_symbols(void) { return files.handed; }

}  // extern "C"
