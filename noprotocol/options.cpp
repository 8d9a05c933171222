// RAWLINE_'s choice of one out of four tokens, one option field each.
#include "frame.h"

const plugin_identity plugin = {"No protocol", "Rawline_", "Rawline_"};

enum { ACCEPT_FIELD = 0, FIRST_CHOICE = 2, DEFAULT_CHOICE = 3, CHOICES = 4 };

static const char *const choice_tokens[CHOICES] = {"cs", "ce", "cb", "cd"};

// Marks `field` and clears the other three, redrawing all four.
static void select_choice(int field) {
    entry_hook();
    for (int f = FIRST_CHOICE; f < FIRST_CHOICE + CHOICES; f++) {
        set_field_text(frame.dialog, f == field ? mark_text : "", f);
        redraw_field(frame.dialog, f);
    }
}

static const int option_fields[CHOICES] = {2, 3, 4, 5};
static const option_keys keys = {option_fields, CHOICES, select_choice, select_choice};

// Fields 2, 4 and 5 keep the texts the screen file gave them.
void options_initial_marks(void) {
    entry_hook();
    set_field_text(frame.dialog, mark_text, DEFAULT_CHOICE);
}

void options_token(const char *token) {
    entry_hook();
    for (int i = 0; i < CHOICES; i++)
        if (same_token(token, choice_tokens[i])) select_choice(FIRST_CHOICE + i);
}

int options_initial_field(void) {
    entry_hook();
    return ACCEPT_FIELD;
}

unsigned char option_key_handler(tk_dialog *dialog, int key) {
    entry_hook();
    return handle_option_key(&keys, dialog, key);
}

// The token of the first marked field, in the order 2 to 5.
const char *options_answer(void) {
    entry_hook();
    for (int i = 0; i < CHOICES; i++)
        if (is_marked(FIRST_CHOICE + i)) return choice_tokens[i];
    return "";
}
