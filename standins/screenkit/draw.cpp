// The dialog's character grid: the drawing routines, paint, and the capture
// of the grid as UTF-8 text.
#include <stdio.h>
#include <string.h>

#include "internal.h"

namespace {

// Draws a dialog into a grid of cells, each holding a code page 437 byte and an attribute, and
// turns that grid into UTF-8 text. paint rebuilds the whole grid in layers, background, frame,
// labels and then fields, so the order decides what stays on top. A change to one field goes
// through sk::draw_field, which calls the field's own draw routine. The routines change only the
// grid; paint also shows it on the terminal when one is enabled.
typedef int (*draw_routine)(sk_dialog *, int);

// Code page 437, bytes 0x80..0xFF.
const unsigned short cp437_high[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// What bytes 0x80..0xFF show as where the terminal cannot show their
// characters: the letter without its accent, a line as - | +, a block as #,
// and the mark as *, so a marked field never looks unmarked.
const char ascii_high[129] =
    "CueaaaaceeeiiiAA"   // 0x80 Ç ü é â ä à å ç ê ë è ï î ì Ä Å
    "EaAooouuyOUcLYPf"   // 0x90 É æ Æ ô ö ò û ù ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    "aiounNao?--\?\?!<>" // 0xA0 á í ó ú ñ Ñ ª º ¿ ⌐ ¬ ½ ¼ ¡ « »
    "###|++++++|+++++"   // 0xB0 ░ ▒ ▓ │ ┤ ╡ ╢ ╖ ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐
    "++++-++++++++-++"   // 0xC0 └ ┴ ┬ ├ ─ ┼ ╞ ╟ ╚ ╔ ╩ ╦ ╠ ═ ╬ ╧
    "+++++++++++#####"   // 0xD0 ╨ ╤ ╥ ╙ ╘ ╒ ╓ ╫ ╪ ┘ ┌ █ ▄ ▌ ▐ ▀
    "asGpSsutFTOd8fen"   // 0xE0 α ß Γ π Σ σ µ τ Φ Θ Ω δ ∞ φ ε ∩
    "=+><()/~o..*n2# ";  // 0xF0 ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈ ° ∙ · √ ⁿ ² ■ nbsp

// Cells outside the grid are ignored, so callers need not clip what they draw.
void put(sk_dialog *d, int row, int column, unsigned char ch, unsigned char attr) {
    if (row < 0 || row >= d->def.rows || column < 0 || column >= d->def.columns) return;
    sk::cell_at(d, row, column) = sk::cell{ch, attr};
}

// Writes inside the border only, so nothing a field or label holds can
// overwrite the frame; returns the column after the text.
int put_inside(sk_dialog *d, int row, int column, const std::string &text, size_t length, unsigned char attr,
               char pad = ' ') {
    // The column advances for clipped cells too, so the pieces that follow keep their places. In a
    // grid 10 columns wide, 4 characters from column 7 fill columns 7 and 8 and the result is 11.
    for (size_t i = 0; i < length; i++, column++) {
        if (row < 1 || row > d->def.rows - 2 || column < 1 || column > d->def.columns - 2) continue;
        // Length, not the text, sets how many cells are covered: shorter text is padded, which
        // wipes what stood there before, and longer text is cut.
        put(d, row, column, i < text.size() ? static_cast<unsigned char>(text[i]) : pad, attr);
    }
    return column;
}

const sk::field *field_of(sk_dialog *d, int number) {
    int i = sk::find_field(d, number);
    return i >= 0 ? &d->def.fields[i] : nullptr;
}

// Compares addresses, so f must point into this dialog's own def.fields; a copy of a field would
// not count as current.
bool is_current(const sk_dialog *d, const sk::field *f) {
    return d->cursor >= 0 && &d->def.fields[d->cursor] == f;
}

void mark(sk_dialog *d, const sk::field *f) {
    // Writing a space when the field is not current is what removes the old mark after the cursor
    // moves.
    put_inside(d, f->row, f->column - 1, is_current(d, f) ? ">" : " ", 1, d->normal);
}

unsigned char box_attr(const sk_dialog *d, const sk::field *f) {
    return is_current(d, f) ? d->current_attr : d->field_attr;
}

}  // namespace

// Appends one to four bytes, the first telling the length and each later one carrying six bits.
// 0x2502 becomes E2 94 82. The code is not checked, so surrogates and values above 0x10FFFF must
// be kept out by the caller.
void sk::utf8(std::string &out, unsigned code) {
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

// Gives the length of a well-formed sequence of two to four bytes at i, or 0 for anything else,
// plain ASCII included.
size_t sk::utf8_sequence(const std::string &text, size_t i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // C0 and C1 could only start overlong forms and F5 upward would pass 0x10FFFF, so none of them
    // is accepted as a first byte.
    size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    // A sequence cut off by the end of the text stops here, which keeps the reads below within it.
    if (!length || i + length > text.size()) return 0;
    unsigned char second = static_cast<unsigned char>(text[i + 1]);
    // Some first bytes narrow the range of the second: after E0 and F0 the lower values would be
    // overlong, after ED the upper ones would be surrogates, and after F4 they would pass
    // 0x10FFFF.
    unsigned low = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80, high = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
    if (second < low || second > high) return 0;
    for (size_t k = 2; k < length; k++)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
    return length;
}

unsigned sk::utf8_code(const std::string &text, size_t i, size_t length) {
    // Expects a length found by utf8_sequence. The mask keeps the first byte's payload: 0x1F for
    // two bytes, 0x0F for three and 0x07 for four. E2 94 82 starts as 2, becomes 0x94 and ends as
    // 0x2502.
    unsigned code = static_cast<unsigned char>(text[i]) & (0x7F >> length);
    for (size_t k = 1; k < length; k++) code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    return code;
}

// Takes an index, which must be in range, but hands the routine the field's number, which the
// routine looks up again.
void sk::draw_field(sk_dialog *d, int index) {
    const sk::field &f = d->def.fields[index];
    reinterpret_cast<draw_routine>(f.funcs.draw)(d, f.number);
}

// A field's extent: its box and prompt, not the mark.
int sk::field_at(const sk_dialog *d, int row, int column) {
    // A field is drawn inside the frame only, cut where it meets it: on the
    // frame and outside it there is none.
    if (row < 1 || row > d->def.rows - 2 || column < 1 || column > d->def.columns - 2) return -1;
    for (size_t i = 0; i < d->def.fields.size(); i++) {
        const sk::field &f = d->def.fields[i];
        int prompt = static_cast<int>(f.prompt.size());
        int last = f.kind == sk::MENU_ITEM ? f.column + f.width + 1 + (prompt ? prompt + 1 : 0)
                                           : f.column + prompt + f.width;
        if (row == f.row && column >= f.column && column <= last) return static_cast<int>(i);
    }
    return -1;
}

unsigned sk::glyph(unsigned char ch) {
    if (ch >= 0x80) return cp437_high[ch - 0x80];
    // Control bytes become a question mark, so none of them gets into the output as a control
    // character.
    return ch < 0x20 || ch == 0x7F ? '?' : ch;
}

namespace {

// TEXT wrapped between words to WIDTH columns.
std::vector<std::string> wrapped(const std::string &text, size_t width) {
    std::vector<std::string> lines;
    // Width must be at least 1, or n could be 0 and the loop would not advance.
    for (size_t at = 0; at < text.size();) {
        size_t n = text.size() - at;
        if (n > width) {  // between words where there is a space to break at
            // The search starts one past the last column, so a word that exactly fills the line
            // stays whole: "ab cd" at width 2 gives "ab" and "cd". If the only space found lies at
            // or before the line's start, the word is too long and is cut at the width.
            size_t space = text.rfind(' ', at + width);
            n = space != std::string::npos && space > at ? space - at : width;
        }
        lines.push_back(text.substr(at, n));
        at += n;
        while (at < text.size() && text[at] == ' ') at++;
    }
    return lines;
}

}  // namespace

std::vector<std::string> sk::too_small(const sk_dialog *d, int rows, int columns, bool can_grow) {
    char need[160];
    snprintf(need, sizeof need, "It needs %d rows and %d columns; it has %d rows and %d columns.", d->def.rows,
             d->def.columns, rows, columns);
    const char *way_out = can_grow ? "Enlarge it to go on, or press Escape to cancel."
                                   : "It cannot be enlarged here: press Escape to cancel, then start again in a "
                                     "larger window.";
    const std::string said[] = {"The window is too small for this dialog.", need, way_out};
    // A width of zero or less counts as 1, which wrapped needs to make progress.
    size_t width = columns > 0 ? static_cast<size_t>(columns) : 1, room = rows > 0 ? static_cast<size_t>(rows) : 0;
    // The way out always shows; the rest only where each part fits whole.
    std::vector<std::string> parts[3];
    for (int i = 0; i < 3; i++) parts[i] = wrapped(said[i], width);
    // If the full advice does not fit, a shorter one takes its place before room is shared out to
    // the other parts.
    if (parts[2].size() > room) parts[2] = wrapped("Escape: cancel", width);
    size_t left = room > parts[2].size() ? room - parts[2].size() : 0;
    std::vector<std::string> lines;
    for (int i = 0; i < 2; i++) {
        // A part that does not fit is left out whole, and the next may still be used. With 4 rows
        // and a way out of 2, a heading of 1 leaves 1, so a size text of 2 is dropped.
        if (parts[i].size() > left) continue;
        lines.insert(lines.end(), parts[i].begin(), parts[i].end());
        left -= parts[i].size();
    }
    lines.insert(lines.end(), parts[2].begin(), parts[2].end());
    // Even the short advice can need more rows than there are; with no rows the result is empty.
    if (lines.size() > room) lines.resize(room);
    return lines;
}

// Gives exactly one character for each byte, so columns stay aligned.
char sk::ascii_glyph(unsigned char ch) {
    if (ch >= 0x80) return ascii_high[ch - 0x80];
    return ch < 0x20 || ch == 0x7F ? '?' : static_cast<char>(ch);
}

// Can give two characters, so unlike ascii_glyph it may make text longer.
std::string sk::ascii_standin(unsigned char ch) {
    switch (ch) {
    case 0x91: return "ae";  // æ
    case 0x92: return "AE";  // Æ
    case 0xE1: return "ss";  // ß, which the German set uses
    default: return std::string(1, ascii_glyph(ch));
    }
}

// Only the low byte counts: 0x191 is treated as 0x91.
extern "C" int screenkit_ascii_glyph(int byte) { return sk::ascii_glyph(static_cast<unsigned char>(byte)); }

std::string sk::capture(const sk_dialog *d) {
    std::string out;
    for (int r = 0; r < d->def.rows; r++) {
        if (r) out += '\n';
        // Trailing spaces are dropped whatever their attribute, so a blank row becomes an empty
        // line. Rows are separated by newlines, with none after the last.
        int end = d->def.columns;
        while (end > 0 && sk::cell_at(d, r, end - 1).ch == ' ') end--;
        for (int c = 0; c < end; c++) {
            sk::utf8(out, sk::glyph(sk::cell_at(d, r, c).ch));
        }
    }
    return out;
}

extern "C" {

int window_class_routine(sk_dialog *d, int message) {
    if (!d || message != SK_MSG_PAINT) return 0;
    // Wipes everything, the frame included, so it has to run before the other layers.
    for (sk::cell &c : d->grid) c = sk::cell{' ', d->normal};
    return 1;
}

int border_routine(sk_dialog *d, int message) {
    if (!d || message != SK_MSG_PAINT) return 0;
    int rows = d->def.rows, columns = d->def.columns;
    unsigned char a = d->border_attr;
    for (int c = 0; c < columns; c++) {
        char edge = c == 0 || c == columns - 1 ? '+' : '-';
        // Uses put, since put_inside refuses the frame's own cells.
        put(d, 0, c, edge, a);
        put(d, rows - 1, c, edge, a);
    }
    for (int r = 1; r < rows - 1; r++) {
        put(d, r, 0, '|', a);
        put(d, r, columns - 1, '|', a);
    }
    if (d->def.title.empty()) return 1;
    // At least "+- " and " -+" stay visible around the title.
    std::string title = " " + d->def.title.substr(0, static_cast<size_t>(columns - 6)) + " ";
    // Centres the title with its two spaces: "Menu" in 20 columns is 6 characters long and starts
    // at column 7. It overwrites the top edge, so it has to follow the loop that draws it.
    int start = (columns - static_cast<int>(title.size())) / 2;
    for (size_t i = 0; i < title.size(); i++)
        put(d, 0, start + static_cast<int>(i), static_cast<unsigned char>(title[i]), a);
    return 1;
}

int gmenu_draw_routine(sk_dialog *d, int field) {
    const sk::field *f = field_of(d, field);
    if (!f) return 0;
    mark(d, f);
    int c = put_inside(d, f->row, f->column, "[", 1, d->normal);
    // Each call returns the column where the next piece starts. The text is padded to the full
    // width, so the closing bracket stays put whatever the text's length.
    c = put_inside(d, f->row, c, f->text, static_cast<size_t>(f->width), box_attr(d, f));
    c = put_inside(d, f->row, c, "]", 1, d->normal);
    if (!f->prompt.empty()) put_inside(d, f->row, c, " " + f->prompt, f->prompt.size() + 1, d->normal);
    return 1;
}

int string_draw_routine(sk_dialog *d, int field) {
    const sk::field *f = field_of(d, field);
    if (!f) return 0;
    mark(d, f);
    int c = put_inside(d, f->row, f->column, f->prompt + " ", f->prompt.size() + 1, d->normal);
    // Underscores fill the unused part of the box, showing how much more can be typed.
    put_inside(d, f->row, c, f->text, static_cast<size_t>(f->width), box_attr(d, f), '_');
    return 1;
}

void paint(sk_dialog *d) {
    sk::trace("paint");
    if (!d) return;
    // The window and border routines share the draw routines' signature, with a message in place
    // of the field number.
    reinterpret_cast<draw_routine>(d->def.window_class)(d, SK_MSG_PAINT);
    reinterpret_cast<draw_routine>(d->def.border)(d, SK_MSG_PAINT);
    for (const sk::label &l : d->def.labels) put_inside(d, l.row, l.column, l.text, l.text.size(), d->normal);
    for (size_t i = 0; i < d->def.fields.size(); i++) sk::draw_field(d, static_cast<int>(i));
    std::string reason;
    // If the terminal cannot be started the grid is still complete, and the reason can be read as
    // the last error.
    if (sk::term_enabled() && sk::term_begin(d, reason)) sk::term_show(d);
    else if (!reason.empty()) sk::set_error(reason);
}

void redraw_field(sk_dialog *d, int field) {
    sk::trace("redraw_field %d", field);
    int i = sk::find_field(d, field);
    // Changes the grid only. During a terminal run the change appears when run_dialog next shows
    // the dialog.
    if (i >= 0) sk::draw_field(d, i);
}

int screenkit_capture(sk_dialog *d, char *out, int size) {
    if (!d || !out || size <= 0) return -1;
    std::string text = sk::capture(d);
    // The terminating null needs room too, so 10 bytes of text need a size of 11. If it does not
    // fit, nothing is written.
    if (text.size() >= static_cast<size_t>(size)) return -1;
    memcpy(out, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}

int screenkit_attribute(sk_dialog *d, int row, int column) {
    if (!d || row < 0 || row >= d->def.rows || column < 0 || column >= d->def.columns) return -1;
    return sk::cell_at(d, row, column).attr;
}

}  // extern "C"
