// The terminal front end: presents a dialog's grid through ncurses and turns
// what is typed or clicked into PC key codes. Windows builds have none.
#include <string.h>

#include "internal.h"

// US-layout scan codes, by scan code: the unshifted and the shifted character.
static const char unshifted[] = "\0\0" "1234567890-=" "\0\0" "qwertyuiop[]" "\0\0" "asdfghjkl;'`" "\0\\"
                                "zxcvbnm,./" "\0*\0 ";
static const char shifted[] = "\0\0" "!@#$%^&*()_+" "\0\0" "QWERTYUIOP{}" "\0\0" "ASDFGHJKL:\"~" "\0|"
                              "ZXCVBNM<>?" "\0*\0 ";

int sk::pc_key(int ch) {
    if (ch < 0x20 || ch > 0x7E) return -1;
    for (int scan = 0; scan < static_cast<int>(sizeof unshifted) - 1; scan++)
        if (unshifted[scan] == ch || shifted[scan] == ch) return scan << 8 | ch;
    return -1;
}

#if defined(_WIN32)

int sk::term_enable(std::string &reason) {
    reason = "screenkit_use_terminal: this build has no terminal front end (Windows)";
    return -1;
}
bool sk::term_enabled() { return false; }
bool sk::term_begin(const sk_dialog *, std::string &) { return false; }
void sk::term_show(const sk_dialog *) {}
bool sk::term_read(const sk_dialog *, int *) { return false; }
void sk::term_end() {}
void sk::term_forget() {}

#else

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <locale.h>
#include <unistd.h>

namespace {

struct term_state {
    bool enabled;
    SCREEN *screen;
    bool colours;
    int top, left;  // where the grid's first cell is on the screen
} term = {false, nullptr, false, 0, 0};

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) in curses terms.
const short curses_colour[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

attr_t attributes(unsigned char pc, short *pair) {
    int fg = pc & 7, bg = (pc >> 4) & 7;
    attr_t a = pc & 8 ? A_BOLD : A_NORMAL;
    *pair = 0;
    if (term.colours) *pair = static_cast<short>(1 + bg * 8 + fg);
    else if (bg) a |= A_REVERSE;
    return a;
}

int decode(int ch) {
    switch (ch) {
    case KEY_UP: return SK_KEY_UP;
    case KEY_DOWN: return SK_KEY_DOWN;
    case KEY_LEFT: return SK_KEY_LEFT;
    case KEY_RIGHT: return SK_KEY_RIGHT;
    case KEY_HOME: return SK_KEY_HOME;
    case KEY_END: return SK_KEY_END;
    case KEY_PPAGE: return SK_KEY_PAGE_UP;
    case KEY_NPAGE: return SK_KEY_PAGE_DOWN;
    case KEY_IC: return SK_KEY_INSERT;
    case KEY_DC: return SK_KEY_DELETE;
    case KEY_BTAB: return SK_KEY_SHIFT_TAB;
    case '\t': return SK_KEY_TAB;
    case '\n': case '\r': case KEY_ENTER: return SK_KEY_ENTER;
    case 27: return SK_KEY_ESCAPE;
    case KEY_BACKSPACE: case 127: case 8: return SK_KEY_BACKSPACE;
    default: return sk::pc_key(ch);
    }
}

}  // namespace

int sk::term_enable(std::string &reason) {
    if (!isatty(0) || !isatty(1)) {
        reason = "screenkit_use_terminal: standard input or output is not a terminal";
        return -1;
    }
    term.enabled = true;
    return 0;
}

bool sk::term_enabled() { return term.enabled; }

bool sk::term_begin(const sk_dialog *d, std::string &reason) {
    bool pointer = (d->options & 1) && d->pointer;
    if (term.screen) {
        mousemask(pointer ? BUTTON1_PRESSED | BUTTON1_CLICKED : 0, nullptr);
        return true;
    }
    // Wide characters need the user's locale; a program left in "C" gets it.
    const char *locale = setlocale(LC_CTYPE, nullptr);
    if (!locale || !strcmp(locale, "C")) setlocale(LC_CTYPE, "");
    term.screen = newterm(nullptr, stdout, stdin);
    if (!term.screen) {
        reason = "screenkit: the terminal cannot be used (TERM unknown?)";
        return false;
    }
    set_escdelay(25);
    cbreak();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    curs_set(0);
    term.colours = has_colors() && start_color() == OK && COLOR_PAIRS > 64;
    for (short bg = 0; term.colours && bg < 8; bg++)
        for (short fg = 0; fg < 8; fg++)
            init_pair(static_cast<short>(1 + bg * 8 + fg), curses_colour[fg], curses_colour[bg]);
    mouseinterval(0);
    mousemask(pointer ? BUTTON1_PRESSED | BUTTON1_CLICKED : 0, nullptr);
    return true;
}

void sk::term_show(const sk_dialog *d) {
    if (!term.screen) return;
    erase();
    term.top = LINES > d->def.rows ? (LINES - d->def.rows) / 2 : 0;
    term.left = COLS > d->def.columns ? (COLS - d->def.columns) / 2 : 0;
    for (int r = 0; r < d->def.rows; r++) {
        for (int c = 0; c < d->def.columns; c++) {
            const sk::cell &cell = sk::cell_at(d, r, c);
            short pair;
            attr_t a = attributes(cell.attr, &pair);
            wchar_t ch[2] = {static_cast<wchar_t>(sk::glyph(cell.ch)), 0};
            cchar_t cc;
            setcchar(&cc, ch, a, pair, nullptr);
            mvadd_wch(term.top + r, term.left + c, &cc);
        }
    }
    refresh();
}

bool sk::term_read(const sk_dialog *d, int *input) {
    if (!term.screen) return false;
    for (;;) {
        int ch = getch();
        if (ch == ERR) return false;
        if (ch == KEY_RESIZE) {
            term_show(d);
            continue;
        }
        MEVENT event;
        if (ch == KEY_MOUSE) {
            if (getmouse(&event) == OK && (event.bstate & (BUTTON1_PRESSED | BUTTON1_CLICKED)) &&
                event.y >= term.top && event.x >= term.left) {
                *input = SK_CLICK(event.y - term.top, event.x - term.left);
                return true;
            }
            continue;
        }
        int key = decode(ch);
        if (key >= 0) {
            *input = key;
            return true;
        }
    }
}

void sk::term_end() {
    if (!term.screen) return;
    endwin();
    delscreen(term.screen);
    term.screen = nullptr;
}

void sk::term_forget() { term.enabled = false; }

#endif
