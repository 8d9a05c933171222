/* screenkit: a small text-mode screen toolkit, the stand-in for the host's.
 *
 * Conventions:
 *  1. Handles are opaque pointers; null means failure. A failed open or
 *     load leaves its reason for screenkit_last_error().
 *  2. Fields are numbered as in the screen file. An operation on a field the
 *     dialog lacks does nothing; get_field_text() of one gives "".
 *  3. A dialog is self-contained: it stays usable after close_screen_file().
 *  4. Drawing goes to the dialog's character grid; the terminal front end,
 *     when one is in use, only presents that grid.
 *  5. run_dialog() takes keys from the scripted list or the terminal. The
 *     key handler sees every key first; a key it declines goes to the
 *     current field's key routine. Field 0 accepts (result 1), Escape
 *     cancels (result 0), a menu item with an exit value ends with that
 *     value, and a script that runs out ends the run as Escape does.
 *     A run reads the script set since the last run, else the terminal when
 *     screenkit_use_terminal() succeeded, else it ends at once with 0; keys
 *     a run leaves unread are dropped. A script entry made with SK_CLICK()
 *     reaches the pointer routine only when set_option() bit 0 is on and a
 *     pointer routine is set; pointer_routine() finds a field only inside
 *     the frame. Runs do not nest: run_dialog() called
 *     while a run goes on (from a key handler) returns -1 at once, with the
 *     reason for screenkit_last_error(), and the run going on keeps its keys
 *     and its terminal.
 *  6. Every function uses the platform's default (cdecl) convention; the
 *     ordinals of the operations are fixed in screenkit.def, and the
 *     control interface (screenkit_*) sits above them.
 */
#ifndef SCREENKIT_H
#define SCREENKIT_H

#include <stdint.h>

#if defined(_WIN32)
#if defined(SCREENKIT_BUILD)
#define SCREENKIT_API __declspec(dllexport)
#else
#define SCREENKIT_API __declspec(dllimport)
#endif
#else
#define SCREENKIT_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct sk_file sk_file;
typedef struct sk_dialog sk_dialog;

/* A routine of the toolkit's, taken by address into a symbol list or a
 * field-behaviour record. Its real signature is below. */
typedef void (*sk_routine)(void);

/* One entry of the symbol list handed to open_screen_file(). An entry whose
 * name begins with '$' opens a section; the list ends with an all-null entry.
 * Sections: "$0" field-behaviour records (data), "$10" window classes
 * (routine), "$5" borders (routine); any other "$n" holds nothing we use. */
typedef struct sk_symbol {
    const char *name;
    sk_routine routine;
    const void *data;
} sk_symbol;

/* A field-behaviour record: six pointer-sized slots. */
typedef struct sk_field_funcs {
    sk_routine key;     /* key routine: what a declined key does */
    sk_routine select;  /* activation of a menu item, or null */
    sk_routine draw;    /* draws the field's box */
    sk_routine reserved4;
    sk_routine reserved5;
    uintptr_t flags;    /* 0 for a menu item, 0xFFF1 for a text field */
} sk_field_funcs;

/* Called with the dialog and a key code (bits above the low 16 zero);
 * returns nonzero when it consumed the key. */
typedef unsigned char (*sk_key_handler)(sk_dialog *dialog, int key);

/* PC keyboard codes: scan code in the high byte, character in the low. */
enum {
    SK_KEY_ENTER = 0x1C0D,
    SK_KEY_ESCAPE = 0x011B,
    SK_KEY_TAB = 0x0F09,
    SK_KEY_SHIFT_TAB = 0x0F00,
    SK_KEY_BACKSPACE = 0x0E08,
    SK_KEY_HOME = 0x4700,
    SK_KEY_UP = 0x4800,
    SK_KEY_PAGE_UP = 0x4900,
    SK_KEY_LEFT = 0x4B00,
    SK_KEY_RIGHT = 0x4D00,
    SK_KEY_END = 0x4F00,
    SK_KEY_DOWN = 0x5000,
    SK_KEY_PAGE_DOWN = 0x5100,
    SK_KEY_INSERT = 0x5200,
    SK_KEY_DELETE = 0x5300,
    SK_KEY_SELECT = 0x4606 /* the select event, raised by the toolkit */
};

/* Script entries besides keys: a button-1 click at a cell of the dialog's
 * grid (row and column from 0, the border included). */
#define SK_CLICK(row, column) \
    ((int)(0x40000000u | (((unsigned)(row) & 0xFFFu) << 12) | ((unsigned)(column) & 0xFFFu)))
#define SK_IS_CLICK(code) (((unsigned)(code) & 0xC0000000u) == 0x40000000u)
#define SK_CLICK_ROW(code) ((int)(((unsigned)(code) >> 12) & 0xFFFu))
#define SK_CLICK_COLUMN(code) ((int)((unsigned)(code) & 0xFFFu))

/* A script entry that ends the run at once with VALUE (0 to 0xFFFF), past
 * the key handler: how a test plays a toolkit or screen file that ends a
 * dialog on its own. Key name "end-run:VALUE". */
#define SK_END_RUN(value) ((int)(0x80000000u | ((unsigned)(value) & 0xFFFFu)))
#define SK_IS_END_RUN(code) (((unsigned)(code) & 0xC0000000u) == 0x80000000u)
#define SK_END_RUN_VALUE(code) ((int)((unsigned)(code) & 0xFFFFu))

/* The message the window-class and border routines draw on. */
enum { SK_MSG_PAINT = 1 };

/* Operations (ordinal in brackets). Each call is traced, see below. */
SCREENKIT_API int key_char(int key);                                         /* [14] low byte of a key */
SCREENKIT_API sk_file *open_screen_file(const char *name, const sk_symbol *symbols); /* [23] null: see last_error */
SCREENKIT_API void close_screen_file(sk_file *file);                         /* [24] null is fine */
SCREENKIT_API sk_dialog *load_dialog(sk_file *file, const char *name, int mode); /* [25] mode 1 only; null: see last_error */
SCREENKIT_API int current_field(sk_dialog *dialog);                          /* [47] -1 if none */
SCREENKIT_API void set_attributes(sk_dialog *dialog, unsigned char normal,
                                  unsigned char field, unsigned char border); /* [55] shown at the next paint */
SCREENKIT_API void set_pointer_handler(sk_dialog *dialog, sk_routine routine); /* [59] called on clicks */
SCREENKIT_API void set_attribute(sk_dialog *dialog, unsigned char current);  /* [63] cursor field */
SCREENKIT_API void set_option(sk_dialog *dialog, int options);               /* [64] bit 0: pointer on */
SCREENKIT_API void set_key_handler(sk_dialog *dialog, sk_key_handler handler); /* [69] null: none */
SCREENKIT_API void paint(sk_dialog *dialog);                                 /* [78] redraws the whole grid */
SCREENKIT_API int run_dialog(sk_dialog *dialog);                             /* [89] 1 accepted, else other */
SCREENKIT_API void close_dialog(sk_dialog *dialog);                          /* [90] null is fine */
SCREENKIT_API void goto_field(sk_dialog *dialog, int field);                 /* [98] missing field: no move */
SCREENKIT_API void field_up(sk_dialog *dialog);                              /* [101] nearest row above */
SCREENKIT_API void field_down(sk_dialog *dialog);                            /* [102] nearest row below */
SCREENKIT_API void next_field(sk_dialog *dialog);                            /* [103] by number, wraps */
SCREENKIT_API void prev_field(sk_dialog *dialog);                            /* [104] by number, wraps */
SCREENKIT_API void redraw_field(sk_dialog *dialog, int field);               /* [113] into the grid */
SCREENKIT_API const char *get_field_text(sk_dialog *dialog, int field);      /* [129] never null */
SCREENKIT_API void set_field_text(sk_dialog *dialog, const char *text, int field); /* [139] copies; null = "" */

/* Routines taken by address (ordinal in brackets), with their real types.
 * A key or select routine returns -1 to keep the run going, or the value
 * that ends it; a draw or window routine returns 1 when it drew. */
SCREENKIT_API int window_class_routine(sk_dialog *dialog, int message);     /* [15] fills the window */
SCREENKIT_API int pointer_routine(sk_dialog *dialog, int row, int column, int buttons); /* [166] click: select */
SCREENKIT_API int gmenu_select_routine(sk_dialog *dialog, int field);       /* [179] activates */
SCREENKIT_API int gmenu_key_routine(sk_dialog *dialog, int field, int key); /* [181] */
SCREENKIT_API int string_key_routine(sk_dialog *dialog, int field, int key); /* [182] */
SCREENKIT_API int gmenu_draw_routine(sk_dialog *dialog, int field);         /* [185] */
SCREENKIT_API int string_draw_routine(sk_dialog *dialog, int field);        /* [203] */
SCREENKIT_API int border_routine(sk_dialog *dialog, int message);           /* [218] box and title */

/* Control interface, for the host program and the tests.
 *
 * Trace lines, one per operation call (numbers in decimal):
 *   key_char 0x3920                 the key in hex, four digits
 *   open_screen_file C:\x\a.L01     the name as given
 *   close_screen_file
 *   load_dialog popup 1
 *   current_field
 *   set_attributes 7 112 31
 *   set_pointer_handler pointer_routine   (or "other", or "null")
 *   set_attribute 15
 *   set_option 1
 *   set_key_handler
 *   paint
 *   run_dialog                      then, when it ends: run_dialog -> 1
 *   close_dialog
 *   goto_field 3
 *   field_up, field_down, next_field, prev_field
 *   redraw_field 4
 *   get_field_text 4
 *   set_field_text 4 \xFB           the text in C escapes: \\, \xHH for
 *                                   bytes outside 0x20..0x7E
 * Calls the toolkit makes for itself (cursor moves on keys, drawing) are
 * not traced. */
typedef void (*screenkit_trace_fn)(const char *line);
typedef void (*screenkit_key_observer)(sk_dialog *dialog, int key);

SCREENKIT_API void screenkit_reset(void);               /* forget script, reason, trace, observer, snapshot, terminal,
                                                           handed list; refusal off */
SCREENKIT_API const char *screenkit_last_error(void);   /* "file:line: what"; "" after success */
SCREENKIT_API int screenkit_open_files(void);           /* screen files open now */
SCREENKIT_API int screenkit_live_dialogs(void);         /* dialogs loaded and not closed */
SCREENKIT_API void screenkit_set_keys(const int *keys, int count); /* the next run's script; null: none */
SCREENKIT_API int screenkit_use_terminal(void);         /* 0, or -1 with a reason: no terminal */
SCREENKIT_API int screenkit_key_code(const char *name); /* "enter", "x", "0x1c0d", "click:3,5", "end-run:1"; -1 unknown */
SCREENKIT_API void screenkit_set_trace(screenkit_trace_fn fn);      /* one line per operation */
SCREENKIT_API void screenkit_set_key_observer(screenkit_key_observer fn); /* after each scripted/typed input */
SCREENKIT_API int screenkit_capture(sk_dialog *dialog, char *out, int size); /* UTF-8 grid; length or -1 */
SCREENKIT_API const char *screenkit_last_screen(void);  /* grid as the last run ended, UTF-8; "" if none */
SCREENKIT_API int screenkit_attribute(sk_dialog *dialog, int row, int column); /* a cell's; -1 outside */
/* The printable ASCII character a grid byte (code page 437) is drawn as on a
 * terminal that cannot show its own character: the mark 0xFB as '*'. */
SCREENKIT_API int screenkit_ascii_glyph(int byte);
/* What became of each screen file and dialog since the last reset, one line
 * each: "opened FILE", "refused FILE: why" (FILE:LINE: why for a fault in
 * the file), "loaded DIALOG from FILE". */
SCREENKIT_API const char *screenkit_journal(void);
#if defined(_WIN32)
/* The PC key code the console front end makes of a key-down record with
 * these members (wVirtualKeyCode, uChar.UnicodeChar, dwControlKeyState):
 * -1 for a key it ignores, -2 for Ctrl-C, which cancels the dialog. */
SCREENKIT_API int screenkit_console_key(unsigned virtual_key, unsigned character, unsigned control_state);
#endif
#if !defined(_WIN32)
/* The terminal front end's reading of what curses' getch() gave, CODES
 * oldest first: the PC key code they begin with, -1 for a key or escape
 * sequence that does nothing, -2 for Ctrl-C (a cancel), -3 for Ctrl-Z (a
 * stop). *USED gets how many codes that took, 0 when CODES are only the
 * beginning of a sequence and WHOLE is 0 (more may come). */
SCREENKIT_API int screenkit_terminal_key(const int *codes, int count, int whole, int *used);
#endif
/* The symbol list handed to the latest open_screen_file() since the last
 * reset or the last screenkit_refuse_files(1), whether or not the file
 * opened; null if none. It is the caller's memory (a plug-in's list lives
 * as long as the plug-in stays loaded): how the host program's checker and
 * the tools that open screen files as the plug-ins do get the plug-in's own
 * list, and nothing that can drift from it. */
SCREENKIT_API const sk_symbol *screenkit_handed_symbols(void);
/* A failure switch: while ON is nonzero every open_screen_file() fails,
 * leaving "NAME: refused: ..." as its reason, and still records the list it
 * was handed. Switching it on forgets the list handed before, so that one
 * setup_parms() call under it hands the plug-in's list over without running
 * a dialog. screenkit_reset() switches it off. */
SCREENKIT_API void screenkit_refuse_files(int on);
/* 0 when FILE opens with SYMBOLS and its DIALOG has every one of FIELDS and
 * a menu item as field 0; else 1. REPORT gets every problem, one a line
 * ("file:line: what"), and then what works against a plug-in whose option
 * fields are FIELDS but 0 ("file:line: warning: ..."), fields it does not
 * use ("file:line: note: ...") and bytes that look like UTF-8. */
SCREENKIT_API int screenkit_check(const char *file, const sk_symbol *symbols, const char *dialog,
                                  const int *fields, int field_count, char *report, int size);
/* Converts the screen file FROM, written as UTF-8, to code page 437 in TO,
 * the same on every platform; a leading byte-order mark is left out. On
 * Windows the names are UTF-8 where they are valid UTF-8, else ANSI text.
 * TO is refused when it is FROM, a symbolic link, a directory, read-only,
 * or on Linux a device or a FIFO (which a rename would make a file).
 * A character code page 437 lacks gets its stand-in, each said in REPORT
 * ("file:line: note: ..."). 0 when TO was written whole; else 1, and
 * nothing written: REPORT names every character without a stand-in and
 * every byte that is not UTF-8, with its line. Each text that is cut once
 * converted is said with its line ("file:line: warning: once converted,
 * ..."). REPORT, as the checker's, holds whole lines and says where it
 * stops when it does not fit; its last line, what became of TO, is kept. */
SCREENKIT_API int screenkit_convert(const char *from, const char *to, char *report, int size);
/* As screenkit_convert, with FROM read in the 8-bit ENCODING (windows-1252,
 * iso-8859-1, iso-8859-2, iso-8859-15, cp850, cp852; any case), decoded by
 * the platform's converter; null ENCODING reads UTF-8, or UTF-16 where the
 * file opens with its byte-order mark. A name it does not know is refused
 * with 1 and the list in REPORT. */
SCREENKIT_API int screenkit_convert_from(const char *from, const char *encoding, const char *to, char *report,
                                         int size);

#ifdef __cplusplus
}
#endif

#endif
