// A dialog played key by key from its description alone, written down a
// second time from what the screen-file format and the users are told:
// where the cursor goes, what each key does to the texts and the marks,
// which key ends the run and with what, and what the grid shows after it.
// fuzz_setup holds each plug-in's run against it, fuzz_screen_files the
// toolkit's own dialogs.
//  1. The fields are taken in number order, as Tab walks them; a field the
//     description lacks does not exist, so goto_field to it does nothing.
//  2. The plug-in's key handler, when there is one (rules), sees every key
//     first: Enter in an option field goes to the next one or to field 0,
//     Enter or the select event on field 0 accepts, the select event in an
//     option field chooses it and goes on to the field, Up, Down, Tab,
//     Shift-Tab, Home and End are its own moves, Space in an option field
//     chooses, any other printable key there does nothing. The rest goes
//     to the toolkit: Escape cancels, then the field's kind decides.
//  3. Marks are the mark byte 0xFB at the start of an option field's text.
//     FRAMING_'s choice flips field 3 and field 4 (the select event the
//     field it concerns first, Space field 3 first); RAWLINE_'s marks the
//     chosen one of fields 2 to 5 and clears the other three. A flip or a
//     clear of a field the dialog lacks does nothing.
#ifndef FUZZ_KEY_MODEL_H
#define FUZZ_KEY_MODEL_H

#include <string>
#include <vector>

#include "screen_gen.h"

namespace fuzz {

// One deliverable's option fields and the answers they give.
struct key_rules {
    bool paired;                       // FRAMING_: two fields, flipped together
    std::vector<int> option_fields;    // in the order Enter walks them, then field 0
    std::vector<std::string> answers;  // "" and one per option token
    int initial_field;                 // where the plug-in puts the cursor
};

extern const key_rules framing_rules;
extern const key_rules rawline_rules;

struct model_field {
    field_desc desc;
    std::string text;  // as it is now
};

struct dialog_model {
    const key_rules *rules;  // the plug-in's key handler; null: none
    bool pointer;            // clicks reach the toolkit's pointer routine
    dialog_desc desc;
    std::vector<model_field> fields;  // by number
    int cursor;                       // index into fields, -1: none
};

// What play gives while the run goes on.
const int goes_on = -1;

// The dialog as loaded: the file's texts, the cursor on the selectable
// field with the lowest number.
dialog_model model_of(const dialog_desc &d, const key_rules *rules, bool pointer);

// What setup_parms does before the run: the plug-in's own marks, then the
// parameter string's tokens (a null string has none), then its first field.
void prepare(dialog_model &m, const std::string &parameters, bool null_parameters);

// One script entry: goes_on, or the run's result.
int play(dialog_model &m, int input);

// The number of the field under the cursor, -1 for none.
int cursor_field(const dialog_model &m);

// The text of field NUMBER, "" for one the dialog lacks.
std::string text_of(const dialog_model &m, int number);

// The marked option fields' numbers, in the order of option_fields.
std::string marks_of(const dialog_model &m);

// The parameter string an acceptance composes now; from MARKS, written as
// marks_of writes them.
std::string answer_of(const dialog_model &m);
std::string answer_of(const key_rules &rules, const std::string &marks);

// The grid as the operator sees it now, in the toolkit's capture form: a
// line a row, UTF-8, blanks at a line's end left out.
std::string drawn(const dialog_model &m);

}  // namespace fuzz

#endif
