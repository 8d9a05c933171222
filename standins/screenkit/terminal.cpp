// The terminal front end: presents a dialog's grid through ncurses and turns
// what is typed or clicked into PC key codes. Windows has console.cpp.
#include <string.h>

#include "internal.h"

#if !defined(_WIN32)  // Windows: console.cpp

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <wchar.h>

namespace {

// What a signal does while a dialog is on the terminal.
enum signal_rule {
    CANCEL,   // the operator's cancel, with the usual output: SIGINT, SIGTERM, SIGHUP
    FATAL,    // the terminal put back, then the signal as it would have been
    STOP,     // the terminal put back, stopped; set up and redrawn on continue
    RESUME,   // continued, by whoever stopped it: set up and redrawn
};

constexpr struct {
    int number;
    signal_rule rule;
} handled[] = {
    {SIGINT, CANCEL}, {SIGTERM, CANCEL}, {SIGHUP, CANCEL},
    {SIGQUIT, FATAL}, {SIGSEGV, FATAL}, {SIGBUS, FATAL}, {SIGFPE, FATAL}, {SIGILL, FATAL},
    {SIGABRT, FATAL}, {SIGTRAP, FATAL}, {SIGSYS, FATAL}, {SIGPIPE, FATAL}, {SIGALRM, FATAL},
    {SIGUSR1, FATAL}, {SIGUSR2, FATAL}, {SIGXCPU, FATAL}, {SIGXFSZ, FATAL}, {SIGVTALRM, FATAL},
    {SIGPROF, FATAL},
    {SIGTSTP, STOP}, {SIGCONT, RESUME},
};
enum { HANDLED = sizeof handled / sizeof handled[0], TSTP_INDEX = HANDLED - 2 };
static_assert(handled[TSTP_INDEX].number == SIGTSTP, "TSTP_INDEX names SIGTSTP's row");

// The dialog is drawn on the controlling terminal, not on standard output,
// so that a script can capture the results while the operator uses it.
struct term_state {
    bool enabled;
    FILE *in, *out;     // /dev/tty, while enabled
    SCREEN *screen;
    bool colours;
    short pairs[64];    // the colour pair of each PC colour (background * 8 + foreground), 0: none yet
    short next_pair;
    int top, left;      // where the grid's first cell is on the screen
    bool too_small;     // the terminal shows the size message, not the dialog
    mmask_t mouse;
    struct termios before;          // the terminal as it was before the run
    bool have_before;
    char leave[160];                // what puts the terminal's modes back, for a signal handler
    size_t leave_length;
    int wake[2];                    // a signal's note to the reading loop
    bool installed[HANDLED];        // whether the run took the signal over
    struct sigaction old[HANDLED];  // and what it did before
} term = {false, nullptr, nullptr, nullptr, false, {}, 0, 0, 0, false, 0, {}, false, {}, 0, {-1, -1}, {}, {}};

volatile sig_atomic_t interrupted = 0, stop_asked = 0, continued = 0;
struct sigaction winch_before;  // the caller's, put back after the run, curses' own handler gone with it
struct sigaction curses_winch;  // curses' own resize handler, which ours calls first
bool winch_wrapped = false;

void wake_reader() {
    if (term.wake[1] >= 0) {
        int saved = errno;
        ssize_t written = write(term.wake[1], "", 1);
        (void)written;  // a full pipe has the note already
        errno = saved;
    }
}

// Only what is safe in a signal handler: the terminal's modes back with
// write and tcsetattr.
void put_terminal_back() {
    if (term.out && term.leave_length) {
        ssize_t written = write(fileno(term.out), term.leave, term.leave_length);
        (void)written;
    }
    if (term.in && term.have_before) tcsetattr(fileno(term.in), TCSADRAIN, &term.before);
}

void on_signal(int number) {
    for (int i = 0; i < HANDLED; i++) {
        if (handled[i].number != number) continue;
        switch (handled[i].rule) {
        case CANCEL: interrupted = 1; break;
        case STOP: stop_asked = 1; break;
        case RESUME: continued = 1; break;
        case FATAL:
            // The default action again (SA_RESETHAND), which was the
            // caller's; delivered at once, as SA_NODEFER leaves it unblocked.
            put_terminal_back();
            raise(number);
            return;
        }
    }
    wake_reader();
}

// A resize: curses notes it, and the reading loop wakes to see it.
void on_resize(int number) {
    if (curses_winch.sa_handler != SIG_DFL && curses_winch.sa_handler != SIG_IGN) curses_winch.sa_handler(number);
    wake_reader();
}

void wrap_resize() {
    struct sigaction action = {};
    action.sa_handler = on_resize;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    winch_wrapped = sigaction(SIGWINCH, nullptr, &curses_winch) == 0 && !(curses_winch.sa_flags & SA_SIGINFO) &&
                    sigaction(SIGWINCH, &action, nullptr) == 0;
}

void unwrap_resize() {
    if (winch_wrapped) sigaction(SIGWINCH, &winch_before, nullptr);
    winch_wrapped = false;
}

void take_signals() {
    interrupted = stop_asked = continued = 0;
    for (int i = 0; i < HANDLED; i++) {
        struct sigaction now;
        term.installed[i] = false;
        if (sigaction(handled[i].number, nullptr, &now) != 0) continue;
        // A signal the caller ignores stays ignored (nohup's SIGHUP); a
        // fatal one the caller handles (a sanitizer's SIGSEGV) stays theirs.
        if (now.sa_handler == SIG_IGN) continue;
        if (handled[i].rule != CANCEL && now.sa_handler != SIG_DFL) continue;
        struct sigaction action = {};
        action.sa_handler = on_signal;
        sigemptyset(&action.sa_mask);
        if (handled[i].rule == FATAL) action.sa_flags = SA_RESETHAND | SA_NODEFER;
        if (sigaction(handled[i].number, &action, &term.old[i]) == 0) term.installed[i] = true;
    }
}

void give_signals_back() {
    for (int i = 0; i < HANDLED; i++)
        if (term.installed[i]) sigaction(handled[i].number, &term.old[i], nullptr);
}

// The terminal strings that undo what the run set, from the terminal's own
// description, kept where a signal handler can write them.
void note_leave_strings(bool mouse) {
    term.leave_length = 0;
    const char *names[] = {"sgr0", "cnorm", "rmkx", "rmcup"};
    std::string leave;
    if (mouse) leave += "\033[?1000l\033[?1002l\033[?1006l";
    for (const char *name : names) {
        char capability[8];
        snprintf(capability, sizeof capability, "%s", name);
        const char *s = tigetstr(capability);
        if (s && s != reinterpret_cast<char *>(-1)) leave += s;
    }
    if (leave.size() < sizeof term.leave) {
        memcpy(term.leave, leave.data(), leave.size());
        term.leave_length = leave.size();
    }
}

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) in curses terms.
const short curses_colour[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// A PC attribute as curses shows it: a colour pair for each combination
// the dialog uses, allocated as they come, so that a terminal of 64 pairs
// (xterm, screen, tmux, the Linux console) shows them; reverse where there
// are no colours, or no pair left.
attr_t attributes(unsigned char pc, short *pair) {
    int fg = pc & 7, bg = (pc >> 4) & 7;
    attr_t a = pc & 8 ? A_BOLD : A_NORMAL;
    *pair = 0;
    short &known = term.pairs[bg * 8 + fg];
    if (term.colours && !known && term.next_pair < COLOR_PAIRS &&
        init_pair(term.next_pair, curses_colour[fg], curses_colour[bg]) == OK)
        known = term.next_pair++;
    if (term.colours && known) *pair = known;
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

// Whether the locale can encode WIDE.
bool can_show(wchar_t wide) {
    if (wide < 0x80) return true;
    char bytes[MB_LEN_MAX];
    mbstate_t state = {};
    return wcrtomb(bytes, wide, &state) != static_cast<size_t>(-1);
}

void close_tty() {
    if (term.in) fclose(term.in);
    if (term.out) fclose(term.out);
    term.in = term.out = nullptr;
}

void close_wake() {
    for (int &fd : term.wake) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

// Every mode the run sets, sent again: after a stop, or a shell that took
// the terminal meanwhile.
void set_modes() {
    keypad(stdscr, FALSE);  // keypad(TRUE) alone sends nothing when it is on already
    keypad(stdscr, TRUE);
    curs_set(0);
    mousemask(0, nullptr);
    mousemask(term.mouse, nullptr);
}

// Stops the process as the operator or a signal asked, the terminal as it
// was meanwhile; on continue sets it up again. GROUP: the whole job, as a
// terminal's own Ctrl-Z does.
void suspend(bool group) {
    endwin();
    struct sigaction stop = {}, ours;
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, &ours);
    if (group) kill(0, SIGTSTP);
    else raise(SIGTSTP);
    sigaction(SIGTSTP, &ours, nullptr);
}

// Back after a stop: the program's modes, the window's size as it is now
// (resized while stopped, no resize was reported), everything drawn again.
void resume(const sk_dialog *d) {
    reset_prog_mode();
    set_modes();
    struct winsize size;
    if (ioctl(fileno(term.out), TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
        (size.ws_row != LINES || size.ws_col != COLS))
        resizeterm(size.ws_row, size.ws_col);
    clearok(curscr, TRUE);
    sk::term_show(d);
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
    term.mouse = pointer ? BUTTON1_PRESSED | BUTTON1_CLICKED : 0;
    if (term.screen) {
        mousemask(term.mouse, nullptr);
        note_leave_strings(term.mouse != 0);
        return true;
    }
    // Wide characters need the user's locale; a program left in "C" gets it.
    const char *locale = setlocale(LC_CTYPE, nullptr);
    if (!locale || !strcmp(locale, "C")) setlocale(LC_CTYPE, "");
    term.have_before = tcgetattr(fileno(term.in), &term.before) == 0;
    if (pipe(term.wake) != 0) term.wake[0] = term.wake[1] = -1;
    for (int fd : term.wake)
        if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK), fcntl(fd, F_SETFD, FD_CLOEXEC);
    // Taken before curses looks, so that it leaves them to us.
    take_signals();
    sigaction(SIGWINCH, nullptr, &winch_before);
    term.screen = newterm(nullptr, term.out, term.in);
    if (!term.screen) {
        give_signals_back();
        close_wake();
        reason = "screenkit: the terminal cannot be used";
        return false;
    }
    set_escdelay(25);
    // Ctrl-C and Ctrl-Z come as characters, not as signals to the whole
    // process group, so a program reading our results through a pipe lives on.
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    curs_set(0);
    timeout(0);  // the reading loop waits, in poll, for the terminal or a signal
    term.too_small = false;
    term.colours = has_colors() && start_color() == OK && COLORS >= 8;
    memset(term.pairs, 0, sizeof term.pairs);
    term.next_pair = 1;
    mouseinterval(0);
    mousemask(term.mouse, nullptr);
    note_leave_strings(term.mouse != 0);
    wrap_resize();
    return true;
}

void sk::term_show(const sk_dialog *d) {
    if (!term.screen) return;
    erase();
    bool was_small = term.too_small;
    term.too_small = LINES < d->def.rows || COLS < d->def.columns;
    // What was typed while the dialog could not be seen is still queued
    // (a resize is reported before it): it was meant for nothing shown.
    if (was_small && !term.too_small) flushinp();
    if (term.too_small) {  // what it needs instead, until it is enlarged
        std::vector<std::string> lines = sk::too_small(d, LINES, COLS);
        for (size_t i = 0; i < lines.size(); i++) mvaddstr(static_cast<int>(i), 0, lines[i].c_str());
        refresh();
        return;
    }
    term.top = (LINES - d->def.rows) / 2;
    term.left = (COLS - d->def.columns) / 2;
    for (int r = 0; r < d->def.rows; r++) {
        // A stand-in of two letters (ß as "ss") takes the place of a blank
        // further on, one of two or more, so that words stay apart and the
        // frame stays where it is.
        int owed = 0, column = term.left;
        for (int c = 0; c < d->def.columns; c++) {
            const sk::cell &cell = sk::cell_at(d, r, c);
            if (owed > 0 && cell.ch == ' ' && c + 1 < d->def.columns && sk::cell_at(d, r, c + 1).ch == ' ') {
                owed--;
                continue;
            }
            short pair;
            attr_t a = attributes(cell.attr, &pair);
            wchar_t wide = static_cast<wchar_t>(sk::glyph(cell.ch));
            std::string standin;
            if (can_show(wide)) standin = std::string(1, '\0');
            else standin = sk::ascii_standin(cell.ch);
            for (size_t i = 0; i < standin.size() && column < term.left + d->def.columns; i++) {
                wchar_t ch[2] = {standin[i] ? static_cast<wchar_t>(standin[i]) : wide, 0};
                cchar_t cc;
                setcchar(&cc, ch, a, pair, nullptr);
                mvadd_wch(term.top + r, column++, &cc);
            }
            owed += static_cast<int>(standin.size()) - 1;
        }
    }
    refresh();
}

bool sk::term_read(const sk_dialog *d, int *input) {
    if (!term.screen) return false;
    for (;;) {
        if (stop_asked) {
            stop_asked = 0;
            suspend(false);
            continued = 1;
        }
        if (continued) {
            continued = 0;
            resume(d);
        }
        int ch = getch();
        if (ch == 3 /* Ctrl-C */) interrupted = 1;
        if (interrupted) {
            *input = SK_END_RUN(0);  // as the operator left the dialog
            return true;
        }
        if (ch == 26 /* Ctrl-Z */) {  // a stop, as in any full-screen program, unless stops are ignored
            if (term.installed[TSTP_INDEX]) {
                suspend(true);
                continued = 1;
            }
            continue;
        }
        if (ch == ERR) {
            // Nothing typed yet: wait for the terminal or a signal's note
            // (a resize interrupts the wait and comes as KEY_RESIZE).
            struct pollfd p[2] = {{fileno(term.in), POLLIN, 0}, {term.wake[0], POLLIN, 0}};
            int ready = poll(p, term.wake[0] >= 0 ? 2 : 1, -1);
            if (ready < 0 && errno != EINTR) return false;
            if (ready > 0 && (p[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
                interrupted = 1;  // the terminal is gone: as SIGHUP
                continue;
            }
            char notes[16];
            while (term.wake[0] >= 0 && read(term.wake[0], notes, sizeof notes) > 0) {
            }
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
    unwrap_resize();
    give_signals_back();
    close_wake();
    term.leave_length = 0;
}

void sk::term_forget() {
    term_end();
    close_tty();
    term.enabled = false;
}

#endif
