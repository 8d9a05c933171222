// Dialogs: loading, the cursor, field texts, the run loop and the field
// routines, with the control state the host program and the tests read.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "escapes.h"
#include "internal.h"

namespace {

struct kit_state {
    std::string error;
    screenkit_trace_fn trace;
    screenkit_key_observer observer;
    bool scripted;
    std::vector<int> script;
    size_t next;
    std::string last_screen;
    int live;
    std::string journal;
    const sk_dialog *running;  // the dialog whose run is going on, if any
} kit = {std::string(), nullptr, nullptr, false, std::vector<int>(), 0, std::string(), 0, std::string(), nullptr};

enum { CONTINUE = -1, RUN_REFUSED = -1 };

// Routines are stored under a general pointer type and cast back to these before the call, so a
// routine must have exactly the matching signature.
typedef int (*key_routine)(sk_dialog *, int, int);
typedef int (*select_routine)(sk_dialog *, int);
typedef int (*pointer_fn)(sk_dialog *, int, int, int);

// Takes an index into def.fields, not a field number. A negative index is ignored, so callers can
// pass the result of a failed search straight in. The cursor changes before either draw because
// the draw routines read it to choose the mark and attribute: the old field must already count as
// not current.
void move_to(sk_dialog *d, int index) {
    int old = d->cursor;
    if (index < 0 || index == old) return;
    d->cursor = index;
    if (old >= 0) sk::draw_field(d, old);
    sk::draw_field(d, index);
}

// The selectable field DIRECTION (+1/-1) places from FROM in number order,
// wrapping; from -1, the first or the last one.
int step_from(const sk_dialog *d, int from, int direction) {
    int n = static_cast<int>(d->def.fields.size());
    if (!n) return -1;
    // With no starting field, the start is placed one step before the wanted end. With 4 fields
    // and direction -1, start is 0 and the first index tried is (-1 % 4 + 4) % 4 = 3; the added n
    // keeps a negative remainder in range.
    int start = from >= 0 ? from : (direction > 0 ? n - 1 : 0);
    // k goes up to n, so the starting field itself is tried last, and a lone selectable field
    // finds itself.
    for (int k = 1; k <= n; k++) {
        int i = ((start + direction * k) % n + n) % n;
        if (d->def.fields[i].selectable) return i;
    }
    return -1;
}

int step(const sk_dialog *d, int direction) { return step_from(d, d->cursor, direction); }

// The nearest selectable field on a row above (-1) or below (+1): fewest
// rows away, then fewest columns, then lowest number.
int vertical(const sk_dialog *d, int direction) {
    if (d->cursor < 0) return -1;
    const sk::field &from = d->def.fields[d->cursor];
    int best = -1, best_rows = 0, best_columns = 0;
    for (size_t i = 0; i < d->def.fields.size(); i++) {
        const sk::field &f = d->def.fields[i];
        // Multiplying by the direction makes the wanted side positive. Going up from row 5, a
        // field on row 3 gives (3 - 5) * -1 = 2, while one on row 7 gives -2 and is skipped.
        int rows = (f.row - from.row) * direction;
        int columns = abs(f.column - from.column);
        if (!f.selectable || rows <= 0) continue;
        if (best < 0 || rows < best_rows || (rows == best_rows && columns < best_columns)) {
            best = static_cast<int>(i);
            best_rows = rows;
            best_columns = columns;
        }
    }
    return best;
}

// True means the key was a navigation key, even if the cursor had nowhere to go. Up on the top row
// is therefore used up here and does not reach the caller's other key tests.
bool navigate(sk_dialog *d, int key) {
    switch (key) {
    case SK_KEY_UP: move_to(d, vertical(d, -1)); return true;
    case SK_KEY_DOWN: move_to(d, vertical(d, +1)); return true;
    case SK_KEY_TAB: move_to(d, step(d, +1)); return true;
    case SK_KEY_SHIFT_TAB: move_to(d, step(d, -1)); return true;
    case SK_KEY_HOME: move_to(d, step_from(d, -1, +1)); return true;
    case SK_KEY_END: move_to(d, step_from(d, -1, -1)); return true;
    default: return false;
    }
}

// What a key does once the key handler has had it: CONTINUE or the result.
// The handler is the plug-in's, defined with the plug-in's own opaque dialog
// type, which clang's function-type check would tell from ours.
#if defined(__clang__)
__attribute__((no_sanitize("function")))
#endif
int dispatch(sk_dialog *d, int key) {
    key &= 0xFFFF;
    // A nonzero answer from the handler means it has used the key, so neither Escape nor the field
    // routine acts on it. The handler may close the dialog; during a run close_dialog only sets
    // the flag, so d can still be read here.
    if (d->handler && d->handler(d, key)) return d->closed ? 0 : CONTINUE;
    // The handler can also close the dialog and answer zero, and then no field routine may run.
    if (d->closed) return 0;
    if (key == SK_KEY_ESCAPE) return 0;
    if (d->cursor < 0) return CONTINUE;
    const sk::field &f = d->def.fields[d->cursor];
    return reinterpret_cast<key_routine>(f.funcs.key)(d, f.number, key);
}

bool next_input(sk_dialog *d, int *input) {
    // A script takes precedence over an enabled terminal. When it is used up the answer is false,
    // which ends the run instead of waiting for a person.
    if (kit.scripted) {
        if (kit.next >= kit.script.size()) return false;
        *input = kit.script[kit.next++];
        return true;
    }
    return sk::term_enabled() && sk::term_read(d, input);
}

}  // namespace

void sk::trace(const char *format, ...) {
    if (!kit.trace) return;
    // Longer lines are cut to 1199 characters and the terminating null.
    char line[1200];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    kit.trace(line);
}

bool sk::tracing() { return kit.trace != nullptr; }

void sk::set_error(const std::string &reason) { kit.error = reason; }

void sk::note(const std::string &line) { kit.journal += line + "\n"; }

std::string sk::escaped(const std::string &text) { return devsupport::c_escaped(text.data(), text.size(), false); }

int sk::find_field(const sk_dialog *d, int number) {
    // The test of d is part of the loop condition, so a null dialog gives -1 like an unknown
    // number does. If numbers repeat, the first field wins.
    for (size_t i = 0; d && i < d->def.fields.size(); i++)
        if (d->def.fields[i].number == number) return static_cast<int>(i);
    return -1;
}

extern "C" {

int key_char(int key) {
    sk::trace("key_char 0x%04X", key & 0xFFFF);
    return key & 0xFF;
}

sk_dialog *load_dialog(sk_file *file, const char *name, int mode) {
    sk::trace("load_dialog %s %d", name ? name : "(null)", mode);
    if (!file) {
        kit.error = "load_dialog: no screen file";
        return nullptr;
    }
    if (mode != 1) {
        char why[80];
        snprintf(why, sizeof why, ": load_dialog mode %d is not supported (only 1, modal)", mode);
        kit.error = file->name + why;
        return nullptr;
    }
    for (const sk::dialog_def &def : file->dialogs) {
        if (!name || def.name != name) continue;
        sk_dialog *d = new sk_dialog();
        d->def = def;
        d->normal = 0x07;
        d->field_attr = 0x70;
        d->border_attr = 0x07;
        d->current_attr = 0x0F;
        d->grid.assign(static_cast<size_t>(def.rows) * static_cast<size_t>(def.columns), sk::cell{' ', d->normal});
        d->cursor = step_from(d, -1, +1);
        kit.live++;
        kit.error.clear();
        sk::note("loaded " + def.name + " from " + file->name);
        return d;
    }
    kit.error = sk::near_dialog(file->name, file->dialogs, name ? name : "");
    if (kit.error.empty()) kit.error = file->name + ": no dialog \"" + sk::escaped(name ? name : "") + "\"";
    sk::note("refused " + kit.error);
    return nullptr;
}

void close_dialog(sk_dialog *d) {
    sk::trace("close_dialog");
    // A second close during a run stops here, so kit.live goes down once for each dialog.
    if (!d || d->closed) return;
    kit.live--;
    d->closed = true;
    if (!d->running) delete d;  // else the run ends and frees it
}

int current_field(sk_dialog *d) {
    sk::trace("current_field");
    return d && d->cursor >= 0 ? d->def.fields[d->cursor].number : -1;
}

// Only stores the values. Cells already drawn keep their old attributes until they are drawn
// again.
void set_attributes(sk_dialog *d, unsigned char normal, unsigned char field, unsigned char border) {
    sk::trace("set_attributes %d %d %d", normal, field, border);
    if (!d) return;
    d->normal = normal;
    d->field_attr = field;
    d->border_attr = border;
}

void set_attribute(sk_dialog *d, unsigned char current) {
    sk::trace("set_attribute %d", current);
    if (d) d->current_attr = current;
}

// Bit 0 lets run_dialog pass clicks on to the pointer handler; without it they are ignored.
void set_option(sk_dialog *d, int options) {
    sk::trace("set_option %d", options);
    if (d) d->options = options;
}

void set_pointer_handler(sk_dialog *d, sk_routine routine) {
    sk::trace("set_pointer_handler %s", !routine ? "null"
                                        : routine == reinterpret_cast<sk_routine>(pointer_routine) ? "pointer_routine"
                                                                                                  : "other");
    if (d) d->pointer = routine;
}

void set_key_handler(sk_dialog *d, sk_key_handler handler) {
    sk::trace("set_key_handler");
    if (d) d->handler = handler;
}

void goto_field(sk_dialog *d, int field) {
    sk::trace("goto_field %d", field);
    if (d) move_to(d, sk::find_field(d, field));
}

void field_up(sk_dialog *d) {
    sk::trace("field_up");
    if (d) move_to(d, vertical(d, -1));
}

void field_down(sk_dialog *d) {
    sk::trace("field_down");
    if (d) move_to(d, vertical(d, +1));
}

void next_field(sk_dialog *d) {
    sk::trace("next_field");
    if (d) move_to(d, step(d, +1));
}

void prev_field(sk_dialog *d) {
    sk::trace("prev_field");
    if (d) move_to(d, step(d, -1));
}

// The pointer leads into the field's own string, so it holds only until that text changes or the
// dialog is freed.
const char *get_field_text(sk_dialog *d, int field) {
    sk::trace("get_field_text %d", field);
    int i = sk::find_field(d, field);
    return i >= 0 ? d->def.fields[i].text.c_str() : "";
}

void set_field_text(sk_dialog *d, const char *text, int field) {
    // The test comes first so that the escaped copy is built only when someone is tracing.
    if (sk::tracing()) sk::trace("set_field_text %d %s", field, sk::escaped(text ? text : "").c_str());
    int i = sk::find_field(d, field);
    // The text is neither cut to the field's width nor drawn here; redraw_field or paint brings it
    // into the grid.
    if (i >= 0) d->def.fields[i].text = text ? text : "";
}

int run_dialog(sk_dialog *d) {
    sk::trace("run_dialog");
    if (kit.running) {
        // From a key handler, its own dialog's or another's: runs do not
        // nest, and the one going on keeps its keys, its terminal and its
        // picture.
        kit.error = "run_dialog: refused: a dialog is running already (" + kit.running->def.name +
                    "); runs do not nest";
        sk::trace("run_dialog -> %d", RUN_REFUSED);
        return RUN_REFUSED;
    }
    int result = CONTINUE, input;
    std::string reason;
    bool source = d && !d->closed && (kit.scripted || (sk::term_enabled() && sk::term_begin(d, reason)));
    if (!reason.empty()) kit.error = reason;
    if (source && !kit.scripted) sk::term_show(d);
    if (d) d->running = true;
    kit.running = d;
    while (source && result == CONTINUE && next_input(d, &input)) {
        if (SK_IS_END_RUN(input))
            result = SK_END_RUN_VALUE(input);
        else if (SK_IS_CLICK(input))
            result = (d->options & 1) && d->pointer
                         ? reinterpret_cast<pointer_fn>(d->pointer)(d, SK_CLICK_ROW(input), SK_CLICK_COLUMN(input), 1)
                         : CONTINUE;
        else
            result = dispatch(d, input);
        // Shown before the observer looks, so that it sees what the
        // operator sees.
        if (d->closed) result = 0;
        else if (!kit.scripted) sk::term_show(d);
        if (kit.observer) kit.observer(d, input);
    }
    if (result < 0) result = 0;  // out of input: as Escape
    // A cancel the operator gave wins over the keys read after it, also
    // where the run heard of it late: the console delivers a control event
    // on a thread of its own, which may come after the keys typed behind it.
    if (source && !kit.scripted && sk::term_interrupted()) result = 0;
    kit.running = nullptr;
    if (d) {
        d->running = false;
        kit.last_screen = sk::capture(d);
        if (d->closed) delete d;
    }
    kit.scripted = false;
    kit.script.clear();
    sk::term_end();
    sk::trace("run_dialog -> %d", result);
    return result;
}

int pointer_routine(sk_dialog *d, int row, int column, int buttons) {
    if (!d || !(buttons & 1)) return CONTINUE;
    int i = sk::field_at(d, row, column);
    if (i < 0 || !d->def.fields[i].selectable) return CONTINUE;
    move_to(d, i);
    // A click on a field becomes a select key sent through dispatch, so the dialog's handler sees
    // it first, as with a typed key.
    return dispatch(d, SK_KEY_SELECT);
}

int gmenu_select_routine(sk_dialog *d, int field) {
    int i = sk::find_field(d, field);
    if (i < 0) return CONTINUE;
    // Field number 0 ends the run with 1 whatever its exit value. For other fields an exit value
    // of 5 ends the run with 5, and a negative one keeps it going.
    if (field == 0) return 1;
    return d->def.fields[i].exit_value >= 0 ? d->def.fields[i].exit_value : CONTINUE;
}

int gmenu_key_routine(sk_dialog *d, int field, int key) {
    int i = sk::find_field(d, field);
    if (i < 0 || navigate(d, key)) return CONTINUE;
    sk_routine select = d->def.fields[i].funcs.select;
    if (key == SK_KEY_LEFT) move_to(d, step(d, -1));
    else if (key == SK_KEY_RIGHT) move_to(d, step(d, +1));
    else if ((key == SK_KEY_ENTER || key == SK_KEY_SELECT) && select)
        return reinterpret_cast<select_routine>(select)(d, field);
    return CONTINUE;
}

int string_key_routine(sk_dialog *d, int field, int key) {
    int i = sk::find_field(d, field);
    if (i < 0 || navigate(d, key)) return CONTINUE;
    // Tested before any editing, so field 0 acts as the button that ends the run and Enter
    // elsewhere only moves on.
    if (field == 0 && (key == SK_KEY_ENTER || key == SK_KEY_SELECT)) return 1;
    std::string &text = d->def.fields[i].text;
    int c = key & 0xFF;
    if (key == SK_KEY_ENTER) {
        move_to(d, step(d, +1));
    } else if (key == SK_KEY_BACKSPACE) {
        // pop_back on an empty string is undefined, hence the test.
        if (!text.empty()) text.pop_back();
        sk::draw_field(d, i);
    } else if (key != SK_KEY_SELECT && ((c >= 0x20 && c <= 0x7E) || c >= 0x80)) {
        // Width counts bytes, each taking one column. With width 3 and "abc" present, a further
        // character is dropped.
        if (static_cast<int>(text.size()) < d->def.fields[i].width) text += static_cast<char>(c);
        sk::draw_field(d, i);
    }
    return CONTINUE;
}

// kit.live is left alone, because dialogs still open will be counted down when they are closed.
void screenkit_reset(void) {
    kit.error.clear();
    kit.trace = nullptr;
    kit.observer = nullptr;
    kit.scripted = false;
    kit.script.clear();
    kit.last_screen.clear();
    kit.journal.clear();
    sk::forget_files();
    sk::term_end();
    sk::term_forget();
}

const char *screenkit_journal(void) { return kit.journal.c_str(); }

const char *screenkit_last_error(void) {
    kit.error = sk::message_text(kit.error);
    return kit.error.c_str();
}

int screenkit_live_dialogs(void) { return kit.live; }

void screenkit_set_keys(const int *keys, int count) {
    // Null keys switch scripting off, while a non-null pointer with count 0 is an empty script,
    // which ends the next run at once with 0.
    kit.scripted = keys != nullptr;
    kit.script.assign(keys, keys && count > 0 ? keys + count : keys);
    kit.next = 0;
}

int screenkit_use_terminal(void) {
    std::string reason;
    int r = sk::term_enable(reason);
    if (r) kit.error = reason;
    return r;
}

void screenkit_set_trace(screenkit_trace_fn fn) { kit.trace = fn; }

void screenkit_set_key_observer(screenkit_key_observer fn) { kit.observer = fn; }

const char *screenkit_last_screen(void) { return kit.last_screen.c_str(); }

}  // extern "C"
