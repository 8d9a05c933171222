// FRAMING_'s one option: the token "blk", shown as a pair of option fields
// of which exactly one is marked.
#include "frame.h"

const plugin_identity plugin = {"ASTM 1381", "Framing_", "Framing_"};

enum { ACCEPT_FIELD = 0, PLAIN_FIELD = 3, BLOCK_FIELD = 4 };

static void toggle_mark(int field) {
    entry_hook();
    set_field_text(frame.dialog, is_marked(field) ? "" : mark_text, field);
    redraw_field(frame.dialog, field);
}

// The select event flips the field it concerns first, the space key always
// field 3 first.
static void flip_from(int field) {
    entry_hook();
    toggle_mark(field);
    toggle_mark(field == PLAIN_FIELD ? BLOCK_FIELD : PLAIN_FIELD);
}

static void flip_pair(int /*field*/) {
    entry_hook();
    toggle_mark(PLAIN_FIELD);
    toggle_mark(BLOCK_FIELD);
}

static const int option_fields[] = {PLAIN_FIELD, BLOCK_FIELD};
static const option_keys keys = {option_fields, 2, flip_from, flip_pair};

void options_initial_marks(void) {
    entry_hook();
    set_field_text(frame.dialog, mark_text, PLAIN_FIELD);
    set_field_text(frame.dialog, "", BLOCK_FIELD);
}

// No redraw here: the frame paints the whole dialog after the scan.
void options_token(const char *token) {
    entry_hook();
    if (!same_token(token, "blk")) return;
    set_field_text(frame.dialog, "", PLAIN_FIELD);
    set_field_text(frame.dialog, mark_text, BLOCK_FIELD);
}

int options_initial_field(void) {
    entry_hook();
    return PLAIN_FIELD;
}

unsigned char option_key_handler(tk_dialog *dialog, int key) {
    entry_hook();
    return handle_option_key(&keys, dialog, key);
}

// The string follows field 4 alone.
const char *options_answer(void) {
    entry_hook();
    return is_marked(BLOCK_FIELD) ? "blk" : "";
}
