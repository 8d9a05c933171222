// What the toolkit's modules share; none of it is seen by callers.
#ifndef SCREENKIT_INTERNAL_H
#define SCREENKIT_INTERNAL_H

#include <string>
#include <vector>

#include "screenkit.h"

namespace sk {

enum {
    MIN_ROWS = 3, MAX_ROWS = 60, MIN_COLUMNS = 10, MAX_COLUMNS = 200,
    MAX_FIELD = 99, MAX_NAME = 31, MAX_LINE = 1024, MAX_EXIT = 255
};

enum field_kind { MENU_ITEM, TEXT_FIELD };

struct field {
    int number;
    field_kind kind;
    sk_field_funcs funcs;  // a copy: the plug-in's record may go away first
    int row, column, width;
    std::string text, prompt;
    int exit_value;        // -1: none
    bool selectable;
    int line;
};

struct label {
    int row, column;
    std::string text;
    int line;
};

struct dialog_def {
    std::string name, title;
    int line, title_line;
    int rows, columns;
    sk_routine window_class, border;
    std::vector<label> labels;
    std::vector<field> fields;  // ascending by number
};

struct cell {
    unsigned char ch, attr;
};

// A quoted text of a screen file as the toolkit holds it, escapes decoded.
struct file_text {
    int line;
    std::string text;
};

// Parses a screen file; false with the first "file:line: what" in error, and
// every one of them in *all. *texts gets every quoted text after the first
// line, whether or not the file parses (reader.cpp).
bool read_screen_file(const char *name, const sk_symbol *symbols, sk_file *out, std::string &error,
                      std::vector<std::string> *all = nullptr, std::vector<file_text> *texts = nullptr);
// Parses DATA, a screen file's bytes, without a symbol list, for where its
// texts stand: every symbol name is taken on trust, and a field is read as
// a menu item, as a plug-in's fields are, unless it fits only as a text
// field (the converter, which has no list).
bool read_screen_bytes(const std::string &name, const std::string &data, sk_file *out);
// A text as the toolkit draws it: WHAT it is ("label", "field 3's prompt"),
// on LINE, of which ROOM characters show before EDGE ("the frame").
struct placed_text {
    int line;
    std::string what, text, edge;
    size_t room;
};
std::vector<placed_text> placed_texts(const dialog_def &d);  // in the order of the file
// "the last N characters ("...") do not show", of TEXT cut after SHOWN;
// QUOTE shows a piece of it.
std::string cut_by(const std::string &text, size_t shown, std::string (*quote)(const std::string &));
// Reads a whole regular file of at most 1 MiB; false with "name: why".
// Windows: NAME is the host's 8-bit text (HOST_TEXT), or UTF-8 where it
// is valid UTF-8, as the converter's names are.
bool read_regular_file(const std::string &name, std::string &data, std::string &error, bool host_text = true);
// A screen file's bytes converted from UTF-8 to code page 437 (convert.cpp).
struct conversion {
    std::string out;                    // the converted file
    std::string notes;                  // "FILE:LINE: note: ..." of each stand-in
    std::string warnings;               // "FILE:LINE: warning: ..." of each text cut once converted
    std::vector<std::string> problems;  // what stops it, each with its line
    size_t converted = 0, stand_ins = 0;  // characters outside ASCII; those of them with a stand-in
    bool mark = false;                  // a byte-order mark left out
    std::string from;                   // the encoding read where it was not UTF-8: "UTF-16LE", "windows-1252"
};
// Converts DATA, the bytes of the file SOURCE (named in the messages), from
// UTF-8, from UTF-16 where it opens with its byte-order mark, or from the
// 8-bit ENCODING where one is named; false when a problem stops it, and
// then C.out is not to be used.
bool convert_bytes(const std::string &source, const std::string &data, conversion &c,
                   const std::string &encoding = std::string());
// 'L' or 'B' where DATA is UTF-16 (little- or big-endian) by its
// byte-order mark, or by its ASCII standing between NUL bytes; else 0.
// *MARKED says which.
char utf16_order(const std::string &data, bool *marked);
// The 8-bit encodings the converter reads, as --from names them.
extern const char eight_bit_names[];
// The code points of ENCODING's bytes, 0 for a byte it has no character
// for (or a control character); false for a name it does not know.
bool eight_bit_codes(const std::string &encoding, unsigned (&codes)[256]);
extern const char utf8_mark[4];  // the byte-order mark some editors put first in a UTF-8 file
void forget_files();  // the handed list and the refusal, as screenkit_reset() does

// The symbol list (symbols.cpp). SECTION is the number of the "$n" entry
// that opens it: 0 field behaviours, 5 borders, 10 window classes; -1 is
// outside any section, -2 an unnumbered one.
// Finds NAME among the list's entries; *section gets the one it stands in.
const sk_symbol *lookup(const sk_symbol *list, const std::string &name, int *section);
std::vector<std::string> names_in(const sk_symbol *list, int section);  // in the list's order
std::string section_name(int section);  // what an entry of SECTION is, for messages
// "; did you mean X? ..." and the names SECTION allows, for a name not in
// the list; "" when the section has none.
std::string suggestion(const sk_symbol *symbols, const std::string &word, int section);
// The one of NAMES near enough to WORD to be what was meant, else "" (the
// one rule for every "did you mean"; symbols.cpp).
std::string nearest(const std::vector<std::string> &names, const std::string &word);
// For a dialog ASKED that FILE lacks, where one of DIALOGS has a name near
// it: "FILE:LINE: dialog "Popup" is not ...; did you mean popup?"; else "".
std::string near_dialog(const std::string &file, const std::vector<dialog_def> &dialogs, const std::string &asked);

inline std::string decimal(int n) { return std::to_string(n); }
// A routine of this toolkit's as it stands in a list or record.
inline sk_routine own(int (*routine)(sk_dialog *, int)) { return reinterpret_cast<sk_routine>(routine); }
inline sk_routine own(int (*routine)(sk_dialog *, int, int)) { return reinterpret_cast<sk_routine>(routine); }

void trace(const char *format, ...) __attribute__((format(printf, 1, 2)));
bool tracing();
void set_error(const std::string &reason);
void note(const std::string &line);  // one line of the journal of screen files
std::string escaped(const std::string &text);  // C escapes, for traces and messages
// A Unicode character named for a message: "\u2019 (U+2019)" as the
// character itself where a terminal shows it harmlessly, else "U+0085".
std::string character_name(unsigned code);
// Whether a terminal would not show CODE as a character of its own
// (controls, format and bidi characters, ...; checker.cpp).
bool unseen(unsigned code);
// TEXT as a message may show it: every unseen character and every byte
// that is not UTF-8 in C escapes (\xHH), line ends kept.
std::string message_text(const std::string &text);
// REPORT as it fits in SIZE bytes with its NUL: whole lines, and where not
// all of them fit, a last line that says where it stops (checker.cpp), its
// text as message_text gives it.
std::string fitted_report(const std::string &file, const std::string &report, size_t size);

int find_field(const sk_dialog *dialog, int number);  // index, or -1
void draw_field(sk_dialog *dialog, int index);       // through its record
int field_at(const sk_dialog *dialog, int row, int column);  // index, or -1
std::string capture(const sk_dialog *dialog);
unsigned glyph(unsigned char ch);  // the Unicode character a grid byte shows as
char ascii_glyph(unsigned char ch);  // its stand-in where only ASCII can be shown
std::string ascii_standin(unsigned char ch);  // the same, two letters where one would mislead (ß: "ss")
void utf8(std::string &out, unsigned code);  // appends CODE (up to U+10FFFF) as UTF-8
// The length of the well-formed UTF-8 sequence at TEXT[I] (no overlong
// form, no surrogate, nothing past U+10FFFF), or 0 where none begins.
size_t utf8_sequence(const std::string &text, size_t i);
unsigned utf8_code(const std::string &text, size_t i, size_t length);  // what that sequence stands for
std::string at_line(const std::string &file, int line);  // "FILE:LINE: ", as a message begins
// What a front end shows in place of a dialog that does not fit in ROWS x
// COLUMNS, wrapped between words to COLUMNS, at most ROWS lines, the way out
// (Escape) always among them. CAN_GROW: whether enlarging the window helps.
std::vector<std::string> too_small(const sk_dialog *dialog, int rows, int columns, bool can_grow = true);

// The front end: ncurses on Linux (terminal.cpp), the console on Windows
// (console.cpp).
std::string term_unusable(int fd);  // Linux: why TERM cannot draw a dialog on FD, or ""
// Windows: a console key record's PC key code; -1 none, -2 Ctrl-C.
int console_key(unsigned virtual_key, unsigned character, unsigned control_state);
// Linux: the key that CODES (what curses' getch gave, oldest first) begin
// with, *USED set to how many codes it takes: NO_KEY for a code or an escape
// sequence that does nothing (taken whole), TERMINAL_INTERRUPT for Ctrl-C,
// TERMINAL_STOP for Ctrl-Z. *USED is 0 while CODES are only the beginning of
// a sequence; WHOLE says no more will come, so that they are taken as they are.
enum { NO_KEY = -1, TERMINAL_INTERRUPT = -2, TERMINAL_STOP = -3, MAX_SEQUENCE = 32 };
int terminal_key(const int *codes, size_t count, bool whole, size_t *used);
int term_enable(std::string &reason);
bool term_enabled();
bool term_begin(const sk_dialog *dialog, std::string &reason);
void term_show(const sk_dialog *dialog);
bool term_read(const sk_dialog *dialog, int *input);  // false: no more input
bool term_interrupted();  // whether the operator cancelled during the run (Ctrl-C, a signal, a control event)
void term_end();
void term_forget();

int pc_key(int ch);  // a printable ASCII character's US-layout key code, or -1 (keys.cpp)

}  // namespace sk

struct sk_file {
    std::string name;
    std::vector<sk::dialog_def> dialogs;
};

struct sk_dialog {
    sk::dialog_def def;
    int cursor;  // index into def.fields, -1: none
    unsigned char normal, field_attr, border_attr, current_attr;
    int options;
    sk_routine pointer;
    sk_key_handler handler;
    std::vector<sk::cell> grid;  // rows x columns
    bool running, closed;
};

namespace sk {
// The grid cell at a place the caller has checked.
inline cell &cell_at(sk_dialog *d, int row, int column) {
    return d->grid[static_cast<size_t>(row) * static_cast<size_t>(d->def.columns) + static_cast<size_t>(column)];
}
inline const cell &cell_at(const sk_dialog *d, int row, int column) {
    return d->grid[static_cast<size_t>(row) * static_cast<size_t>(d->def.columns) + static_cast<size_t>(column)];
}
}  // namespace sk

#endif
