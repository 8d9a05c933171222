// The key rules of the option dialogs (key_model.h): FRAMING_'s pair of
// fields 3 and 4, RAWLINE_'s four fields 2 to 5, and the moves both share.
#include "key_model.h"

#include <string.h>

#include <algorithm>

#include "tokens.h"

namespace fuzz {

const key_rules framing_rules = {true, {3, 4}, {"", "blk"}};
const key_rules rawline_rules = {false, {2, 3, 4, 5}, {"", "cs", "ce", "cb", "cd"}};

namespace {

bool same_letters(const std::string &a, const char *b) {
    if (a.size() != strlen(b)) return false;
    for (size_t i = 0; i < a.size(); i++) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != b[i]) return false;
    }
    return true;
}

bool has_field(sk_dialog *mirror, int field) {
    goto_field(mirror, field);
    return current_field(mirror) == field;
}

// MARKS with FIELD's mark flipped, kept in the order of option_fields.
std::string flip(const key_rules &rules, const std::string &marks, int field) {
    std::string m;
    for (int f : rules.option_fields) {
        const char c = static_cast<char>('0' + f);
        if ((marks.find(c) != std::string::npos) != (f == field)) m += c;
    }
    return m;
}

// What choosing the option field FIELD does: FRAMING_ flips FIRST and then
// the other one of the pair, RAWLINE_ marks FIELD alone.
std::string choose(const key_rules &rules, const std::string &marks, int field, int first) {
    if (!rules.paired) return std::string(1, static_cast<char>('0' + field));
    const int other = first == rules.option_fields[0] ? rules.option_fields[1] : rules.option_fields[0];
    return flip(rules, flip(rules, marks, first), other);
}

}  // namespace

bool is_option(const key_rules &rules, int field) {
    return std::find(rules.option_fields.begin(), rules.option_fields.end(), field) != rules.option_fields.end();
}

// Both mark field 3 before the scan; FRAMING_'s "blk" moves the mark to 4,
// each of RAWLINE_'s tokens to its own field, the last one winning.
std::string marks_from(const key_rules &rules, const std::string &parameters, bool null_parameters) {
    std::string m = "3";
    if (null_parameters) return m;
    for (const piece &t : tokens(parameters)) {
        if (rules.paired) {
            if (same_letters(t.text, "blk")) m = "4";
        } else {
            for (int i = 0; i < 4; i++)
                if (same_letters(t.text, rules.answers[static_cast<size_t>(i) + 1].c_str()))
                    m = std::string(1, static_cast<char>('2' + i));
        }
    }
    return m;
}

// FRAMING_'s answer follows field 4 alone; RAWLINE_'s is the token of the
// first marked field in the order 2, 3, 4, 5.
std::string answer_of(const key_rules &rules, const std::string &marks) {
    if (rules.paired) return marks.find('4') != std::string::npos ? "blk" : "";
    for (int i = 0; i < 4; i++)
        if (marks.find(static_cast<char>('2' + i)) != std::string::npos)
            return rules.answers[static_cast<size_t>(i) + 1];
    return "";
}

int expected_cursor(const key_rules &rules, sk_dialog *mirror, int field, int key) {
    const int first = rules.option_fields.front();
    const auto toolkit_move = [&](void (*move)(sk_dialog *)) {
        goto_field(mirror, field);
        move(mirror);
        return current_field(mirror);
    };
    if (SK_IS_END_RUN(key)) return cursor_left_to_toolkit;
    if (SK_IS_CLICK(key)) {
        const int landed = clicked_field(rules, mirror, key);
        return landed == cursor_left_to_toolkit ? landed : landed >= 0 ? landed : field;
    }
    switch (key) {
    case SK_KEY_HOME: return has_field(mirror, first) ? first : field;
    case SK_KEY_END: return 0;
    case SK_KEY_UP: return toolkit_move(field_up);
    case SK_KEY_DOWN: return toolkit_move(field_down);
    case SK_KEY_TAB: return toolkit_move(next_field);
    case SK_KEY_SHIFT_TAB: return toolkit_move(prev_field);
    default: break;
    }
    if (!is_option(rules, field)) return key == SK_KEY_ENTER && field == 0 ? 0 : cursor_left_to_toolkit;
    if (key == SK_KEY_ENTER) {
        size_t i = static_cast<size_t>(std::find(rules.option_fields.begin(), rules.option_fields.end(), field) -
                                       rules.option_fields.begin());
        int next = i + 1 < rules.option_fields.size() ? rules.option_fields[i + 1] : 0;
        return has_field(mirror, next) ? next : field;
    }
    const int c = key & 0xFF;
    if (key == SK_KEY_SELECT || (c >= 0x20 && c <= 0x7E)) return field;
    return cursor_left_to_toolkit;
}

// A click moves the mirror's cursor only when it hits a selectable field, so
// one that stays on the field it started from is played once more from
// another: it hit that field if it comes back to it.
int clicked_field(const key_rules &rules, sk_dialog *mirror, int click) {
    const int a = rules.option_fields[0], b = rules.option_fields[1];
    if (!has_field(mirror, a)) return cursor_left_to_toolkit;
    pointer_routine(mirror, SK_CLICK_ROW(click), SK_CLICK_COLUMN(click), 1);
    const int first = current_field(mirror);
    if (first != a) return first;
    if (!has_field(mirror, b)) return cursor_left_to_toolkit;
    pointer_routine(mirror, SK_CLICK_ROW(click), SK_CLICK_COLUMN(click), 1);
    return current_field(mirror) == a ? a : -1;
}

// The key handler sees the key's low 16 bits; a click reaches it as the
// select event in the field it lands on, since the frame turns the pointer on.
std::string expected_marks(const key_rules &rules, sk_dialog *mirror, int field, int key, const std::string &marks) {
    if (SK_IS_END_RUN(key)) return marks;
    if (SK_IS_CLICK(key)) {
        const int landed = clicked_field(rules, mirror, key);
        return is_option(rules, landed) ? choose(rules, marks, landed, landed) : marks;
    }
    if (!is_option(rules, field)) return marks;
    key &= 0xFFFF;
    switch (key) {
    case SK_KEY_ENTER:
    case SK_KEY_UP:
    case SK_KEY_DOWN:
    case SK_KEY_TAB:
    case SK_KEY_SHIFT_TAB:
    case SK_KEY_HOME:
    case SK_KEY_END: return marks;
    case SK_KEY_SELECT: return choose(rules, marks, field, field);
    default: break;
    }
    return (key & 0xFF) == ' ' ? choose(rules, marks, field, rules.option_fields[0]) : marks;
}

}  // namespace fuzz
