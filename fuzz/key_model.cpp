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
    if (SK_IS_CLICK(key) || SK_IS_END_RUN(key)) return cursor_left_to_toolkit;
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

}  // namespace fuzz
