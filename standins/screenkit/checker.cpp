// The checker: whether a screen file is fit for a plug-in, every problem
// said as a compiler says it, then warnings and notes.
#include <string.h>

#include <algorithm>

#include "internal.h"

namespace {

void append_line(std::string &report, const std::string &reason) { report += reason + "\n"; }

std::string at_line(const std::string &file, int line) { return file + ":" + sk::decimal(line) + ": "; }

std::string joined(std::initializer_list<std::string> parts) {
    std::string s;
    for (const std::string &part : parts) s += part;
    return s;
}

// The name of a menu-item behaviour in the list, to suggest.
std::string menu_behaviour(const sk_symbol *symbols) {
    for (const std::string &name : sk::names_in(symbols, 0)) {
        int section;
        const sk_symbol *s = sk::lookup(symbols, name, &section);
        const sk_field_funcs *r = s ? static_cast<const sk_field_funcs *>(s->data) : nullptr;
        if (r && r->key == sk::own(gmenu_key_routine)) return name;
    }
    return "a menu item's";
}

// What the plug-in asks of DIALOG: every field of FIELDS (0 first, the
// accepting one; the others its options) there, field 0 a menu item; then
// what works against the plug-in without breaking the file, as warnings,
// and fields it never uses, as notes. False when a field is missing.
bool check_dialog(const std::string &file, const sk::dialog_def &d, const sk_symbol *symbols, const int *fields,
                  int field_count, std::string &out) {
    bool fit = true;
    std::string uses;
    for (int i = 0; fields && i < field_count; i++) uses += (i == 0 ? "" : i + 1 == field_count ? " and " : ", ") + sk::decimal(fields[i]);
    for (int i = 0; fields && i < field_count; i++) {
        bool found = false;
        for (const sk::field &each : d.fields) found = found || each.number == fields[i];
        if (!found) {
            append_line(out, at_line(file, d.line) + "dialog \"" + d.name + "\" has no field " + sk::decimal(fields[i]));
            fit = false;
        }
    }
    const sk::field &accept = d.fields[0];  // the parser makes sure it is field 0
    if (accept.kind != sk::MENU_ITEM) {
        append_line(out, at_line(file, accept.line) + "field 0 is a text field; the accepting field must be a menu item");
        fit = false;
    }
    std::vector<const sk::field *> by_line;  // said in the order of the file
    for (const sk::field &f : d.fields) by_line.push_back(&f);
    std::stable_sort(by_line.begin(), by_line.end(), [](const sk::field *a, const sk::field *b) { return a->line < b->line; });
    for (const sk::field *each : by_line) {
        const sk::field &f = *each;
        bool option = false, used = f.number == 0;
        for (int i = 0; fields && i < field_count; i++) {
            option = option || (fields[i] == f.number && f.number != 0);
            used = used || fields[i] == f.number;
        }
        const std::string where = at_line(file, f.line), n = sk::decimal(f.number), exit = sk::decimal(f.exit_value);
        static const char text_option[] =
            " is a text field, but the plug-in marks it as an option: the toolkit edits it with the keys the "
            "plug-in leaves alone, so the operator can type over the mark; make it a menu item (";
        static const char exit_option[] =
            ", but the plug-in uses it as an option: a click on it, which the plug-in leaves to the toolkit, ends "
            "the dialog with ";
        if (option && f.kind == sk::TEXT_FIELD)
            append_line(out, joined({where, "warning: field ", n, text_option, menu_behaviour(symbols), ")"}));
        if (option && f.exit_value >= 0)
            append_line(out, joined({where, "warning: field ", n, " has exit ", exit, exit_option, exit,
                                     ", as a cancel; leave the exit out"}));
        if (fields && !used)
            append_line(out, joined({where, "note: field ", n, " is the screen file's own: the plug-in uses fields ",
                                     uses, " only, and leaves every key on field ", n, " to the toolkit",
                                     f.exit_value >= 0 ? " (Enter or a click ends the dialog with " + exit + ")" : ""}));
    }
    return fit;
}

// Screen files are code page 437. Bytes that read as UTF-8 were most likely
// written as UTF-8, and would show as line-drawing pairs ("\xC3\xBC", u with
// two dots, shows as two box corners).
void check_encoding(const std::string &file, const std::string &bytes, std::string &out) {
    int line = 1, first_at = 0, count = 0;
    std::string first;
    for (size_t i = 0; i < bytes.size(); i++) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '\n') line++;
        size_t tail = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : 0;
        if (!tail || i + tail >= bytes.size()) continue;
        bool continued = true;
        for (size_t k = 1; k <= tail; k++) continued = continued && (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
        if (!continued) continue;
        if (!count++) {
            first_at = line;
            first = bytes.substr(i, tail + 1);
        }
        i += tail;
    }
    if (!count) return;
    std::string shown_as;
    for (unsigned char c : first) sk::utf8(shown_as, sk::glyph(c));
    append_line(out, at_line(file, first_at) + "warning: " + sk::decimal(count) + " byte sequence" + (count > 1 ? "s" : "") +
                         " that look like UTF-8, the first here (\"" + first + "\" would show as \"" + shown_as +
                         "\"); screen files are code page 437: convert the file with iconv -f UTF-8 -t CP437 " + file +
                         " > NEW-FILE");
}

}  // namespace

extern "C" {

int screenkit_check(const char *file, const sk_symbol *symbols, const char *dialog, const int *fields,
                    int field_count, char *report, int size) {
    std::string out, error, bytes;
    std::vector<std::string> errors;
    bool fit = true;
    sk_file f;
    if (!sk::read_screen_file(file, symbols, &f, error, &errors, &bytes)) {
        for (const std::string &e : errors) append_line(out, e);
        fit = false;
    } else {
        const sk::dialog_def *d = nullptr;
        std::string names;
        for (const sk::dialog_def &each : f.dialogs) {
            if (dialog && each.name == dialog) d = &each;
            names += (names.empty() ? "" : ", ") + each.name;
        }
        if (!d) {
            append_line(out, f.name + ": no dialog \"" + (dialog ? dialog : "") + "\" (the file has " +
                                 (names.empty() ? std::string("none") : "only " + names) + ")");
            fit = false;
        } else {
            fit = check_dialog(f.name, *d, symbols, fields, field_count, out);
        }
    }
    if (!bytes.empty()) check_encoding(f.name, bytes, out);
    if (report && size > 0) {
        size_t n = std::min(out.size(), static_cast<size_t>(size - 1));
        memcpy(report, out.data(), n);
        report[n] = '\0';
    }
    sk::set_error(out.substr(0, out.find('\n')));
    return fit ? 0 : 1;
}

}  // extern "C"
