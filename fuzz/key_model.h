// The key rules of the two option dialogs, written down a second time from
// what the users are told, so that fuzz_setup can hold each plug-in's run
// against them: the marks a parameter string leaves, what each key does to
// the marks, the answer the marks give, and where a key puts the cursor.
//  1. Marks are written as the numbers of the marked option fields, in the
//     order of option_fields ("3", "24"); "" is none marked.
//  2. The model foresees only what the rules fix; where they leave the
//     outcome to the toolkit's behaviour of a field's kind, it says so
//     (cursor_left_to_toolkit) instead of guessing.
//  3. The toolkit's own moves, the field a click lands on, and whether the
//     dialog has a field at all, are asked of `mirror`, a second copy of the
//     running dialog that the model moves about freely; the running dialog
//     is never touched.
//  4. expected_marks holds where every option field is a menu item, whose
//     text no one but the plug-in changes; a text field is edited by the
//     toolkit with the keys the plug-in declines, which the model leaves
//     alone.
#ifndef FUZZ_KEY_MODEL_H
#define FUZZ_KEY_MODEL_H

#include <string>
#include <vector>

#include "screenkit.h"

namespace fuzz {

// One deliverable's option fields and the answers they give.
struct key_rules {
    bool paired;                       // FRAMING_: two fields, one marked, flipped together
    std::vector<int> option_fields;    // in the order Enter walks them, then field 0
    std::vector<std::string> answers;  // "" and one per option token
};

extern const key_rules framing_rules;
extern const key_rules rawline_rules;

// What expected_cursor gives where the rules leave the cursor to the toolkit.
const int cursor_left_to_toolkit = -2;

// Whether FIELD is one of the deliverable's option fields.
bool is_option(const key_rules &rules, int field);

// The marks the parameter string leaves once the dialog is loaded (a null
// string gives no tokens), with every option field a menu item whose text in
// the file is not marked.
std::string marks_from(const key_rules &rules, const std::string &parameters, bool null_parameters);

// The parameter string an acceptance composes from MARKS.
std::string answer_of(const key_rules &rules, const std::string &marks);

// The field the cursor is on after KEY in FIELD, or cursor_left_to_toolkit.
int expected_cursor(const key_rules &rules, sk_dialog *mirror, int field, int key);

// The field a click (an SK_CLICK script entry) lands on, or -1 when it hits
// no selectable field: the toolkit's pointer routine played on the mirror.
int clicked_field(const key_rules &rules, sk_dialog *mirror, int click);

// The marks after KEY in FIELD, from MARKS before it. Space and the select
// event in an option field, and a click on one, are the operator's choice:
// FRAMING_'s select flips the pair starting with the field it concerns,
// its Space field 3 first; RAWLINE_'s marks that field and clears the other
// three. Every other key leaves the marks as they were.
std::string expected_marks(const key_rules &rules, sk_dialog *mirror, int field, int key, const std::string &marks);

}  // namespace fuzz

#endif
