// The terminal front end: presents a dialog's grid through ncurses and turns
// what is typed or clicked into PC key codes. Windows has console.cpp.
#include <string.h>

#include "internal.h"

#if !defined(_WIN32)  // Windows: console.cpp

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <errno.h>
#include <limits.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <wchar.h>

namespace {

// The dialog is drawn on the controlling terminal, not on standard output,
// so that a script can capture the results while the operator uses it.
struct term_state {
    bool enabled;
    FILE *in, *out;     // /dev/tty, while enabled
    SCREEN *screen;
    bool colours;
    int top, left;      // where the grid's first cell is on the screen
    bool too_small;     // the terminal shows the size message, not the dialog
    struct sigaction old_interrupt;
} term = {false, nullptr, nullptr, nullptr, false, 0, 0, false, {}};

volatile sig_atomic_t interrupted = 0;

void on_interrupt(int) { interrupted = 1; }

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

// A grid byte as the terminal can show it: its own character where the
// locale can encode it, else its ASCII stand-in.
wchar_t shown(unsigned char ch) {
    wchar_t wide = static_cast<wchar_t>(sk::glyph(ch));
    if (wide < 0x80) return wide;
    char bytes[MB_LEN_MAX];
    mbstate_t state = {};
    return wcrtomb(bytes, wide, &state) == static_cast<size_t>(-1) ? static_cast<wchar_t>(sk::ascii_glyph(ch)) : wide;
}

void close_tty() {
    if (term.in) fclose(term.in);
    if (term.out) fclose(term.out);
    term.in = term.out = nullptr;
}

}  // namespace

int sk::term_enable(std::string &reason) {
    if (term.enabled) return 0;
    term.in = fopen("/dev/tty", "r");
    term.out = term.in ? fopen("/dev/tty", "w") : nullptr;
    if (!term.out) {
        reason = std::string("no controlling terminal (/dev/tty: ") + strerror(errno) + ")";
        close_tty();
        return -1;
    }
    reason = sk::term_unusable(fileno(term.out));
    if (!reason.empty()) {
        close_tty();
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
    // An interrupt (Ctrl-C, or SIGINT from elsewhere) cancels the dialog;
    // set before curses looks, so that it leaves SIGINT to us.
    interrupted = 0;
    struct sigaction action = {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &term.old_interrupt);
    term.screen = newterm(nullptr, term.out, term.in);
    if (!term.screen) {
        sigaction(SIGINT, &term.old_interrupt, nullptr);
        reason = "screenkit: the terminal cannot be used";
        return false;
    }
    set_escdelay(25);
    // Ctrl-C comes as a character, not as a signal to the whole process
    // group, so a program reading our results through a pipe lives on.
    raw();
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
    term.too_small = LINES < d->def.rows || COLS < d->def.columns;
    if (term.too_small) {  // what it needs instead, until it is enlarged
        std::vector<std::string> lines = sk::too_small(d, LINES, COLS);
        for (size_t i = 0; i < lines.size(); i++) mvaddstr(static_cast<int>(i), 0, lines[i].c_str());
        refresh();
        return;
    }
    term.top = (LINES - d->def.rows) / 2;
    term.left = (COLS - d->def.columns) / 2;
    for (int r = 0; r < d->def.rows; r++) {
        for (int c = 0; c < d->def.columns; c++) {
            const sk::cell &cell = sk::cell_at(d, r, c);
            short pair;
            attr_t a = attributes(cell.attr, &pair);
            wchar_t ch[2] = {shown(cell.ch), 0};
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
        if (ch == 3 /* Ctrl-C */) interrupted = 1;
        if (interrupted) {
            *input = SK_END_RUN(0);  // as the operator left the dialog
            return true;
        }
        if (ch == ERR) {
            // A signal (a resize among them) interrupts the read without
            // ending anything; only a terminal that is gone does.
            struct pollfd p = {fileno(term.in), POLLIN, 0};
            if (poll(&p, 1, 0) < 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL))) return false;
            continue;
        }
        if (ch == KEY_RESIZE) {
            term_show(d);
            continue;
        }
        int key = decode(ch);
        if (term.too_small) {  // only Escape, to cancel
            if (key == SK_KEY_ESCAPE) {
                *input = key;
                return true;
            }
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
    sigaction(SIGINT, &term.old_interrupt, nullptr);
}

void sk::term_forget() {
    term_end();
    close_tty();
    term.enabled = false;
}

#endif
