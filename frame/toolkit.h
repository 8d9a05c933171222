/* The plug-ins' view of the screen toolkit, bound by ordinal (screenkit.def).
 *
 * 1. Handles are opaque and pointer-sized; null means failure.
 * 2. Fields are numbered from 0 as in the screen file.
 * 3. Some routines are only ever taken by address, into the screen symbol
 *    list and the field-behaviour records. They are declared dllimport on
 *    Windows so that the address taken is the routine's own in the
 *    toolkit, not a thunk in the plug-in: the toolkit compares them.
 */
#ifndef FRAME_TOOLKIT_H
#define FRAME_TOOLKIT_H

#include <stdint.h>

#include "host_library.h" /* FRAME_IMPORT */

extern "C" {

typedef struct tk_file tk_file;
typedef struct tk_dialog tk_dialog;
typedef void (*tk_routine)(void);

/* Called with the dialog and the key before the toolkit handles the key;
 * true when it consumed the key. */
typedef unsigned char (*tk_key_handler)(tk_dialog *dialog, int key);

/* An entry of the screen symbol list: name, routine, data. */
struct tk_symbol {
    const char *name;
    tk_routine routine;
    const void *data;
};

/* A field-behaviour record: six pointer-sized slots in the toolkit's order. */
struct field_funcs {
    tk_routine slot1;
    tk_routine slot2;
    tk_routine slot3;
    tk_routine slot4;
    tk_routine slot5;
    uintptr_t slot6;
};

/* 16-bit PC key codes: scan code high, character low. */
enum {
    KEY_ENTER = 0x1C0D,
    KEY_TAB = 0x0F09,
    KEY_SHIFT_TAB = 0x0F00,
    KEY_HOME = 0x4700,
    KEY_UP = 0x4800,
    KEY_END = 0x4F00,
    KEY_DOWN = 0x5000,
    KEY_SELECT = 0x4606 /* the toolkit's select event, for the current field */
};

FRAME_IMPORT int key_char(int key);                                           /* 14 */
FRAME_IMPORT tk_file *open_screen_file(const char *name, const tk_symbol *symbols); /* 23 */
FRAME_IMPORT void close_screen_file(tk_file *file);                           /* 24 */
FRAME_IMPORT tk_dialog *load_dialog(tk_file *file, const char *name, int mode); /* 25 */
FRAME_IMPORT int current_field(tk_dialog *dialog);                            /* 47 */
FRAME_IMPORT void set_attributes(tk_dialog *dialog, unsigned char a, unsigned char b,
                                 unsigned char c);                            /* 55 */
FRAME_IMPORT void set_pointer_handler(tk_dialog *dialog, tk_routine routine); /* 59 */
FRAME_IMPORT void set_attribute(tk_dialog *dialog, unsigned char attribute);  /* 63 */
FRAME_IMPORT void set_option(tk_dialog *dialog, int option);                  /* 64 */
FRAME_IMPORT void set_key_handler(tk_dialog *dialog, tk_key_handler handler); /* 69 */
FRAME_IMPORT void paint(tk_dialog *dialog);                                   /* 78 */
FRAME_IMPORT int run_dialog(tk_dialog *dialog);                               /* 89: 1 accepted */
FRAME_IMPORT void close_dialog(tk_dialog *dialog);                            /* 90 */
FRAME_IMPORT void goto_field(tk_dialog *dialog, int field);                   /* 98 */
FRAME_IMPORT void field_up(tk_dialog *dialog);                                /* 101 */
FRAME_IMPORT void field_down(tk_dialog *dialog);                              /* 102 */
FRAME_IMPORT void next_field(tk_dialog *dialog);                              /* 103 */
FRAME_IMPORT void prev_field(tk_dialog *dialog);                              /* 104 */
FRAME_IMPORT void redraw_field(tk_dialog *dialog, int field);                 /* 113 */
FRAME_IMPORT const char *get_field_text(tk_dialog *dialog, int field);        /* 129 */
FRAME_IMPORT void set_field_text(tk_dialog *dialog, const char *text, int field); /* 139 */

/* Taken only by address. */
FRAME_IMPORT void window_class_routine(void); /* 15 */
FRAME_IMPORT void pointer_routine(void);      /* 166 */
FRAME_IMPORT void gmenu_select_routine(void); /* 179 */
FRAME_IMPORT void gmenu_key_routine(void);    /* 181 */
FRAME_IMPORT void string_key_routine(void);   /* 182 */
FRAME_IMPORT void gmenu_draw_routine(void);   /* 185 */
FRAME_IMPORT void string_draw_routine(void);  /* 203 */
FRAME_IMPORT void border_routine(void);       /* 218 */
}

#endif
