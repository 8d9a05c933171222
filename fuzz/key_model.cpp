// The dialog model of key_model.h.
#include "key_model.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "cp437.h"
#include "text.h"
#include "screenkit.h"
#include "tokens.h"

namespace fuzz {

// The second answer, "blk", belongs to field 4. Field 3 stands for the empty answer, so these
// answers are as many as the option fields.
const key_rules framing_rules = {true, {3, 4}, {"", "blk"}, 3};
// Here answers has one entry more than option_fields: answers[i + 1] goes with option_fields[i],
// so field 2 gives "cs" and field 5 "cd", and answers[0] is for no mark at all.
const key_rules rawline_rules = {false, {2, 3, 4, 5}, {"", "cs", "ce", "cb", "cd"}, 0};

namespace {

const char mark[] = "\xFB";

// Only A is folded to lower case, so B must be in lower case already: "BLK" matches "blk", but not
// the other way round.
bool same_letters(const std::string &a, const std::string &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != b[i]) return false;
    }
    return true;
}

// Turns a field's number into its place in m.fields, or -1. The cursor holds a place, while the
// rules and the descriptions speak of numbers.
int index_of(const dialog_model &m, int number) {
    for (size_t i = 0; i < m.fields.size(); i++)
        if (m.fields[i].desc.number == number) return static_cast<int>(i);
    return -1;
}

bool selectable(const dialog_model &m, int i) { return !m.fields[static_cast<size_t>(i)].desc.noselect; }

// A negative place leaves the cursor where it is, so what index_of, step_from and vertical return
// can be passed on unchecked.
void move_to(dialog_model &m, int i) {
    if (i >= 0) m.cursor = i;
}

// Unlike step_from, this does not ask whether the field is selectable.
void go_to(dialog_model &m, int number) { move_to(m, index_of(m, number)); }

// The selectable field DIRECTION places from FROM in number order, round;
// from none, the first or the last.
int step_from(const dialog_model &m, int from, int direction) {
    const int n = static_cast<int>(m.fields.size());
    // With no field to start from, the start is one place before the first one tried: n - 1 going
    // forward, so that k = 1 gives 0, and 0 going back, which gives n - 1.
    const int start = from >= 0 ? from : direction > 0 ? n - 1 : 0;
    // The last place tried is the start itself, so a sole selectable field steps to itself. With
    // no fields the loop does not run and nothing is divided by zero.
    for (int k = 1; k <= n; k++) {
        // A remainder can be negative in C++, hence the second + n: from 0 back among 5 fields, -1
        // % 5 is -1, and adding 5 gives place 4.
        const int i = ((start + direction * k) % n + n) % n;
        if (selectable(m, i)) return i;
    }
    return -1;
}

// The nearest selectable field on a row above (-1) or below (+1): fewest
// rows away, then the nearest column, then the lowest number.
int vertical(const dialog_model &m, int direction) {
    if (m.cursor < 0) return -1;
    const field_desc &from = m.fields[static_cast<size_t>(m.cursor)].desc;
    int best = -1, best_rows = 0, best_columns = 0;
    for (size_t i = 0; i < m.fields.size(); i++) {
        const field_desc &f = m.fields[i].desc;
        // Multiplying by DIRECTION makes the distance positive on the wanted side: from row 5 up
        // to row 3 it is (3 - 5) * -1 = 2. The field's own row gives 0 and is skipped with the
        // other side.
        const int rows = (f.row - from.row) * direction, columns = abs(f.column - from.column);
        if (f.noselect || rows <= 0) continue;
        // The comparisons are strict, so a tie stays with the field found first, which has the
        // lowest number because model_of sorted them.
        if (best < 0 || rows < best_rows || (rows == best_rows && columns < best_columns))
            best = static_cast<int>(i), best_rows = rows, best_columns = columns;
    }
    return best;
}

// Only the first byte counts. A field that does not exist reads as empty and so as unmarked.
bool marked(const dialog_model &m, int number) {
    const std::string t = text_of(m, number);
    return !t.empty() && static_cast<unsigned char>(t[0]) == 0xFB;
}

void set_text(dialog_model &m, int number, const std::string &text) {
    const int i = index_of(m, number);
    if (i >= 0) m.fields[static_cast<size_t>(i)].text = text;
}

void toggle(dialog_model &m, int number) { set_text(m, number, marked(m, number) ? "" : mark); }

// The operator's choice of FIELD: FRAMING_ flips FIRST, then the other one.
void choose(dialog_model &m, int field, int first) {
    const key_rules &r = *m.rules;
    // FIELD plays no part in a pair: both fields flip, so a single mark moves across even when the
    // marked field is the one chosen. Two equal fields stay equal, both marked or both clear.
    if (r.paired) {
        toggle(m, first);
        toggle(m, first == r.option_fields[0] ? r.option_fields[1] : r.option_fields[0]);
        return;
    }
    // One mark among all the options: choosing the field that already has it changes nothing.
    for (int f : r.option_fields) set_text(m, f, f == field ? mark : "");
}

int option_index(const key_rules &r, int field) {
    const auto at = std::find(r.option_fields.begin(), r.option_fields.end(), field);
    return at == r.option_fields.end() ? -1 : static_cast<int>(at - r.option_fields.begin());
}

// The plug-in's key handler: true when it keeps the key.
bool handled(dialog_model &m, int key) {
    const key_rules &r = *m.rules;
    const int field = cursor_field(m), index = option_index(r, field);
    // Enter walks through the options without marking any, then goes to field 0: under
    // rawline_rules from 4 to 5, and from 5 to 0.
    if (key == SK_KEY_ENTER && index >= 0) {
        go_to(m, static_cast<size_t>(index) + 1 < r.option_fields.size() ? r.option_fields[static_cast<size_t>(index) + 1] : 0);
        return true;
    }
    if ((key == SK_KEY_ENTER || key == SK_KEY_SELECT) && field == 0) return false;
    // The mark is set before the key is passed on, so dispatch still sees the select and may end
    // the dialog with the field's exit value.
    if (key == SK_KEY_SELECT && index >= 0) {
        choose(m, field, field);
        return false;
    }
    switch (key) {
    case SK_KEY_UP: move_to(m, vertical(m, -1)); return true;
    case SK_KEY_DOWN: move_to(m, vertical(m, +1)); return true;
    case SK_KEY_TAB: move_to(m, step_from(m, m.cursor, +1)); return true;
    case SK_KEY_SHIFT_TAB: move_to(m, step_from(m, m.cursor, -1)); return true;
    // Home and End go to fixed fields here, whereas navigated goes to the first and last
    // selectable ones.
    case SK_KEY_HOME: go_to(m, r.option_fields[0]); return true;
    case SK_KEY_END: go_to(m, 0); return true;
    default: break;
    }
    const int c = key & 0xFF;
    // An option field keeps every key whose low byte is printable, so none is typed into its text;
    // only the space changes the marks.
    if (index >= 0 && c >= 0x20 && c <= 0x7E) {
        if (c == ' ') choose(m, field, r.option_fields[0]);
        return true;
    }
    return false;
}

// The toolkit's moves that every kind of field makes.
bool navigated(dialog_model &m, int key) {
    switch (key) {
    case SK_KEY_UP: move_to(m, vertical(m, -1)); return true;
    case SK_KEY_DOWN: move_to(m, vertical(m, +1)); return true;
    case SK_KEY_TAB: move_to(m, step_from(m, m.cursor, +1)); return true;
    case SK_KEY_SHIFT_TAB: move_to(m, step_from(m, m.cursor, -1)); return true;
    case SK_KEY_HOME: move_to(m, step_from(m, -1, +1)); return true;
    case SK_KEY_END: move_to(m, step_from(m, -1, -1)); return true;
    default: return false;
    }
}

// Returns goes_on while the dialog stays open, otherwise the value it ends with. The plug-in's
// handler comes first, and a key it keeps goes no further.
int dispatch(dialog_model &m, int key) {
    key &= 0xFFFF;
    if (m.rules && handled(m, key)) return goes_on;
    // Tested before the cursor, so that a dialog with no selectable field can still be cancelled.
    if (key == SK_KEY_ESCAPE) return 0;
    if (m.cursor < 0) return goes_on;
    model_field &f = m.fields[static_cast<size_t>(m.cursor)];
    if (navigated(m, key)) return goes_on;
    // For a field that takes no text, Enter or select on number 0 ends with 1 whatever its exit
    // value; elsewhere a negative exit value means the dialog goes on.
    if (!f.desc.text_field) {
        if (key == SK_KEY_LEFT) move_to(m, step_from(m, m.cursor, -1));
        else if (key == SK_KEY_RIGHT) move_to(m, step_from(m, m.cursor, +1));
        else if (key == SK_KEY_ENTER || key == SK_KEY_SELECT)
            return f.desc.number == 0 ? 1 : f.desc.exit_value >= 0 ? f.desc.exit_value : goes_on;
        return goes_on;
    }
    if (f.desc.number == 0 && (key == SK_KEY_ENTER || key == SK_KEY_SELECT)) return 1;
    const int c = key & 0xFF;
    if (key == SK_KEY_ENTER) move_to(m, step_from(m, m.cursor, +1));
    else if (key == SK_KEY_BACKSPACE) {
        // pop_back on an empty string is undefined, hence the test.
        if (!f.text.empty()) f.text.pop_back();
    } else if (key != SK_KEY_SELECT && ((c >= 0x20 && c <= 0x7E) || c >= 0x80)) {
        // A full field drops further characters.
        if (static_cast<int>(f.text.size()) < f.desc.width) f.text += static_cast<char>(c);
    }
    return goes_on;
}

// A field's extent for a click: its box and its whole prompt.
int field_at(const dialog_model &m, int row, int column) {
    for (size_t i = 0; i < m.fields.size(); i++) {
        const field_desc &f = m.fields[i].desc;
        const int prompt = static_cast<int>(f.prompt.size());
        // Must agree with the layout in drawn. At column 10 with a prompt of 4, a text field of
        // width 8 has its prompt at 10 to 13, a blank, and its box at 15 to 22; a bracketed field
        // of width 3 has its brackets at 10 and 14, a blank, and its prompt at 16 to 19.
        const int last = f.text_field ? f.column + prompt + f.width : f.column + f.width + 1 + (prompt ? prompt + 1 : 0);
        if (row == f.row && column >= f.column && column <= last) return static_cast<int>(i);
    }
    return -1;
}

// Below 0x20 and 0x7F are drawn as '?'.
unsigned glyph(unsigned char b) { return b >= 0x80 ? cp437_high[b - 0x80] : b < 0x20 || b == 0x7F ? '?' : b; }

// Cells lie row after row, and put drops whatever falls outside the grid.
struct grid {
    int rows, columns;
    std::vector<unsigned char> cells;
    void put(int row, int column, unsigned char b) {
        if (row >= 0 && row < rows && column >= 0 && column < columns) cells[static_cast<size_t>(row * columns + column)] = b;
    }
    // Inside the frame only; LENGTH cells from TEXT, then PAD.
    int inside(int row, int column, const std::string &text, size_t length, char pad = ' ') {
        // The column advances even over cells that are not drawn, so the column returned is where
        // the next part starts, clipped or not.
        for (size_t i = 0; i < length; i++, column++)
            if (row >= 1 && row <= rows - 2 && column >= 1 && column <= columns - 2)
                put(row, column, static_cast<unsigned char>(i < text.size() ? text[i] : pad));
        return column;
    }
};

}  // namespace

// Keeps the RULES pointer, so the rules must outlive the model. Null means no plug-in handler;
// prepare, marks_of and the model's answer_of need them set.
dialog_model model_of(const dialog_desc &d, const key_rules *rules, bool pointer) {
    dialog_model m;
    m.rules = rules;
    m.pointer = pointer;
    m.desc = d;
    for (const field_desc &f : d.fields) m.fields.push_back(model_field{f, f.text});
    // step_from and vertical rely on this order, and the cursor is a place in it, so fields must
    // not be reordered later.
    std::sort(m.fields.begin(), m.fields.end(),
              [](const model_field &a, const model_field &b) { return a.desc.number < b.desc.number; });
    m.cursor = m.fields.empty() ? -1 : step_from(m, -1, +1);
    return m;
}

// Field 3 is marked by default, then each parameter that names an answer overrides what came
// before, so the last one wins: "cs" followed by "cd" leaves field 5 marked.
void prepare(dialog_model &m, const std::string &parameters, bool null_parameters) {
    const key_rules &r = *m.rules;
    set_text(m, 3, mark);
    if (r.paired) set_text(m, 4, "");
    if (!null_parameters)
        for (const piece &t : tokens(parameters))
            for (size_t i = 1; i < r.answers.size(); i++)
                if (same_letters(t.text, r.answers[i])) {
                    // A pair is set outright rather than through choose, which would flip the
                    // marks back when the parameter is given twice.
                    if (r.paired) set_text(m, 3, ""), set_text(m, 4, mark);
                    else choose(m, r.option_fields[i - 1], r.option_fields[i - 1]);
                }
    go_to(m, r.initial_field);
}

int play(dialog_model &m, int input) {
    if (SK_IS_END_RUN(input)) return SK_END_RUN_VALUE(input);
    if (SK_IS_CLICK(input)) {
        if (!m.pointer) return goes_on;
        const int i = field_at(m, SK_CLICK_ROW(input), SK_CLICK_COLUMN(input));
        if (i < 0 || !selectable(m, i)) return goes_on;
        move_to(m, i);
        // A click acts as a select on the field under it, so it passes through the plug-in's
        // handler too, and on field 0 it ends the dialog with 1.
        return dispatch(m, SK_KEY_SELECT);
    }
    return dispatch(m, input);
}

int cursor_field(const dialog_model &m) { return m.cursor >= 0 ? m.fields[static_cast<size_t>(m.cursor)].desc.number : -1; }

std::string text_of(const dialog_model &m, int number) {
    const int i = index_of(m, number);
    return i >= 0 ? m.fields[static_cast<size_t>(i)].text : std::string();
}

// Each marked option becomes one digit, in the order of option_fields: marks in 3 and 5 give "35".
// This needs option numbers below 10.
std::string marks_of(const dialog_model &m) {
    std::string s;
    for (int f : m.rules->option_fields)
        if (marked(m, f)) s += static_cast<char>('0' + f);
    return s;
}

std::string answer_of(const key_rules &r, const std::string &marks) {
    const auto has = [&](int field) { return marks.find(static_cast<char>('0' + field)) != std::string::npos; };
    // Only the second field of a pair decides, so "4" and "34" both give "blk", while "3" and no
    // marks give the empty answer.
    if (r.paired) return has(r.option_fields[1]) ? r.answers[1] : r.answers[0];
    // The first marked option wins: "35" gives "ce" under rawline_rules.
    for (size_t i = 0; i < r.option_fields.size(); i++)
        if (has(r.option_fields[i])) return r.answers[i + 1];
    return r.answers[0];
}

std::string answer_of(const dialog_model &m) { return answer_of(*m.rules, marks_of(m)); }

std::string drawn(const dialog_model &m) {
    const dialog_desc &d = m.desc;
    grid g{d.rows, d.columns, std::vector<unsigned char>(static_cast<size_t>(d.rows * d.columns), ' ')};
    for (int c = 0; c < d.columns; c++) {
        const char edge = c == 0 || c == d.columns - 1 ? '+' : '-';
        g.put(0, c, static_cast<unsigned char>(edge));
        g.put(d.rows - 1, c, static_cast<unsigned char>(edge));
    }
    for (int r = 1; r < d.rows - 1; r++) g.put(r, 0, '|'), g.put(r, d.columns - 1, '|');
    // The title centred in the top edge, cut so that "+- " and " -+" show.
    if (!d.title.empty()) {
        // With 40 columns a title of 50 is cut to 34 and is 36 with its blanks, so it starts at
        // column 2 and leaves two cells of the edge on either side.
        const std::string title = " " + d.title.substr(0, static_cast<size_t>(d.columns - 6)) + " ";
        const int start = (d.columns - static_cast<int>(title.size())) / 2;
        for (size_t i = 0; i < title.size(); i++) g.put(0, start + static_cast<int>(i), static_cast<unsigned char>(title[i]));
    }
    // Labels go in before the fields, so a field covers a label where they overlap.
    for (const label_desc &l : d.labels) g.inside(l.row, l.column, l.text, l.text.size());
    for (size_t i = 0; i < m.fields.size(); i++) {
        const field_desc &f = m.fields[i].desc;
        const std::string &text = m.fields[i].text;
        // The cursor's sign takes the column left of the field; for a field in column 1 that is
        // the frame, and inside leaves it out.
        g.inside(f.row, f.column - 1, static_cast<int>(i) == m.cursor ? ">" : " ", 1);
        if (f.text_field) {
            const int c = g.inside(f.row, f.column, f.prompt + " ", f.prompt.size() + 1);
            // Unused cells of a text field show as '_', those of a bracketed field as blanks; text
            // beyond the width is not drawn in either.
            g.inside(f.row, c, text, static_cast<size_t>(f.width), '_');
        } else {
            int c = g.inside(f.row, f.column, "[", 1);
            c = g.inside(f.row, c, text, static_cast<size_t>(f.width));
            c = g.inside(f.row, c, "]", 1);
            if (!f.prompt.empty()) g.inside(f.row, c, " " + f.prompt, f.prompt.size() + 1);
        }
    }
    std::string out;
    for (int r = 0; r < d.rows; r++) {
        if (r) out += '\n';
        int end = d.columns;
        while (end > 0 && g.cells[static_cast<size_t>(r * d.columns + end - 1)] == ' ') end--;
        // Bytes become characters only here, after the layout, so that one cell stays one column
        // even where its UTF-8 takes several bytes.
        for (int c = 0; c < end; c++) utf8(out, glyph(g.cells[static_cast<size_t>(r * d.columns + c)]));
    }
    return out;
}

}  // namespace fuzz
