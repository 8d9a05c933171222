// The checker: whether a screen file is fit for a plug-in, every problem
// said as a compiler says it, then warnings and notes.
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "internal.h"

namespace {

void append_line(std::string &report, const std::string &reason) { report += reason + "\n"; }

using sk::at_line;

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

// A problem, warning or note and the line it is about, so that what is
// said of a dialog comes in the order of the file.
struct finding {
    int line;
    std::string text;
};

std::string quoted(const std::string &text) { return "\"" + sk::escaped(text) + "\""; }

// A text the toolkit draws as WHAT, cut to ROOM characters where it holds
// more, and with a control character drawn as "?".
void check_text(const std::string &file, const sk::placed_text &t, bool measured, std::vector<finding> &out) {
    if (measured && t.text.size() > t.room)
        out.push_back({t.line, at_line(file, t.line) + "warning: " + t.what + " " + quoted(t.text) + " is cut at " +
                                   t.edge + ": " + sk::cut_by(t.text, t.room, quoted)});
    for (unsigned char c : t.text) {
        if (c >= 0x20 && c != 0x7F) continue;
        std::string which = c == '\t' ? "a tab" : "the control character " + sk::escaped(std::string(1, static_cast<char>(c)));
        out.push_back({t.line, joined({at_line(file, t.line), "warning: ", which, " in ", t.what, " ", quoted(t.text),
                                       " is drawn as \"?\"", c == '\t' ? "; use spaces" : ""})});
        break;
    }
}

// What the operator sees of DIALOG that the author may not mean: texts cut
// at the frame or at a field's width, control characters drawn as "?".
// Texts written as UTF-8 are not MEASURED: their bytes are not what the
// operator would see, and conversion may change their length.
void check_texts(const std::string &file, const sk::dialog_def &d, bool measured, std::vector<finding> &out) {
    for (const sk::placed_text &t : sk::placed_texts(d)) check_text(file, t, measured, out);
}

// What the plug-in asks of DIALOG: every field of FIELDS (0 first, the
// accepting one; the others its options) there, field 0 a menu item; then
// what works against the plug-in or the operator without breaking the file,
// as warnings, and what an author may not mean of a field the plug-in never
// uses, as notes. False when a field is missing.
bool check_dialog(const std::string &file, const sk::dialog_def &d, const sk_symbol *symbols, const int *fields,
                  int field_count, bool measured, std::string &out) {
    bool fit = true;
    std::string uses;
    for (int i = 0; fields && i < field_count; i++) uses += (i == 0 ? "" : i + 1 == field_count ? " and " : ", ") + sk::decimal(fields[i]);
    for (int i = 0; fields && i < field_count; i++) {
        bool found = false;
        for (const sk::field &each : d.fields) found = found || each.number == fields[i];
        if (!found) {
            append_line(out, at_line(file, d.line) + "dialog " + quoted(d.name) + " has no field " + sk::decimal(fields[i]));
            fit = false;
        }
    }
    const sk::field &accept = d.fields[0];  // the parser makes sure it is field 0
    if (accept.kind != sk::MENU_ITEM) {
        append_line(out, at_line(file, accept.line) + "field 0 is a text field; the accepting field must be a menu item");
        fit = false;
    }
    std::vector<finding> said;
    for (const sk::field &f : d.fields) {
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
            said.push_back({f.line, joined({where, "warning: field ", n, text_option, menu_behaviour(symbols), ")"})});
        if (option && f.exit_value >= 0)
            said.push_back({f.line, joined({where, "warning: field ", n, " has exit ", exit, exit_option, exit,
                                            ", as a cancel; leave the exit out"})});
        // A field of the file's own with an exit value is a Cancel (any
        // value but 1 is one to the plug-in), one the cursor passes over is
        // decoration: both are meant. What is left does nothing useful.
        if (!fields || used || !f.selectable) continue;
        if (f.kind == sk::TEXT_FIELD)
            said.push_back({f.line, joined({where, "note: field ", n, " is a text field of the screen file's own",
                                            " (the plug-in uses fields ", uses,
                                            " only): what the operator types there is thrown away"})});
        else if (f.exit_value < 0)
            said.push_back({f.line, joined({where, "note: field ", n, " is the screen file's own",
                                            " (the plug-in uses fields ", uses, " only) and has no exit value: ",
                                            "Enter or a click on it does nothing; ",
                                            "give it an exit value to make it a Cancel, or noselect"})});
    }
    check_texts(file, d, measured, said);
    std::stable_sort(said.begin(), said.end(), [](const finding &a, const finding &b) { return a.line < b.line; });
    for (const finding &each : said) append_line(out, each.text);
    return fit;
}

// Screen files are code page 437. Texts that read as UTF-8 were most likely
// written as UTF-8, and the operator would see line-drawing pairs ("\xC3\xBC",
// u with two dots, shows as two box corners). Only the texts count: a
// comment's bytes are never shown.
// How many characters of the texts read as UTF-8; *FIRST the text of the
// first, *CODE what it stands for.
int utf8_characters(const std::vector<sk::file_text> &texts, const sk::file_text **first, unsigned *code) {
    int count = 0;
    for (const sk::file_text &t : texts) {
        for (size_t i = 0; i < t.text.size(); i++) {
            size_t length = sk::utf8_sequence(t.text, i);
            if (!length) continue;
            if (!count++) *first = &t, *code = sk::utf8_code(t.text, i, length);
            i += length - 1;
        }
    }
    return count;
}

void check_encoding(const std::string &file, const std::vector<sk::file_text> &texts, std::string &out) {
    const sk::file_text *first = nullptr;
    unsigned first_code = 0;
    int count = utf8_characters(texts, &first, &first_code);
    if (!count) return;
    std::string shown_as;
    for (unsigned char c : first->text) sk::utf8(shown_as, sk::glyph(c));
    append_line(out, at_line(file, first->line) + "warning: " + sk::decimal(count) +
                         (count > 1 ? " characters in the texts look like UTF-8, the first, "
                                    : " character in the texts looks like UTF-8, ") +
                         sk::character_name(first_code) + ", in " + quoted(first->text) +
                         ", which the operator would see as \"" + shown_as +
                         "\"; screen files are code page 437: convert the file with xferhost --convert " + file +
                         " NEW-FILE, then check that: whether the texts fit is judged after conversion");
}

// Bytes that code page 437 draws as Greek letters or box drawing, standing
// between Latin letters ("l\xEDnea" shows as "lφnea"), are most likely
// another code page's letters: Windows-1252's, which Notepad saves as
// "ANSI", or a DOS file's code page 850. 0xE1 is left out: it is also ß,
// which German writes between letters.
bool looks_like_another_code_page(const std::string &text, size_t i) {
    auto latin = [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; };
    unsigned char b = static_cast<unsigned char>(text[i]);
    return b >= 0xB0 && b <= 0xEF && b != 0xE1 && i > 0 && i + 1 < text.size() && latin(text[i - 1]) &&
           latin(text[i + 1]);
}

void check_code_page(const std::string &file, const std::vector<sk::file_text> &texts, std::string &out) {
    const sk::file_text *first = nullptr;
    int count = 0;
    for (const sk::file_text &t : texts)
        for (size_t i = 0; i < t.text.size(); i++)
            if (looks_like_another_code_page(t.text, i) && !count++) first = &t;
    if (!count) return;
    unsigned windows[256];
    std::string shown_as, read_as;
    sk::eight_bit_codes("windows-1252", windows);
    for (unsigned char c : first->text) {
        sk::utf8(shown_as, sk::glyph(c));
        sk::utf8(read_as, c >= 0x80 && windows[c] ? windows[c] : sk::glyph(c));  // a control is "?" to both
    }
    append_line(out, at_line(file, first->line) + "warning: " + sk::decimal(count) +
                         (count > 1 ? " bytes between letters in the texts look like another code page's letters, "
                                      "the first in "
                                    : " byte between letters in the texts looks like another code page's letter, in ") +
                         quoted(first->text) + ", which the operator would see as \"" + shown_as +
                         "\" and which Windows-1252 reads as \"" + read_as +
                         "\"; if the file was saved as Windows-1252 (Notepad's \"ANSI\"), convert it with "
                         "xferhost --convert " + file + " NEW-FILE --from windows-1252, then check that");
}

// The report as it fits in SIZE bytes: whole lines, and where it does not
// all fit, a last line that says where it stops.
}  // namespace

std::string sk::at_line(const std::string &file, int line) { return file + ":" + sk::decimal(line) + ": "; }

std::string sk::cut_by(const std::string &text, size_t shown, std::string (*quote)(const std::string &)) {
    size_t cut = text.size() - shown;
    return cut == 1 ? "the last character (" + quote(text.substr(shown)) + ") does not show"
                    : "the last " + sk::decimal(static_cast<int>(cut)) + " characters (" + quote(text.substr(shown)) +
                          ") do not show";
}

std::vector<sk::placed_text> sk::placed_texts(const sk::dialog_def &d) {
    std::vector<placed_text> out;
    auto room = [](long columns) { return columns < 0 ? size_t(0) : static_cast<size_t>(columns); };
    if (!d.title.empty()) out.push_back({d.title_line, "the title", d.title, "the frame", room(d.columns - 6L)});
    for (const sk::label &l : d.labels)
        out.push_back({l.line, "label", l.text, "the frame", room(static_cast<long>(d.columns) - 1 - l.column)});
    for (const sk::field &f : d.fields) {
        const std::string n = "field " + sk::decimal(f.number) + "'s";
        out.push_back({f.line, n + " text", f.text, "its width " + sk::decimal(f.width), room(f.width)});
        if (f.kind == sk::MENU_ITEM && !f.prompt.empty())  // "[TEXT] PROMPT"
            out.push_back({f.line, n + " prompt", f.prompt, "the frame",
                           room(static_cast<long>(d.columns) - f.column - f.width - 4)});
        else if (!f.prompt.empty())  // the reader makes a text field's prompt fit
            out.push_back({f.line, n + " prompt", f.prompt, "the frame", f.prompt.size()});
    }
    std::stable_sort(out.begin(), out.end(), [](const placed_text &a, const placed_text &b) { return a.line < b.line; });
    return out;
}

std::string sk::fitted_report(const std::string &file, const std::string &said, size_t size) {
    std::string report = sk::message_text(said);
    if (report.size() < size) return report;
    size_t lines = static_cast<size_t>(std::count(report.begin(), report.end(), '\n'));
    auto stop = [&](size_t kept) {
        return sk::message_text(file) + ": the report stops here, after " + sk::decimal(static_cast<int>(kept)) + " of its " +
               sk::decimal(static_cast<int>(lines)) + " lines: the rest does not fit in " +
               sk::decimal(static_cast<int>(size)) + " bytes\n";
    };
    size_t end = 0, kept = 0;
    for (size_t next; (next = report.find('\n', end)) != std::string::npos; kept++) {
        if (next + 1 + stop(kept + 1).size() >= size) break;
        end = next + 1;
    }
    std::string s = report.substr(0, end) + stop(kept);
    return s.size() < size ? s : std::string();
}

// A character that a terminal does not show as itself, or that changes
// what it shows after it: the C0 and C1 controls, the format characters
// (soft hyphen, zero-width ones, the Arabic and Syriac marks, the bidi
// marks, embeddings, overrides and isolates, the byte-order mark, the
// tags), the line and paragraph separators, surrogates, noncharacters and
// codes past Unicode. One rule for every message: character_name names
// such a character by its number only, and message_text escapes it.
bool sk::unseen(unsigned code) {
    static const struct {
        unsigned first, last;
    } ranges[] = {
        {0x0000, 0x001F}, {0x007F, 0x009F}, {0x00AD, 0x00AD}, {0x0600, 0x0605}, {0x061C, 0x061C}, {0x06DD, 0x06DD},
        {0x070F, 0x070F}, {0x0890, 0x0891}, {0x08E2, 0x08E2}, {0x180E, 0x180E}, {0x200B, 0x200F},
        {0x2028, 0x202E}, {0x2060, 0x206F}, {0xD800, 0xDFFF}, {0xFDD0, 0xFDEF}, {0xFEFF, 0xFEFF},
        {0xFFF0, 0xFFFF}, {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},
        {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
    };
    if (code > 0x10FFFF || (code & 0xFFFE) == 0xFFFE) return true;
    for (const auto &r : ranges)
        if (code >= r.first && code <= r.last) return true;
    return false;
}

std::string sk::character_name(unsigned code) {
    char number[16];
    snprintf(number, sizeof number, "U+%04X", code);
    if (sk::unseen(code)) return number;
    std::string s;
    sk::utf8(s, code);
    return s + " (" + number + ")";
}

std::string sk::message_text(const std::string &text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t length = c < 0x80 ? 1 : sk::utf8_sequence(text, i);
        unsigned code = c < 0x80 ? c : length ? sk::utf8_code(text, i, length) : 0;
        if (length && (text[i] == '\n' || !sk::unseen(code))) {
            out.append(text, i, length);
            i += length;
            continue;
        }
        out += sk::escaped(text.substr(i, length ? length : 1));
        i += length ? length : 1;
    }
    return out;
}

extern "C" {

int screenkit_check(const char *file, const sk_symbol *symbols, const char *dialog, const int *fields,
                    int field_count, char *report, int size) {
    std::string out, error;
    std::vector<std::string> errors;
    std::vector<sk::file_text> texts;
    bool fit = true;
    sk_file f;
    std::string data;
    bool marked = false;
    // UTF-16 (Notepad's "Unicode", PowerShell 5's >) is no screen file to
    // the reader, which would say only that: say what it is.
    char order = file && sk::read_regular_file(file, data, error) ? sk::utf16_order(data, &marked) : '\0';
    if (order) {
        f.name = file;
        append_line(out, f.name + ": the file is UTF-16" + (order == 'B' ? " big-endian" : "") +
                             (marked ? "" : " without a byte-order mark") +
                             ", and screen files are code page 437: " +
                             (marked ? "convert it with xferhost --convert " + f.name + " NEW-FILE, then check that"
                                     : "save it as UTF-8, or as UTF-16 with its mark, then convert it with "
                                       "xferhost --convert"));
        fit = false;
    } else if (!sk::read_screen_file(file, symbols, &f, error, &errors, &texts)) {
        for (const std::string &e : errors) append_line(out, e);
        fit = false;
    } else {
        const sk::dialog_def *d = nullptr;
        std::string names;
        for (const sk::dialog_def &each : f.dialogs) {
            if (dialog && each.name == dialog) d = &each;
            names += (names.empty() ? "" : ", ") + sk::escaped(each.name);
        }
        if (!d) {
            std::string meant = sk::near_dialog(f.name, f.dialogs, dialog ? dialog : "");
            append_line(out, !meant.empty() ? meant
                                           : f.name + ": no dialog " + quoted(dialog ? dialog : "") + " (the file has " +
                                                 (names.empty() ? std::string("none") : "only " + names) + ")");
            fit = false;
        } else {
            const sk::file_text *first = nullptr;
            unsigned code = 0;
            fit = check_dialog(f.name, *d, symbols, fields, field_count, utf8_characters(texts, &first, &code) == 0,
                               out);
        }
    }
    check_encoding(f.name, texts, out);
    check_code_page(f.name, texts, out);
    if (report && size > 0) {
        std::string whole = sk::fitted_report(f.name, out, static_cast<size_t>(size));
        memcpy(report, whole.c_str(), whole.size() + 1);
    }
    sk::set_error(out.substr(0, out.find('\n')));
    return fit ? 0 : 1;
}

}  // extern "C"
