// The option dialogs without a frame (direct_dialog.h).
#include "direct_dialog.h"

#include <stdio.h>
#include <string.h>

#include "common.h"
#include "plugin_symbols.h"
#include "roundtrip.h"
#include "screenkit.h"

#if !defined(_WIN32)
#include <strings.h>
// Letter case is ignored, so a parameter of "BLK" selects the same mark as "blk".
#define same_text(a, b) (strcasecmp((a), (b)) == 0)
#else
#define same_text(a, b) (_stricmp((a), (b)) == 0)
#endif

namespace direct {

namespace {

const char mark[] = "\xFB";

// The name is composed once, before the rounds: the direct side does no
// more than the toolkit calls themselves.
char screen_name[512];
// Filled by set_up and passed to open_screen_file in each setup call.
const sk_symbol *symbols;  // the plug-in's own, handed over once
// Set by setup for the length of one call and null again afterwards; the helpers below may only
// run in between.
sk_dialog *dialog;
// Tells setup whether the key handler has already written the answer.
bool composed;
// Room for three letters and the terminator, which "blk" fills exactly.
char answer[4];


// Only the first byte decides. The cast is needed because a signed char would hold 0xFB as a
// negative number and never equal it.
bool marked(int field) { return static_cast<unsigned char>(get_field_text(dialog, field)[0]) == 0xFB; }

// The six navigation keys, consumed in every field; Home goes to `home`.
bool navigate(sk_dialog *d, int key, int home) {
    switch (key) {
    case SK_KEY_UP: field_up(d); return true;
    case SK_KEY_DOWN: field_down(d); return true;
    case SK_KEY_TAB: next_field(d); return true;
    case SK_KEY_SHIFT_TAB: prev_field(d); return true;
    case SK_KEY_HOME: goto_field(d, home); return true;
    case SK_KEY_END: goto_field(d, 0); return true;
    default: return false;
    }
}

// FRAMING_: fields 3 (plain) and 4 (blk), exactly one marked.
void framing_toggle(int field) {
    // Flips one field only, so callers keep the pair exclusive by toggling both fields.
    set_field_text(dialog, marked(field) ? "" : mark, field);
    redraw_field(dialog, field);
}

void framing_compose() {
    // Field 3 stands for the empty answer, so only field 4 has to be tested.
    answer[0] = '\0';
    if (marked(4)) strcpy(answer, "blk");
    composed = true;
}

unsigned char framing_keys(sk_dialog *d, int key) {
    int field = current_field(d);
    bool option = field == 3 || field == 4;
    // Enter on an option only moves on, from 3 to 4 and from 4 to 0; it takes a further Enter on
    // field 0 to compose the answer.
    if (key == SK_KEY_ENTER && option) {
        goto_field(d, field == 3 ? 4 : 0);
        return 1;
    }
    if ((key == SK_KEY_ENTER || key == SK_KEY_SELECT) && field == 0) {
        framing_compose();
        return 0;
    }
    if (key == SK_KEY_SELECT && option) {
        // With exactly one field marked, flipping both moves the mark: if 3 was marked, it is
        // cleared and 4 gets the mark.
        framing_toggle(field);
        framing_toggle(field == 3 ? 4 : 3);
        return 0;
    }
    if (navigate(d, key, 3)) return 1;
    if (option) {
        int c = key_char(key);
        // Printable characters return 1 on an option field, whether or not they change anything; a
        // space swaps the marks.
        if (c >= 0x20 && c <= 0x7E) {
            if (c == ' ') {
                framing_toggle(3);
                framing_toggle(4);
            }
            return 1;
        }
    }
    return 0;
}

void framing_marks(const char *params) {
    // Field 3 is the default, kept for null or unrecognised parameters.
    set_field_text(dialog, mark, 3);
    set_field_text(dialog, "", 4);
    if (params && same_text(params, "blk")) {
        set_field_text(dialog, "", 3);
        set_field_text(dialog, mark, 4);
    }
}

// RAWLINE_: fields 2 to 5, one of cs ce cb cd.
const char *const tokens[4] = {"cs", "ce", "cb", "cd"};

void rawline_choose(int field) {
    // Rewriting all four fields leaves exactly one marked, whatever was marked before.
    for (int f = 2; f < 6; f++) {
        set_field_text(dialog, f == field ? mark : "", f);
        redraw_field(dialog, f);
    }
}

void rawline_compose() {
    answer[0] = '\0';
    for (int i = 0; i < 4; i++)
        if (marked(2 + i)) {
            strcpy(answer, tokens[i]);
            break;
        }
    composed = true;
}

unsigned char rawline_keys(sk_dialog *d, int key) {
    int field = current_field(d);
    bool option = field >= 2 && field <= 5;
    if (key == SK_KEY_ENTER && option) {
        // Enter walks 2, 3, 4, 5 and then 0.
        goto_field(d, field < 5 ? field + 1 : 0);
        return 1;
    }
    if ((key == SK_KEY_ENTER || key == SK_KEY_SELECT) && field == 0) {
        rawline_compose();
        return 0;
    }
    if (key == SK_KEY_SELECT && option) {
        rawline_choose(field);
        return 0;
    }
    if (navigate(d, key, 2)) return 1;
    if (option) {
        int c = key_char(key);
        if (c >= 0x20 && c <= 0x7E) {
            if (c == ' ') rawline_choose(field);
            return 1;
        }
    }
    return 0;
}

void rawline_marks(const char *params) {
    // The default is field 3, "ce". A matching token goes through rawline_choose, which also
    // clears this mark: "cd" has index 3 and so marks field 5.
    set_field_text(dialog, mark, 3);
    for (int i = 0; i < 4; i++)
        if (params && same_text(params, tokens[i])) rawline_choose(2 + i);
}

bool framing = true;

}  // namespace

void set_up(const char *base) {
    snprintf(screen_name, sizeof screen_name, "%sDLLS\\XFER\\%s.L01", bench::samples_directory().c_str(), base);
    // Any base other than exactly "Framing_" selects the Rawline_ dialog.
    framing = !strcmp(base, "Framing_");
    // Uses the loaded plug-in's setup_parms, so the plug-in has to be loaded before this call.
    symbols = devsupport::plugin_symbols(bench::plugin.setup_parms);
    if (!symbols) bench::die(std::string(base) + " handed the toolkit no symbol list");
}

int setup(host_context *context, char *params) {
    sk_file *file = open_screen_file(screen_name, symbols);
    if (!file) return 2;
    dialog = load_dialog(file, "popup", 1);
    // The file is closed whether or not the dialog loaded, so the failure return below leaves no
    // file open.
    close_screen_file(file);
    if (!dialog) return 2;
    const host_settings *s = context->settings;
    set_attributes(dialog, s->attribute_2, s->attribute_0, s->attribute_3);
    if (framing) framing_marks(params);
    else rawline_marks(params);
    set_attribute(dialog, s->attribute_1);
    set_option(dialog, 1);
    set_pointer_handler(dialog, reinterpret_cast<sk_routine>(pointer_routine));
    set_key_handler(dialog, framing ? framing_keys : rawline_keys);
    goto_field(dialog, framing ? 3 : 0);
    paint(dialog);
    // The previous window is put back after the run, so the caller's context leaves this function
    // as it came.
    void *saved = context->active_window;
    context->active_window = dialog;
    // The flag outlives a call, so a true left by the previous round would suppress the fallback
    // below.
    composed = false;
    int result = run_dialog(dialog);
    context->active_window = saved;
    // A run can end with 1 without the handler having composed. The answer must then be built
    // before close_dialog, because it is read from the dialog's fields.
    if (result == 1 && !composed) {
        if (framing) framing_compose();
        else rawline_compose();
    }
    close_dialog(dialog);
    dialog = nullptr;
    if (result != 1) return 1;
    // Reached only on acceptance, so a cancelled call leaves params as they were. The buffer needs
    // room for four bytes.
    if (params) strcpy(params, answer);
    return 0;
}

}  // namespace direct
