// Screen files from descriptions (screen_gen.h), written from the format
// alone.
#include "screen_gen.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

namespace fuzz {

// The unknown_symbol case below draws a name from one of these lists, misspells it and looks in
// the same list for the nearest real name. The writing code spells the same names as literals and
// searches its lines for them, so a name changed here has to change there too.
const std::vector<std::string> behaviour_names = {"my_gmenu_funcs", "my_string_funcs"};
const std::vector<std::string> class_names = {"sedwin_Class"};
const std::vector<std::string> border_names = {"bd_prompt"};

// Fills a table where d[i][j] is the least number of letters put in, taken out or changed to turn
// the first i letters of a into the first j of b. Letter case costs nothing: "BD_promt" against
// "bd_prompt" gives 1, for the missing p. The unknown_symbol case uses it to work out which name
// is nearest and whether it is near enough to be suggested.
size_t edit_distance(const std::string &a, const std::string &b) {
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); i++) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); j++) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); i++)
        for (size_t j = 1; j <= b.size(); j++) {
            // The casts keep bytes from 0x80 up from reaching tolower as negative values, which it
            // does not accept.
            const bool same = tolower(static_cast<unsigned char>(a[i - 1])) == tolower(static_cast<unsigned char>(b[j - 1]));
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same ? 0 : 1)});
        }
    return d[a.size()][b.size()];
}

namespace {

// The quote, the backslash and # are in here on purpose of use: inside a text they must be escaped
// or taken as they are, not end the string or start a comment. Both arrays are indexed below
// sizeof - 1, which leaves out the closing NUL.
const char plain_chars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,:;!?-()[]'/#\"\\";
const char word_chars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";

// Gives 0 to most bytes, and among them no NUL, which a text in the file cannot hold: the control
// bytes start at 1. The mark byte 0xFB gets a draw of its own, so that texts which look marked
// already turn up often.
std::string random_text(choices &c, int most) {
    std::string s;
    const int n = c.pick(most + 1);
    for (int i = 0; i < n; i++) {
        if (c.one_in(12)) s += static_cast<char>(0x80 + c.pick(128));
        else if (c.one_in(24)) s += c.one_in(3) ? '\x7F' : static_cast<char>(1 + c.pick(31));
        else if (c.one_in(12)) s += '\xFB';
        else s += plain_chars[c.pick(sizeof plain_chars - 1)];
    }
    return s;
}

// The first character comes from first_chars, which must not be empty, and the rest from
// word_chars. With least 1 and most 31, n is 0 to 30, so the word has 1 to 31 characters.
std::string random_word(choices &c, int least, int most, const char *first_chars) {
    std::string s(1, first_chars[c.pick(static_cast<int>(strlen(first_chars)))]);
    const int n = least - 1 + c.pick(most - least + 1);
    for (int i = 0; i < n; i++) s += word_chars[c.pick(sizeof word_chars - 1)];
    return s;
}

std::string number(int n) { return std::to_string(n); }

// Between words: a space mostly, or more, or tabs.
std::string gap(choices &c) {
    if (!c.one_in(4)) return " ";
    static const char *const gaps[] = {"  ", "\t", " \t", "\t\t ", "   "};
    return gaps[c.pick(5)];
}

// Writes text as a string literal that reads back as the same bytes. Control bytes go out as hex
// escapes without exception, because a raw line feed would split the line and put the line numbers
// of planted problems out. High and printable bytes vary between raw and escaped, so A may appear
// as itself or as \x41; both spellings stand for the same description.
std::string quoted(const std::string &text, choices &c) {
    std::string q = "\"";
    // The loop variable is unsigned so that 0xFB prints as FB; a negative char would be widened
    // and print as eight digits.
    for (unsigned char b : text) {
        char hex[8];
        const bool upper = !c.one_in(3);
        snprintf(hex, sizeof hex, upper ? "\\x%02X" : "\\x%02x", b);
        if (b == '"') q += "\\\"";
        else if (b == '\\') q += "\\\\";
        else if (b < 0x20 || b == 0x7F) q += hex;
        else if (b >= 0x80) q += c.one_in(3) ? std::string(1, static_cast<char>(b)) : std::string(hex);
        else q += c.one_in(16) ? std::string(hex) : std::string(1, static_cast<char>(b));
    }
    return q + "\"";
}

// One line of the file to come. The kind and the two indices let the code that plants a problem
// find a suitable line after shuffling and insertions, without parsing the text again.
struct entry {
    std::string body;     // the statement, or a comment, or blank
    std::string comment;  // what follows the body on its line
    int dialog;           // -1 outside any
    enum { noise, opening, header, size_line, label_line, field_line, ending } kind;
    int field;  // field_line: index in the dialog's fields
};

// Exit value and width are parameters and not read from f, so that a caller can write a forbidden
// exit or a malformed width such as 3.5 while the rest still agrees with the description. A
// negative exit_value leaves the word out. An empty text or prompt is sometimes left out and
// sometimes written as "", for the same description.
std::string field_statement(const field_desc &f, choices &c, int exit_value, const std::string &width) {
    std::string s = "field" + gap(c) + number(f.number) + gap(c) + (f.text_field ? "my_string_funcs" : "my_gmenu_funcs") +
                    gap(c) + "at" + gap(c) + number(f.row) + gap(c) + number(f.column) + gap(c) + "width" + gap(c) + width;
    if (!f.text.empty() || c.one_in(4)) s += gap(c) + "text" + gap(c) + quoted(f.text, c);
    if (!f.prompt.empty() || c.one_in(4)) s += gap(c) + "prompt" + gap(c) + quoted(f.prompt, c);
    if (exit_value >= 0) s += gap(c) + "exit" + gap(c) + number(exit_value);
    if (f.noselect) s += gap(c) + "noselect";
    return s;
}

// Gives a line without meaning for the dialog: empty, blanks, or a comment, some of them with
// quotes inside, which must not be taken for a string.
std::string noise_line(choices &c) {
    switch (c.pick(4)) {
    case 0: return "";
    case 1: return c.one_in(2) ? "  " : "\t";
    case 2: return std::string(static_cast<size_t>(c.pick(4)), ' ') + "# " + random_word(c, 1, 30, word_chars);
    default:
        // A comment line exactly as long as a line may be.
        if (c.one_in(4)) return "#" + std::string(1023, 'c');
        return "#" + random_word(c, 1, 20, word_chars) + " \"quoted\" in a comment";
    }
}

}  // namespace

// Makes one to three dialogs that keep to the format's limits. The first has first_name and the
// needed fields, less about one in eight of those other than 0 when leave_out is set; the others
// get their own names and fields. Field 0 is in all of them, as the format demands and as
// write_screen_file relies on.
std::vector<dialog_desc> describe(choices &c, const std::vector<int> &needed, bool leave_out,
                                  const std::string &first_name) {
    std::vector<dialog_desc> dialogs;
    const int count = 1 + (c.one_in(4) ? 1 + c.pick(2) : 0);
    for (int k = 0; k < count; k++) {
        dialog_desc d;
        d.name = k == 0 ? first_name : random_word(c, 1, 31, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_");
        // A name taken already gets a number, and stays within the 31
        // characters a dialog's name may have.
        auto taken = [&dialogs](const std::string &name) {
            for (const dialog_desc &o : dialogs)
                if (o.name == name) return true;
            return false;
        };
        // Stepping by count keeps the suffixes of different dialogs apart: of three, the second
        // tries _1, _4, _7 and the third _2, _5, _8. The first dialog never gets here, since no
        // name is taken yet, so first_name stays as given. A name of 31 characters is cut to 29
        // before "_1" goes on.
        for (int n = k; taken(d.name); n += count) {
            const std::string suffix = "_" + number(n);
            d.name = d.name.substr(0, 31 - suffix.size()) + suffix;
        }
        d.has_title = !c.one_in(4);
        d.title = d.has_title ? random_text(c, 40) : std::string();
        d.columns = 40 + c.pick(81);

        std::vector<int> numbers;
        if (k == 0) {
            for (int n : needed)
                if (n == 0 || !leave_out || !c.one_in(8)) numbers.push_back(n);
        }
        if (std::find(numbers.begin(), numbers.end(), 0) == numbers.end()) numbers.push_back(0);
        // Up to three more fields. Half the draws stay within 1 to 9, close to the option fields'
        // numbers; a number already present is dropped, because a duplicate would make the file
        // invalid.
        for (int extra = c.pick(4); extra > 0; extra--) {
            const int n = c.one_in(2) ? 1 + c.pick(9) : c.pick(100);
            if (std::find(numbers.begin(), numbers.end(), n) == numbers.end()) numbers.push_back(n);
        }
        std::vector<field_desc> fields;
        for (int n : numbers) {
            field_desc f;
            f.number = n;
            f.text_field = c.one_in(n == 0 ? 10 : 6);
            f.width = 1 + (c.one_in(3) ? c.pick(9) : 0);
            // The text may be up to two bytes longer than the field is wide, so overlong texts are
            // covered too.
            f.text = c.one_in(3) ? random_text(c, f.width + 2) : std::string();
            f.prompt = random_text(c, 20);
            // The value is -1 for no exit, else 0 or 2 to 255. Exit 1 is left out because it means
            // accepted, and field 0 and text fields get none, so a plain description does not run
            // into the errors planted further down.
            f.exit_value = !f.text_field && n != 0 && c.one_in(4) ? (c.one_in(4) ? 0 : 2 + c.pick(254)) : -1;
            // Field 0 stays selectable, so each dialog has at least one field the cursor can stand
            // on.
            f.noselect = n != 0 && c.one_in(8);
            fields.push_back(f);
        }
        // Labels (-1) and fields in a random order, then put on the rows
        // one after the other: a label has its row to itself, fields may
        // share one, each starting past the one before and its cursor mark.
        std::vector<int> order;
        for (size_t i = 0; i < fields.size(); i++) order.push_back(static_cast<int>(i));
        for (int l = c.pick(4); l > 0; l--) order.push_back(-1);
        for (size_t i = order.size(); i > 1; i--) std::swap(order[i - 1], order[static_cast<size_t>(c.pick(static_cast<int>(i)))]);
        int row = 0, next_column = 0;  // next_column 0: the row is not open to another field
        for (int item : order) {
            if (item < 0) {
                row += 1 + (c.one_in(4) ? 1 : 0);
                // The column is within 1 to columns - 2, but the text can have 50 bytes and so may
                // run past the right edge.
                d.labels.push_back(label_desc{row, 1 + c.pick(d.columns - 2), random_text(c, 50)});
                next_column = 0;
                continue;
            }
            field_desc &f = fields[static_cast<size_t>(item)];
            const int last = d.columns - 2;
            // The last column a field needs to share a row. A text field counts its prompt, which
            // stands before the box; for the other kind the prompt is counted only in extent
            // below.
            const auto box_end = [&](int column) {
                return f.text_field ? column + static_cast<int>(f.prompt.size()) + f.width : column + f.width + 1;
            };
            int column = next_column ? next_column + c.pick(3) : 0;
            // A new row is taken when the present one is closed, when the field would not fit, or
            // by chance. Starting at column 2 to 5 it fits even the narrowest dialog: 5 + a prompt
            // of 20 + a width of 9 is 34, and last is at least 38.
            if (!column || !c.one_in(2) || box_end(column) > last) {
                row += 1 + (c.one_in(4) ? 1 : 0);
                column = 2 + c.pick(4);
            }
            f.row = row;
            f.column = column;
            // Where it ends for a click, its prompt whole; the next one
            // starts two further on, past its cursor mark.
            const int extent = f.text_field ? box_end(column)
                                            : column + f.width + 1 + (f.prompt.empty() ? 0 : static_cast<int>(f.prompt.size()) + 1);
            // For example, a menu field at column 3 with width 1 and the prompt "Yes" has extent 3
            // + 1 + 1 + 3 + 1 = 9, so the next field may start at 11 to 13. If no column is left
            // before last, 0 closes the row.
            next_column = extent + 2 <= last ? extent + 2 : 0;
        }
        // Field 0 makes row at least 1, so rows is at least 3, the format's minimum. An item moves
        // down two rows at most, so up to 29 fields and labels end by row 58 and the cap of 60
        // cuts nothing off; a much longer needed list would break this.
        d.rows = std::min(60, row + 2 + c.pick(3));
        // Must come after the placing, since order holds indices into fields. Row and column are
        // already in the descriptions and move with them.
        for (size_t i = fields.size(); i > 1; i--)
            std::swap(fields[i - 1], fields[static_cast<size_t>(c.pick(static_cast<int>(i)))]);
        d.fields = fields;
        dialogs.push_back(d);
    }
    return dialogs;
}

// Six equally wide cases combine two settings: the first value is true for 3 to 5, the second
// false for 2 and 5. So 4 gives true for both.
file_style style_of(choices &c) {
    const int s = c.pick(6);
    return file_style{s >= 3, s % 3 != 2};
}

screen_file write_screen_file(const std::vector<dialog_desc> &dialogs, file_style style, choices &c,
                              problem_kind problem) {
    screen_file out;
    out.dialogs = dialogs;
    out.problem = no_problem;
    out.line = 0;
    out.suggested = false;

    std::vector<entry> lines;
    // Stays the first line whatever is planted, because insertions go after an existing entry.
    lines.push_back(entry{"screenkit 1", "", -1, entry::noise, -1});
    const auto noise = [&](int dialog) {
        while (c.one_in(5)) lines.push_back(entry{noise_line(c), "", dialog, entry::noise, -1});
    };
    // The comment is led by a gap, so the # is set off from the word or string before it.
    const auto trailing = [&]() { return c.one_in(6) ? gap(c) + "# " + random_word(c, 1, 12, word_chars) : std::string(); };
    const auto indent = [&]() { return c.one_in(3) ? std::string() : c.one_in(4) ? std::string("\t") : std::string("  "); };
    for (size_t k = 0; k < dialogs.size(); k++) {
        const dialog_desc &d = dialogs[k];
        const int dk = static_cast<int>(k);
        noise(-1);
        lines.push_back(entry{"dialog" + gap(c) + d.name, trailing(), dk, entry::opening, -1});
        std::vector<entry> head, tail;
        if (d.has_title) head.push_back(entry{indent() + "title" + gap(c) + quoted(d.title, c), trailing(), dk, entry::header, -1});
        head.push_back(entry{indent() + "class" + gap(c) + "sedwin_Class", trailing(), dk, entry::header, -1});
        head.push_back(entry{indent() + "border" + gap(c) + "bd_prompt", trailing(), dk, entry::header, -1});
        for (size_t i = head.size(); i > 1; i--) std::swap(head[i - 1], head[static_cast<size_t>(c.pick(static_cast<int>(i)))]);
        // The size before any label or field; the rest anywhere.
        head.insert(head.begin() + c.pick(static_cast<int>(head.size()) + 1),
                    entry{indent() + "size" + gap(c) + number(d.rows) + gap(c) + number(d.columns), trailing(), dk,
                          entry::size_line, -1});
        // Title, class and border lines standing after the size may move behind the labels and
        // fields. Putting them at the front of tail keeps their order, and the size line stops the
        // loop, so head cannot run empty.
        while (head.back().kind != entry::size_line && c.one_in(3)) {
            tail.insert(tail.begin(), head.back());
            head.pop_back();
        }
        std::vector<entry> body;
        for (const label_desc &l : d.labels)
            body.push_back(entry{indent() + "label" + gap(c) + number(l.row) + gap(c) + number(l.column) + gap(c) +
                                     quoted(l.text, c),
                                 trailing(), dk, entry::label_line, -1});
        for (size_t i = 0; i < d.fields.size(); i++)
            body.push_back(entry{indent() + field_statement(d.fields[i], c, d.fields[i].exit_value, number(d.fields[i].width)),
                                 trailing(), dk, entry::field_line, static_cast<int>(i)});
        for (size_t i = body.size(); i > 1; i--) std::swap(body[i - 1], body[static_cast<size_t>(c.pick(static_cast<int>(i)))]);
        for (std::vector<entry> *part : {&head, &body, &tail})
            for (const entry &e : *part) {
                lines.push_back(e);
                noise(dk);
            }
        lines.push_back(entry{"end", trailing(), dk, entry::ending, -1});
    }
    noise(-1);

    // The problem, where the dialogs give it a place.
    const auto find = [&](int kind, int dialog, int field_number) -> int {
        std::vector<int> at;
        for (size_t i = 0; i < lines.size(); i++) {
            const entry &e = lines[i];
            if (e.kind != kind || (dialog >= 0 && e.dialog != dialog)) continue;
            // A field number may be asked for only together with field_line: other entries have -1
            // as their field, which is no index.
            if (field_number >= 0 && dialogs[static_cast<size_t>(e.dialog)].fields[static_cast<size_t>(e.field)].number != field_number)
                continue;
            at.push_back(static_cast<int>(i));
        }
        return at.empty() ? -1 : at[static_cast<size_t>(c.pick(static_cast<int>(at.size())))];
    };
    // The reference leads into dialogs, not into lines, so it stays good when an insertion moves
    // the entries.
    const auto field_of = [&](int i) -> const field_desc & {
        return dialogs[static_cast<size_t>(lines[static_cast<size_t>(i)].dialog)].fields[static_cast<size_t>(lines[static_cast<size_t>(i)].field)];
    };
    const int dialog = c.pick(static_cast<int>(dialogs.size()));
    const dialog_desc &d = dialogs[static_cast<size_t>(dialog)];
    int planted = -1;
    // Puts body on a line of its own after entry i and returns its index. The entry counts as
    // noise, so a later find does not come upon it, and its comment is empty, so nothing follows
    // the planted fault on that line.
    const auto insert_after = [&](int i, const std::string &body) {
        lines.insert(lines.begin() + i + 1, entry{body, "", dialog, entry::noise, -1});
        return i + 1;
    };
    switch (problem) {
    case unknown_keyword: {
        static const char *const keywords[] = {"dialog", "title", "size", "class", "border", "label", "field", "end"};
        std::string word = random_word(c, 2, 10, "abcdefghijklmnopqrstuvwxyz");
        // A word that happens to be a real keyword gets an x, as end becomes endx, which is none
        // of the others.
        for (const char *k : keywords)
            if (word == k) word += "x";
        const int i = find(entry::size_line, dialog, -1);
        planted = insert_after(i, "  " + word + gap(c) + "1");
        out.message = "unknown keyword \"" + word + "\"";
        break;
    }
    case size_out_of_range: {
        const int i = find(entry::size_line, dialog, -1);
        int rows = d.rows, columns = d.columns;
        // One of the two numbers is put outside its range, just past the limit or far off: rows 0
        // to 2 or from 61, columns 0 to 9 or from 201. The other stays valid.
        switch (c.pick(4)) {
        case 0: rows = c.pick(3); break;
        case 1: rows = 61 + c.pick(1000); break;
        case 2: columns = c.pick(10); break;
        default: columns = 201 + c.pick(100000); break;
        }
        lines[static_cast<size_t>(i)].body = "size" + gap(c) + number(rows) + gap(c) + number(columns);
        lines[static_cast<size_t>(i)].comment.clear();
        planted = i;
        out.message = "size " + number(rows) + " " + number(columns) + " out of range (rows 3..60, columns 10..200)";
        break;
    }
    case unterminated_string:
    case nul_escape:
    case unknown_escape:
    case short_hex_escape: {
        // A label of its own, just after the size, with the fault in its text.
        // Its closing quote taken off and a letter put there, so that no
        // escape can run into the problem.
        std::string text = quoted(random_text(c, 10), c);
        text.back() = 'x';
        switch (problem) {
        case unterminated_string: out.message = "unterminated string"; break;
        // The longer form goes on with letters that are hex digits themselves; the escape still
        // ends after two, so the value is 0 and not 0x00abc.
        case nul_escape: text += c.one_in(2) ? "\\x00" : "\\x00abc"; out.message = "\\x00: a text cannot hold a NUL byte"; break;
        case unknown_escape: {
            // x, the backslash and the quote are missing from this list because they begin the
            // escapes the format does have.
            static const char odd[] = "abcdefghijklmnopqrstuvwyz0123456789 '?";
            text += std::string("\\") + odd[c.pick(sizeof odd - 1)];
            out.message = "unknown escape in a string (use \\\\, \\\" or \\xHH)";
            break;
        }
        // Either the first digit is none, or the closing quote comes where the second should be.
        default: text += c.one_in(2) ? "\\xG0" : "\\x5"; out.message = "\\x needs two hex digits"; break;
        }
        if (problem != unterminated_string) text += "\"";
        planted = insert_after(find(entry::size_line, dialog, -1), "label 1 1 " + text);
        break;
    }
    case duplicate_field: {
        const int i = find(entry::field_line, dialog, -1);
        const field_desc &f = field_of(i);
        const int first = i;
        std::string copy = field_statement(f, c, f.exit_value, number(f.width));
        planted = insert_after(i, copy);
        out.message = "duplicate field " + number(f.number) + " (first on line " + number(first + 1) + ")";
        break;
    }
    case exit_one:
    case field_zero_exit: {
        // Collects the dialog's menu fields that suit the problem: field 0 for field_zero_exit,
        // the others for exit_one. There may be none, as when field 0 is a text field; then
        // nothing is planted.
        std::vector<int> menus;
        for (size_t i = 0; i < lines.size(); i++)
            if (lines[i].kind == entry::field_line && lines[i].dialog == dialog && !field_of(static_cast<int>(i)).text_field &&
                (field_of(static_cast<int>(i)).number == 0) == (problem == field_zero_exit))
                menus.push_back(static_cast<int>(i));
        if (menus.empty()) break;
        const int i = menus[static_cast<size_t>(c.pick(static_cast<int>(menus.size())))];
        const field_desc &f = field_of(i);
        // Field 0 gets 0 or 2 to 255 but not 1, which would break the other exit rule as well and
        // leave two messages possible.
        const int value = problem == exit_one ? 1 : c.one_in(3) ? 0 : 2 + c.pick(254);
        lines[static_cast<size_t>(i)].body = field_statement(f, c, value, number(f.width));
        lines[static_cast<size_t>(i)].comment.clear();
        planted = i;
        out.message = problem == exit_one ? "exit 1 means accepted; only field 0 gives it"
                                          : "field 0 accepts the dialog; it cannot have an exit value";
        break;
    }
    case unknown_symbol: {
        // A misspelt name in one of the three places that take one.
        const int place = c.pick(3);
        const std::vector<std::string> &names = place == 0 ? behaviour_names : place == 1 ? class_names : border_names;
        // Changed letters at and around the distance where a suggestion
        // stops (the first choice one past it), a change of letter case,
        // which the distance does not count, and now and then a letter put
        // in or taken out.
        std::string word = names[static_cast<size_t>(c.pick(static_cast<int>(names.size())))];
        static const int around[] = {1, 0, 2, -1, 3, -2};
        // The same limit as for out.suggested below. For sedwin_Class, with 12 letters, near is 4
        // and changes comes to 2 to 7; for bd_prompt near is 3 and changes 1 to 6.
        const int near = std::max(2, static_cast<int>(word.size()) / 3);
        const int changes = std::max(1, std::min(static_cast<int>(word.size()), near + around[c.pick(6)]));
        std::vector<size_t> at(word.size());
        for (size_t i = 0; i < at.size(); i++) at[i] = i;
        for (int i = 0; i < changes; i++) {
            // Swapping a position not yet used into place i makes the changed positions differ
            // from one another, so no letter is changed twice.
            std::swap(at[static_cast<size_t>(i)], at[static_cast<size_t>(i + c.pick(static_cast<int>(at.size()) - i))]);
            char &letter = word[at[static_cast<size_t>(i)]];
            int k = c.pick(sizeof word_chars - 1);
            // Steps on to a character that differs in more than case, since edit_distance would
            // not count a mere change of case.
            while (tolower(static_cast<unsigned char>(word_chars[k])) == tolower(static_cast<unsigned char>(letter)))
                k = (k + 1) % static_cast<int>(sizeof word_chars - 1);
            letter = word_chars[k];
        }
        if (c.one_in(3)) {
            char &letter = word[static_cast<size_t>(c.pick(static_cast<int>(word.size())))];
            letter = static_cast<char>(isupper(static_cast<unsigned char>(letter)) ? tolower(letter) : toupper(letter));
        }
        if (c.one_in(4)) word.insert(static_cast<size_t>(c.pick(static_cast<int>(word.size()) + 1)), 1, word_chars[c.pick(sizeof word_chars - 1)]);
        if (c.one_in(4) && word.size() > 1) word.erase(static_cast<size_t>(c.pick(static_cast<int>(word.size()))), 1);
        bool known = word[0] == '$';
        for (const std::vector<std::string> *list : {&behaviour_names, &class_names, &border_names})
            for (const std::string &n : *list) known = known || n == word;
        // The edits can cancel out: bd_prompt with its b changed to x, a b put in before it and
        // the x taken out is bd_prompt again. A real name from any of the three lists is no
        // unknown symbol, so the file is left valid.
        if (known) break;
        int i;
        if (place == 0) {
            i = find(entry::field_line, dialog, -1);
            const field_desc &f = field_of(i);
            std::string s = field_statement(f, c, f.exit_value, number(f.width));
            const std::string behaviour = f.text_field ? "my_string_funcs" : "my_gmenu_funcs";
            // Replaces the first match, which is the behaviour itself: it stands before the text
            // and the prompt, where the same letters could occur.
            s.replace(s.find(behaviour), behaviour.size(), word);
            lines[static_cast<size_t>(i)].body = s;
        } else {
            i = -1;
            // Title, class and border lines share one kind, so the name in the body has to tell
            // them apart.
            for (size_t k = 0; k < lines.size(); k++)
                if (lines[k].dialog == dialog && lines[k].kind == entry::header &&
                    lines[k].body.find(place == 1 ? "sedwin_Class" : "bd_prompt") != std::string::npos)
                    i = static_cast<int>(k);
            lines[static_cast<size_t>(i)].body = (place == 1 ? "class" : "border") + gap(c) + word;
        }
        lines[static_cast<size_t>(i)].comment.clear();
        planted = i;
        out.message = "unknown symbol \"" + word + "\" (not in the symbol list)";
        size_t best = 0;
        for (const std::string &n : names) {
            const size_t distance = edit_distance(word, n);
            // On equal distances the earlier name in the list stays, because only a smaller one
            // replaces it.
            if (out.nearest.empty() || distance < best) out.nearest = n, best = distance;
        }
        out.suggested = best <= std::max<size_t>(2, out.nearest.size() / 3);
        break;
    }
    case nul_byte: {
        // The NUL is added as a single char because a literal with it inside would end there when
        // made into a string. It stands in a comment, so nothing but the byte itself is wrong with
        // the line.
        planted = insert_after(c.pick(static_cast<int>(lines.size())), std::string("# a") + '\0' + "b");
        out.message = "NUL byte: this is not a text file";
        break;
    }
    case long_line: {
        const int i = c.pick(static_cast<int>(lines.size()));
        // With the # the line has 1025 to 1224 characters, at the least one more than allowed.
        planted = insert_after(i, "#" + std::string(static_cast<size_t>(1024 + c.pick(200)), 'L'));
        out.message = "line longer than 1024 characters";
        break;
    }
    case no_field_zero: {
        const int i = find(entry::field_line, dialog, 0);
        lines.erase(lines.begin() + i);
        // The lack of field 0 shows only when the dialog closes, so the problem belongs to the end
        // line. It has to be looked up after the erase, which moves the following lines up by one.
        planted = find(entry::ending, dialog, -1);
        out.message = "dialog \"" + d.name + "\" has no field 0 (the accepting field)";
        break;
    }
    case bad_number: {
        const int i = find(entry::field_line, dialog, -1);
        // Includes a number made of digits alone that is too long, besides signs, a hex form, a
        // fraction and a trailing letter.
        static const char *const words[] = {"1x", "+3", "-1", "1234567890", "0x10", "3.5"};
        const std::string word = words[c.pick(6)];
        const field_desc &f = field_of(i);
        lines[static_cast<size_t>(i)].body = field_statement(f, c, f.exit_value, word);
        lines[static_cast<size_t>(i)].comment.clear();
        planted = i;
        // This message is only a beginning: it stops before the name of what the number was for.
        out.message = "bad number \"" + word + "\" for ";
        break;
    }
    default: break;
    }
    // Entries count from 0 and lines from 1, and one entry is exactly one line, so the index plus
    // one is the line to report.
    if (planted >= 0) {
        out.problem = problem;
        out.line = planted + 1;
    }

    const std::string eol = style.crlf ? "\r\n" : "\n";
    const bool last_eol = style.last_newline;
    for (size_t i = 0; i < lines.size(); i++) {
        out.text += lines[i].body + lines[i].comment;
        // Lines are joined by the chosen ending; the last one has it only if the style says so,
        // which also covers files that stop in the middle of a line.
        if (i + 1 < lines.size() || last_eol) out.text += eol;
    }
    return out;
}

}  // namespace fuzz
