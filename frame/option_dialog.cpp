// setup_parms: the option dialog's whole flow, the screen tables the toolkit
// reads the screen file with, and the key rules both deliverables share.
#include <stdio.h>
#include <string.h>

#include "frame.h"
#include "plugin.h"
#include "report.h"
#include "scan.h"

frame_state frame;

const char mark_text[] = "\xFB";

static field_funcs my_gmenu_funcs = {nullptr, nullptr, nullptr, nullptr, nullptr, 0};
static field_funcs my_string_funcs = {nullptr, nullptr, nullptr, nullptr, nullptr, 0xFFF1};

// Each "$" name opens a section of the entries that follow it.
static tk_symbol screen_symbols[] = {
    {"$0", nullptr, nullptr},
    {"my_gmenu_funcs", nullptr, &my_gmenu_funcs},
    {"my_string_funcs", nullptr, &my_string_funcs},
    {"$9", nullptr, nullptr},
    {"$10", nullptr, nullptr},
    {"sedwin_Class", nullptr, nullptr},
    {"$5", nullptr, nullptr},
    {"bd_prompt", nullptr, nullptr},
    {"$6", nullptr, nullptr},
    {"$1", nullptr, nullptr},
    {"$4", nullptr, nullptr},
    {"$2", nullptr, nullptr},
    {"$8", nullptr, nullptr},
    {nullptr, nullptr, nullptr},
};
static_assert(sizeof screen_symbols / sizeof screen_symbols[0] == 14, "14 entries");

void fill_screen_tables(void) {
    entry_hook();
    my_gmenu_funcs.slot1 = gmenu_key_routine;
    my_gmenu_funcs.slot2 = gmenu_select_routine;
    my_gmenu_funcs.slot3 = gmenu_draw_routine;
    my_string_funcs.slot1 = string_key_routine;
    my_string_funcs.slot3 = string_draw_routine;
    screen_symbols[5].routine = window_class_routine;
    screen_symbols[7].routine = border_routine;
}

// Home directory, base and screen set, as in ‹D:\APP\DLLS\XFER\Framing_.L01›:
// at least two digits, so -1 gives ‹-01›. (The host's own "%0.2d" means the
// same: a precision makes printf ignore the 0 flag.)
#define screen_name_format "%sDLLS\\XFER\\%s.L%.2d"

// Writes the screen-file name of `screen_set` into work_buffer. A name that
// does not fit is never cut short and opened: work_buffer then holds its
// tail, for the report, and the result is false.
static bool write_screen_name(int screen_set) {
    entry_hook();
    const char *home = home_directory();
    char rest[48];  // all of the name after the home directory
    sprintf(rest, screen_name_format, "", plugin.screen_base, screen_set);
    size_t home_length = strlen(home);
    size_t rest_length = strlen(rest);
    bool fits = home_length + rest_length < WORK_BUFFER_SIZE;
    size_t kept = fits ? home_length : WORK_BUFFER_SIZE - 1 - rest_length;
    memcpy(frame.work_buffer, home + home_length - kept, kept);
    memcpy(frame.work_buffer + kept, rest, rest_length + 1);
    return fits;
}

static tk_file *open_screen_set(int screen_set) {
    entry_hook();
    if (!write_screen_name(screen_set)) return nullptr;
    return open_screen_file(frame.work_buffer, screen_symbols);
}

static void scan_parameters(const char *parameters) {
    entry_hook();
    const char *cursor = next_token(parameters, frame.work_buffer, TOKEN_LIMIT);
    while (cursor != SCAN_END) {
        options_token(frame.work_buffer);
        cursor = next_token(cursor, frame.work_buffer, TOKEN_LIMIT);
    }
}

// The one place that lends the host's active_window to the dialog.
static int run_modal(void) {
    entry_hook();
    void *saved = frame.context->active_window;
    frame.context->active_window = frame.dialog;
    frame.answer_composed = false;
    int result = run_dialog(frame.dialog);
    frame.context->active_window = saved;
    return result;
}

int setup_parms(void * /*instance*/, host_context *context, char *parameters) {
    entry_hook();
    frame.context = context;

    tk_file *file = open_screen_set(context->preferences->screen_set);
    if (file == nullptr) {
        file = open_screen_set(context->settings->fallback_screen_set);
        if (file == nullptr) {
            report_error(context->source->source_name, REPORT_NO_SCREEN_FILE, frame.work_buffer);
            return 2;
        }
    }
    frame.dialog = load_dialog(file, "popup", 1);
    close_screen_file(file);
    if (frame.dialog == nullptr) {
        report_error(context->source->source_name, REPORT_NO_DIALOG, frame.work_buffer);
        return 2;
    }

    const host_settings *settings = context->settings;
    set_attributes(frame.dialog, settings->attribute_2, settings->attribute_0, settings->attribute_3);
    options_initial_marks();
    scan_parameters(parameters);
    set_attribute(frame.dialog, settings->attribute_1);
    set_option(frame.dialog, 1);
    set_pointer_handler(frame.dialog, pointer_routine);
    set_key_handler(frame.dialog, option_key_handler);
    goto_field(frame.dialog, options_initial_field());
    paint(frame.dialog);

    int result = run_modal();
    // Only a composed answer may reach the host's buffer, whatever ended
    // the run: work_buffer may still hold a token or the file name.
    if (result == 1 && !frame.answer_composed) frame_compose_answer();
    close_dialog(frame.dialog);
    frame.dialog = nullptr;

    if (result != 1) return 1;
    // At most ANSWER_LIMIT characters and the terminator: the host's buffer
    // holds 4 bytes or more.
    if (parameters != nullptr) memcpy(parameters, frame.work_buffer, strlen(frame.work_buffer) + 1);
    return 0;
}

bool is_marked(int field) {
    entry_hook();
    return static_cast<unsigned char>(get_field_text(frame.dialog, field)[0]) == 0xFB;
}

void frame_compose_answer(void) {
    entry_hook();
    const char *answer = options_answer();
    size_t length = strlen(answer);
    if (length > ANSWER_LIMIT) length = ANSWER_LIMIT;
    memcpy(frame.work_buffer, answer, length);
    frame.work_buffer[length] = '\0';
    frame.answer_composed = true;
}

static int option_index(const option_keys *keys, int field) {
    entry_hook();
    for (int i = 0; i < keys->count; i++)
        if (keys->fields[i] == field) return i;
    return -1;
}

unsigned char handle_option_key(const option_keys *keys, tk_dialog *dialog, int key) {
    entry_hook();
    int field = current_field(dialog);
    int index = option_index(keys, field);

    if (key == KEY_ENTER && index >= 0) {
        goto_field(dialog, index + 1 < keys->count ? keys->fields[index + 1] : 0);
        return 1;
    }
    if ((key == KEY_ENTER || key == KEY_SELECT) && field == 0) {
        frame_compose_answer();
        return 0;  // the toolkit goes on to accept
    }
    if (key == KEY_SELECT && index >= 0) {
        keys->on_select(field);
        return 0;
    }
    switch (key) {
    case KEY_UP: field_up(dialog); return 1;
    case KEY_DOWN: field_down(dialog); return 1;
    case KEY_TAB: next_field(dialog); return 1;
    case KEY_SHIFT_TAB: prev_field(dialog); return 1;
    case KEY_HOME: goto_field(dialog, keys->fields[0]); return 1;
    case KEY_END: goto_field(dialog, 0); return 1;
    default: break;
    }
    if (index >= 0) {
        int c = key_char(key);
        if (c >= 0x20 && c <= 0x7E) {
            if (c == ' ') keys->on_space(field);
            return 1;  // other printable keys do nothing in an option field
        }
    }
    return 0;
}
