// Screen files: reading the text, resolving its symbols, and the checker.
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "internal.h"

namespace {

// Reads a screen file into an sk_file for a plug-in, and checks one without counting it as open.
// Data goes from read_all to parse, which cuts it into lines, then to tokenize, then to statement,
// which picks the code for the keyword. A parser object carries the symbol list, the line number,
// the dialog being read and the error; the first failure ends the reading and leaves no dialogs.
// Symbol names go through lookup and must lead to this toolkit's own routines. files.open counts
// the files that open_screen_file returned and close_screen_file has not yet freed.
struct files_state {
    int open;
} files = {0};

const size_t MAX_FILE = 1 << 20;  // screen files are a few KiB; anything bigger is not one
const int MAX_SYMBOLS = 4096;     // a list with no terminator must not run on for ever

// The quoted flag keeps a string apart from a bare word of the same characters: "at" in quotes is
// not the at option, and "5" in quotes is not a number.
struct token {
    std::string text;
    bool quoted;
};

// One of these lives for the reading of one file. The symbols and out pointers are the caller's.
// The dialog pointer leads into out->dialogs; it stays valid because dialog_line adds no dialog
// while it is set. read_screen_file fills the members by position, so their order counts.
struct parser {
    std::string file;
    const sk_symbol *symbols;
    int line;
    std::string error;
    sk_file *out;
    sk::dialog_def *dialog;  // the one being read, or null
};

// Declared apart from its body because GCC takes the attribute on a declaration, not in that place
// on a definition. It lets the compiler check the arguments against the format.
bool fail(parser &p, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Returns false so that a caller can record the reason and give up in one statement. The message
// is cut at 511 characters; the file name and line are put in front afterwards, so they are not
// lost to that cut. A later call replaces the earlier error.
bool fail(parser &p, const char *format, ...) {
    char what[512];
    va_list args;
    va_start(args, format);
    vsnprintf(what, sizeof what, format, args);
    va_end(args);
    char where[32];
    snprintf(where, sizeof where, ":%d: ", p.line);
    p.error = p.file + where + what;
    return false;
}

// A word from the file as it can be shown in a message: escaped and short.
std::string shown(const std::string &word) {
    // Cut before escaping, so that the cut cannot fall in the middle of an escape sequence. The
    // limit is thus 40 bytes of the file, and the result may be longer.
    std::string s = sk::escaped(word.substr(0, 40));
    return word.size() > 40 ? s + "..." : s;
}

// Sixteen bytes hold any 32-bit int: the longest, -2147483648, takes 11 characters and the NUL.
std::string decimal(int n) {
    char s[16];
    snprintf(s, sizeof s, "%d", n);
    return s;
}

// Gives 0 to 15, or -1 for a character that is not a hex digit; tokenize tests for the negative
// value.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Splits the N bytes at S into tokens; S has no NUL at its end, so each read is held against n. A
// blank or comment line gives no tokens and still succeeds. After a failure, out may hold the
// tokens that came before the fault.
bool tokenize(parser &p, const char *s, size_t n, std::vector<token> &out) {
    size_t i = 0;
    while (i < n) {
        char c = s[i];
        if (c == ' ' || c == '\t') {
            i++;
            continue;
        }
        if (c == '#') break;
        token t = {std::string(), c == '"'};
        // A quote or # ends a bare word as a blank does: title"Hi" gives the word title and the
        // string Hi, and 5#x gives only 5.
        if (!t.quoted) {
            while (i < n && s[i] != ' ' && s[i] != '\t' && s[i] != '"' && s[i] != '#') t.text += s[i++];
            out.push_back(t);
            continue;
        }
        // The increment steps over the opening quote. Inside the string, blanks and # are plain
        // text, and only an unescaped quote ends it.
        for (i++;;) {
            if (i >= n) return fail(p, "unterminated string");
            c = s[i++];
            if (c == '"') break;
            if (c != '\\') {
                t.text += c;
                continue;
            }
            // A backslash as the last byte of the line yields NUL here, which matches no escape
            // and so ends in the unknown escape error instead of a read past the line.
            c = i < n ? s[i++] : '\0';
            if (c == '\\' || c == '"') {
                t.text += c;
            } else if (c == 'x') {
                // Both digits are bounds-checked on their own, so a string cut off after one digit
                // is refused. With \x41 the digits are 4 and 1, which gives 4 * 16 + 1 = 65, the
                // letter A.
                int hi = i < n ? hex_value(s[i]) : -1;
                int lo = i + 1 < n ? hex_value(s[i + 1]) : -1;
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

// Takes decimal digits only, so there is no sign and the result is never negative. The limit of 9
// digits keeps it at or below 999999999, which fits a 32-bit int without an overflow check.
// Leading zeros are allowed and do not mean octal: 010 is 10.
bool number(parser &p, const token &t, const char *what, int *value) {
    if (t.quoted || t.text.empty() || t.text.size() > 9 ||
        t.text.find_first_not_of("0123456789") != std::string::npos)
        return fail(p, "bad number \"%s\" for %s", shown(t.text).c_str(), what);
    *value = static_cast<int>(strtol(t.text.c_str(), nullptr, 10));
    return true;
}

// An empty string in quotes is accepted; what is refused is a bare word.
bool string_arg(parser &p, const token &t, const char *what, std::string *value) {
    if (!t.quoted) return fail(p, "%s must be a quoted string, not %s", what, shown(t.text).c_str());
    *value = t.text;
    return true;
}

// The negative cases are the values lookup gives for an entry before the first section and for one
// under a heading it cannot read as a number.
std::string section_name(int section) {
    switch (section) {
    case 0: return "a field behaviour ($0)";
    case 5: return "a border ($5)";
    case 10: return "a window class ($10)";
    case -1: return "an entry outside any section";
    case -2: return "an entry of an unnumbered section";
    default: return "an entry of section $" + decimal(section) + ", which holds nothing used";
    }
}

// Finds NAME among the list's entries (the "$n" entries only open sections).
const sk_symbol *lookup(const sk_symbol *list, const std::string &name, int *section) {
    *section = -1;
    // The section is the one opened by the latest "$" entry before the match, so the order of the
    // list matters. A null list finds nothing. When the result is null, *section is just the last
    // one passed and means nothing.
    for (int i = 0; list && i < MAX_SYMBOLS; i++) {
        const sk_symbol &e = list[i];
        // Only an entry with all three members null ends the list; one that merely lacks a name is
        // skipped by the next line.
        if (!e.name && !e.routine && !e.data) break;
        if (!e.name) continue;
        if (e.name[0] == '$') {
            const char *digits = e.name + 1;
            // One to five digits count as a number, so "$10" opens section 10, while "$", "$x" and
            // "$123456" open section -2. The length limit keeps the value within an int.
            bool numeric = *digits && strspn(digits, "0123456789") == strlen(digits) && strlen(digits) < 6;
            *section = numeric ? static_cast<int>(strtol(digits, nullptr, 10)) : -2;
            continue;
        }
        if (name == e.name) return &e;
    }
    return nullptr;
}

// The entry T names in SECTION, or null with the reason.
const sk_symbol *resolve(parser &p, const token &t, int section) {
    // A quoted token is not looked up at all, and the chain below records one reason for each way
    // to fail. Callers need only test for null, as the error is already set.
    int found = -1;
    const sk_symbol *s = t.quoted ? nullptr : lookup(p.symbols, t.text, &found);
    if (t.quoted) fail(p, "a symbol name is a word, not a quoted string");
    else if (!s) fail(p, "unknown symbol \"%s\" (not in the symbol list)", shown(t.text).c_str());
    else if (found != section)
        fail(p, "symbol \"%s\" is %s, not %s", t.text.c_str(), section_name(found).c_str(),
             section_name(section).c_str());
    else return s;
    return nullptr;
}

// The toolkit's routines have different parameter lists but are kept in lists and records under
// the one type sk_routine. The two overloads accept the two shapes, so that a routine can be
// compared with what a symbol holds. A call through the result would need a cast back first.
sk_routine own(int (*routine)(sk_dialog *, int)) { return reinterpret_cast<sk_routine>(routine); }
sk_routine own(int (*routine)(sk_dialog *, int, int)) { return reinterpret_cast<sk_routine>(routine); }

// Serves both the class and the border line. The slot is the member of the current dialog to fill,
// and a null slot is what says that the line has not been given yet.
bool routine_line(parser &p, const std::vector<token> &t, sk_routine *slot) {
    bool is_class = t[0].text == "class";
    if (t.size() != 2) return fail(p, "usage: %s SYMBOL", t[0].text.c_str());
    if (*slot) return fail(p, "%s given twice", t[0].text.c_str());
    const sk_symbol *s = resolve(p, t[1], is_class ? 10 : 5);
    if (!s) return false;
    sk_routine mine = own(is_class ? window_class_routine : border_routine);
    // A symbol from the right section is still refused when it stands for another routine, so the
    // slot can only receive the routine named in the message.
    if (s->routine != mine)
        return fail(p, "%s \"%s\" is not this toolkit's %s", is_class ? "window class" : "border",
                    t[1].text.c_str(), is_class ? "window_class_routine" : "border_routine");
    *slot = s->routine;
    return true;
}

// The key routine decides which kind of record this is, and the other members must then agree with
// it. That way f.kind can be relied on later without looking at the record again.
bool behaviour(parser &p, const token &t, sk::field &f) {
    const sk_symbol *s = resolve(p, t, 0);
    if (!s) return false;
    // The data pointer may be null for an entry that carries a routine instead, hence the tests of
    // r before each use; such an entry ends in the last branch.
    const sk_field_funcs *r = static_cast<const sk_field_funcs *>(s->data);
    const char *name = t.text.c_str();
    if (r && r->key == own(gmenu_key_routine)) {
        if (r->select != own(gmenu_select_routine) || r->draw != own(gmenu_draw_routine) || r->flags != 0)
            return fail(p, "field behaviour \"%s\": a menu item record needs gmenu_select_routine, "
                        "gmenu_draw_routine and flags 0", name);
        f.kind = sk::MENU_ITEM;
    } else if (r && r->key == own(string_key_routine)) {
        if (r->select || r->draw != own(string_draw_routine) || r->flags != 0xFFF1)
            return fail(p, "field behaviour \"%s\": a text field record needs no select routine, "
                        "string_draw_routine and flags 0xFFF1", name);
        f.kind = sk::TEXT_FIELD;
    } else {
        return fail(p, "field behaviour \"%s\" is not a record of this toolkit", name);
    }
    f.funcs = *r;
    return true;
}

// The outermost rows and columns belong to the border, so a dialog of 10 rows and 40 columns
// allows rows 1 to 8 and columns up to 38. Needs an open dialog whose size is known. Only the one
// cell is tested; field_line checks the extent of a field itself.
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
    // The braces above zero the other members. An exit value of 0 is legal, so "none" has to be a
    // value that number cannot produce.
    f.exit_value = -1;
    f.selectable = true;
    f.line = p.line;
    if (t.size() < 3) return fail(p, "usage: field NUMBER BEHAVIOUR at ROW COLUMN width WIDTH ...");
    if (!number(p, t[1], "the field number", &f.number)) return false;
    if (f.number > sk::MAX_FIELD) return fail(p, "field number %d out of range 0..%d", f.number, sk::MAX_FIELD);
    for (const sk::field &other : d.fields)
        if (other.number == f.number)
            return fail(p, "duplicate field %d (first on line %d)", f.number, other.line);
    // The size must come first because the position and width checks further down are made against
    // it.
    if (!d.rows) return fail(p, "field before size: give the size first");
    if (!behaviour(p, t[2], f)) return false;
    // One bit for each option already met, numbered as in the options table: at is bit 0 and width
    // is bit 1, which the two tests after the loop rely on.
    unsigned seen = 0;
    for (size_t i = 3; i < t.size(); i++) {
        // The two tables and the switch below share one numbering, so an option has to be added to
        // all three, and to the two bounds of 6.
        static const char *const options[] = {"at", "width", "text", "prompt", "exit", "noselect"};
        static const size_t values[] = {2, 1, 1, 1, 1, 0};
        size_t o = 0;
        while (o < 6 && (t[i].quoted || t[i].text != options[o])) o++;
        if (o == 6) return fail(p, "unexpected \"%s\" in a field", shown(t[i].text).c_str());
        if (seen & (1u << o)) return fail(p, "%s given twice", options[o]);
        seen |= 1u << o;
        // Checked before the switch reads t[i + 1] and t[i + 2]. In "field 1 NAME at 2" the option
        // is token 3 of 5, and 3 + 2 >= 5, so the missing column is caught here.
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
        // Steps over the values; the loop's own increment steps over the option word.
        i += values[o];
    }
    if (!(seen & 1u)) return fail(p, "field %d has no position (at ROW COLUMN)", f.number);
    if (!(seen & 2u)) return fail(p, "field %d has no width", f.number);
    // The column left of a field holds the cursor mark.
    if (!interior(p, "field", f.row, f.column, 2)) return false;
    // The last column the field takes up. A menu item at column 5 of width 8 ends at 5 + 8 + 1 =
    // 14; a text field at column 2 with a prompt of 6 and a width of 10 ends at 2 + 6 + 10 = 18.
    // The column was bounded just above, so the sum cannot overflow even for a nine-digit width.
    int box = f.kind == sk::MENU_ITEM ? f.column + f.width + 1
                                      : f.column + static_cast<int>(f.prompt.size()) + f.width;
    if (f.width < 1 || box > d.columns - 2)
        return fail(p, "field %d: width %d does not fit inside the dialog (last column %d)", f.number,
                    f.width, d.columns - 2);
    // True only if an exit option was given. The values left to a menu item are 0 and 2 to 255,
    // and field 0 gets none, since choosing it already means 1.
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

// Names are compared by exact bytes, and a message for a duplicate can name the earlier line
// because each dialog keeps its own.
bool dialog_line(parser &p, const std::vector<token> &t) {
    if (p.dialog) return fail(p, "dialog inside dialog \"%s\" (line %d): missing end?",
                              p.dialog->name.c_str(), p.dialog->line);
    if (t.size() != 2 || t[1].quoted) return fail(p, "usage: dialog NAME");
    const std::string &name = t[1].text;
    if (name.size() > sk::MAX_NAME) return fail(p, "dialog name longer than %d characters", sk::MAX_NAME);
    for (const sk::dialog_def &d : p.out->dialogs)
        if (d.name == name) return fail(p, "dialog \"%s\" already defined on line %d", name.c_str(), d.line);
    // The parentheses value-initialize the new dialog, so its numbers and routine pointers start
    // as zero and null. The tests for a missing or repeated size, class and border depend on that.
    p.out->dialogs.push_back(sk::dialog_def());
    p.dialog = &p.out->dialogs.back();
    p.dialog->name = name;
    p.dialog->line = p.line;
    return true;
}

// Checks what can only be known once the whole dialog has been read. The dialog pointer is cleared
// on success alone; on failure the reading stops anyway.
bool end_line(parser &p, const std::vector<token> &t) {
    if (t.size() != 1) return fail(p, "unexpected \"%s\" after end", shown(t[1].text).c_str());
    sk::dialog_def &d = *p.dialog;
    const char *name = d.name.c_str();
    if (!d.rows) return fail(p, "dialog \"%s\" has no size", name);
    if (!d.window_class) return fail(p, "dialog \"%s\" has no window class", name);
    if (!d.border) return fail(p, "dialog \"%s\" has no border", name);
    // Numbers are unique and not negative, so after the sort a field 0, if there is one, stands at
    // index 0. The test below needs this order, and screenkit_check takes fields[0] on the
    // strength of it.
    std::sort(d.fields.begin(), d.fields.end(),
              [](const sk::field &a, const sk::field &b) { return a.number < b.number; });
    if (d.fields.empty() || d.fields[0].number != 0)
        return fail(p, "dialog \"%s\" has no field 0 (the accepting field)", name);
    p.dialog = nullptr;
    return true;
}

// Needs at least one token, which parse makes sure of. The dialog keyword is handled first because
// it is the only one allowed outside a dialog.
bool statement(parser &p, const std::vector<token> &t) {
    const std::string &k = t[0].text;
    if (t[0].quoted) return fail(p, "a line begins with a keyword, not a string");
    if (k == "dialog") return dialog_line(p, t);
    // A word added here also needs its own branch below; whatever is not caught by then is read as
    // a label.
    static const char *const inner[] = {"end", "title", "size", "class", "border", "label", "field"};
    bool known = false;
    for (const char *word : inner) known = known || k == word;
    if (!known) return fail(p, "unknown keyword \"%s\"", shown(k).c_str());
    if (!p.dialog) return fail(p, "%s outside a dialog", k.c_str());
    sk::dialog_def &d = *p.dialog;
    if (k == "end") return end_line(p, t);
    if (k == "field") return field_line(p, t);
    if (k == "class") return routine_line(p, t, &d.window_class);
    if (k == "border") return routine_line(p, t, &d.border);
    if (k == "title") {
        if (t.size() != 2) return fail(p, "usage: title \"TEXT\"");
        return string_arg(p, t[1], "the title", &d.title);
    }
    if (k == "size") {
        if (t.size() != 3) return fail(p, "usage: size ROWS COLUMNS");
        if (d.rows) return fail(p, "size given twice");
        int rows, columns;
        if (!number(p, t[1], "rows", &rows) || !number(p, t[2], "columns", &columns)) return false;
        // The lower bounds leave at least one row and eight columns inside the border. They also
        // make rows nonzero, and zero is how the other lines tell that no size was given.
        if (rows < sk::MIN_ROWS || rows > sk::MAX_ROWS || columns < sk::MIN_COLUMNS || columns > sk::MAX_COLUMNS)
            return fail(p, "size %d %d out of range (rows %d..%d, columns %d..%d)", rows, columns,
                        sk::MIN_ROWS, sk::MAX_ROWS, sk::MIN_COLUMNS, sk::MAX_COLUMNS);
        d.rows = rows;
        d.columns = columns;
        return true;
    }
    // label ROW COLUMN "TEXT"
    sk::label l;
    if (t.size() != 4) return fail(p, "usage: label ROW COLUMN \"TEXT\"");
    if (!d.rows) return fail(p, "label before size: give the size first");
    if (!number(p, t[1], "the row", &l.row) || !number(p, t[2], "the column", &l.column) ||
        !string_arg(p, t[3], "the label", &l.text) || !interior(p, "label", l.row, l.column, 1))
        return false;
    d.labels.push_back(l);
    return true;
}

// The length and NUL tests come before tokenize, so a binary file is turned away early. If
// tokenize itself fails, its message is replaced by the one here, which says more about a file of
// another kind.
bool first_line(parser &p, const char *s, size_t n) {
    std::vector<token> t;
    if (n > 64 || memchr(s, 0, n) || !tokenize(p, s, n, t) || t.size() != 2 || t[0].quoted ||
        t[0].text != "screenkit")
        return fail(p, "not a screen file (the first line must be \"screenkit 1\")");
    if (t[1].text != "1")
        return fail(p, "screen file version \"%s\" is not supported (this toolkit reads 1)",
                    shown(t[1].text).c_str());
    return true;
}

// Stops at the first line that fails. An empty file has no line to blame, so its error is written
// without a line number.
bool parse(parser &p, const std::string &data) {
    p.line = 0;
    if (data.empty()) {
        p.error = p.file + ": empty file, not a screen file";
        return false;
    }
    for (size_t pos = 0; pos < data.size();) {
        size_t eol = data.find('\n', pos);
        // The last line may lack its newline. A newline at the very end does not start another
        // line, because pos then equals the size and the loop ends.
        if (eol == std::string::npos) eol = data.size();
        size_t n = eol - pos;
        const char *s = data.data() + pos;
        pos = eol + 1;
        // Drops the CR of a CR LF ending, so that files saved on Windows read the same; for
        // "end\r\n" n goes from 4 to 3.
        if (n && s[n - 1] == '\r') n--;
        p.line++;
        if (p.line == 1) {
            if (!first_line(p, s, n)) return false;
            continue;
        }
        if (memchr(s, 0, n)) return fail(p, "NUL byte: this is not a text file");
        if (n > sk::MAX_LINE) return fail(p, "line longer than %d characters", sk::MAX_LINE);
        std::vector<token> t;
        if (!tokenize(p, s, n, t)) return false;
        if (!t.empty() && !statement(p, t)) return false;
    }
    // Reported at the last line of the file, so the message also gives the line where the dialog
    // began.
    if (p.dialog)
        return fail(p, "dialog \"%s\" (line %d) has no end", p.dialog->name.c_str(), p.dialog->line);
    return true;
}

// Success is judged by error being empty, so the caller must pass an empty string.
bool read_all(const std::string &name, std::string &data, std::string &error) {
    FILE *f = fopen(name.c_str(), "rb");
    if (!f) {
        error = name + ": cannot open: " + strerror(errno);
        return false;
    }
    char buffer[4096];
    size_t n;
    while (data.size() <= MAX_FILE && (n = fread(buffer, 1, sizeof buffer, f)) > 0) data.append(buffer, n);
    bool failed = ferror(f) != 0;
    // Saved at once, because fclose may change errno before the message is made.
    int why = errno;
    fclose(f);
    if (failed) error = name + ": cannot read: " + strerror(why);
    else if (data.size() > MAX_FILE) error = name + ": larger than 1 MiB, not a screen file";
    return error.empty();
}

// A null name becomes an empty one. Outside Windows a backslash in the name is turned into a
// slash, so that a path written the Windows way still finds its directories; messages show the
// name in that form.
std::string local_name(const char *name) {
    std::string s = name ? name : "";
#if !defined(_WIN32)
    std::replace(s.begin(), s.end(), '\\', '/');
#endif
    return s;
}

void append_line(std::string &report, const std::string &reason) { report += reason + "\n"; }


}  // namespace

// On failure the dialogs read so far are dropped, so a caller never sees half a file. The symbol
// list and its records must stay valid during the call.
bool sk::read_screen_file(const char *name, const sk_symbol *symbols, sk_file *out, std::string &error) {
    parser p = {local_name(name), symbols, 0, std::string(), out, nullptr};
    std::string data;
    out->name = p.file;
    if (!read_all(p.file, data, error)) return false;
    if (parse(p, data)) return true;
    error = p.error;
    out->dialogs.clear();
    return false;
}

extern "C" {

// The caller owns the result and hands it back to close_screen_file. The count goes up only on
// success, and a refused file is deleted here.
sk_file *open_screen_file(const char *name, const sk_symbol *symbols) {
    sk::trace("open_screen_file %s", name ? name : "");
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
    files.open++;
    sk::set_error("");
    sk::note(std::string("opened ") + name);
    return file;
}

// Null is accepted and leaves the count alone.
void close_screen_file(sk_file *file) {
    sk::trace("close_screen_file");
    if (!file) return;
    files.open--;
    delete file;
}

int screenkit_open_files(void) { return files.open; }

// The list and its records are static, so the pointer stays good for the life of the program and
// must not be freed.
const sk_symbol *screenkit_plugin_symbols(void) {
    // Both records are filled to pass the tests in behaviour; a change to either side has to be
    // made on the other too.
    static const sk_field_funcs menu = {reinterpret_cast<sk_routine>(gmenu_key_routine),
                                        reinterpret_cast<sk_routine>(gmenu_select_routine),
                                        reinterpret_cast<sk_routine>(gmenu_draw_routine), nullptr, nullptr, 0};
    static const sk_field_funcs text = {reinterpret_cast<sk_routine>(string_key_routine), nullptr,
                                        reinterpret_cast<sk_routine>(string_draw_routine), nullptr, nullptr,
                                        0xFFF1};
    // Each name must stay under its "$" heading, since lookup takes the section from the order.
    // The headings with nothing below them are still valid, and the entry of three nulls ends the
    // list.
    static const sk_symbol list[] = {
        {"$0", nullptr, nullptr},
        {"my_gmenu_funcs", nullptr, &menu},
        {"my_string_funcs", nullptr, &text},
        {"$9", nullptr, nullptr},
        {"$10", nullptr, nullptr},
        {"sedwin_Class", reinterpret_cast<sk_routine>(window_class_routine), nullptr},
        {"$5", nullptr, nullptr},
        {"bd_prompt", reinterpret_cast<sk_routine>(border_routine), nullptr},
        {"$6", nullptr, nullptr},
        {"$1", nullptr, nullptr},
        {"$4", nullptr, nullptr},
        {"$2", nullptr, nullptr},
        {"$8", nullptr, nullptr},
        {nullptr, nullptr, nullptr},
    };
    return list;
}

// Returns 0 if there is nothing to report, else 1. The file is read into a local sk_file, so
// nothing stays open and the count does not change. An unreadable file gives its one error; a
// dialog that is found can give several lines.
int screenkit_check(const char *file, const sk_symbol *symbols, const char *dialog, const int *fields,
                    int field_count, char *report, int size) {
    std::string out, error;
    sk_file f;
    if (!sk::read_screen_file(file, symbols, &f, error)) {
        append_line(out, error);
    } else {
        const sk::dialog_def *d = nullptr;
        for (const sk::dialog_def &each : f.dialogs)
            if (dialog && each.name == dialog) d = &each;
        if (!d) {
            append_line(out, f.name + ": no dialog \"" + (dialog ? dialog : "") + "\"");
        } else {
            char where[64];
            snprintf(where, sizeof where, ":%d: ", d->line);
            // A null array means that no fields are asked for, whatever the count says.
            for (int i = 0; fields && i < field_count; i++) {
                bool found = false;
                for (const sk::field &each : d->fields) found = found || each.number == fields[i];
                if (!found)
                    append_line(out, f.name + where + "dialog \"" + d->name + "\" has no field " +
                                         decimal(fields[i]));
            }
            const sk::field &accept = d->fields[0];  // the parser makes sure it is field 0
            if (accept.kind != sk::MENU_ITEM)
                append_line(out, f.name + ":" + decimal(accept.line) +
                                     ": field 0 is a text field; the accepting field must be a menu item");
        }
    }
    // The report is cut to fit with its NUL, at any byte and not only at the end of a line. With a
    // null buffer or no size, the return value still tells the result.
    if (report && size > 0) {
        size_t n = std::min(out.size(), static_cast<size_t>(size - 1));
        memcpy(report, out.data(), n);
        report[n] = '\0';
    }
    // Only the first line is kept as the error. Without a newline find gives npos, and substr then
    // takes the whole string.
    sk::set_error(out.substr(0, out.find('\n')));
    return out.empty() ? 0 : 1;
}

}  // extern "C"
