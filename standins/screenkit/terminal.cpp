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
    LEAVE,    // not the run's: its default does not end the program (SIGCHLD, SIGURG), or it cannot be caught
    CANCEL,   // the operator's cancel, with the usual output: SIGINT, SIGTERM, SIGHUP
    FATAL,    // the terminal put back, then the signal as it would have been
    STOP,     // the terminal put back, stopped; set up and redrawn on continue
    RESUME,   // continued, by whoever stopped it: set up and redrawn
    RESIZE,   // the window's size changed: redrawn in it
};

// Every signal the system has is one of these. The few whose default action
// is to do nothing, to stop or to continue the process are named; any other
// (SIGPWR, SIGIO, SIGSTKFLT, every real-time signal, and one this list has
// never heard of) ends the program by default, so the run must put the
// terminal back before it does. Safe in a signal handler.
signal_rule rule_of(int number) {
    switch (number) {
    case SIGINT: case SIGTERM: case SIGHUP: return CANCEL;
    case SIGTSTP: return STOP;
    case SIGCONT: return RESUME;
    case SIGWINCH: return RESIZE;
    case SIGKILL: case SIGSTOP: case SIGCHLD: case SIGURG: case SIGTTIN: case SIGTTOU: return LEAVE;
    default: return FATAL;
    }
}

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
    std::string locale;             // the caller's LC_CTYPE, put back after the run
    char leave[160];                // what puts the terminal's modes back, for a signal handler
    size_t leave_length;
    int wake[2];                    // a signal's note to the reading loop
    bool installed[NSIG];           // whether the run took the signal over
    struct sigaction old[NSIG];     // and what it did before
    std::vector<int> typed;         // what curses gave that is not a key yet: a sequence's beginning
    bool typed_whole;               // no more of it came in time
} term = {false, nullptr, nullptr, nullptr, false, {}, 0, 0, 0, false, 0, {}, false, std::string(), {}, 0,
          {-1, -1}, {}, {}, std::vector<int>(), false};

volatile sig_atomic_t interrupted = 0, stop_asked = 0, continued = 0, resized = 0;

// How long the rest of an escape sequence may take to come after curses has
// given its beginning; a lone Escape waits this long to be one.
enum { SEQUENCE_WAIT_MS = 60 };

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

void on_signal(int number, siginfo_t *info, void *context) {
    if (number <= 0 || number >= NSIG) return;
    switch (rule_of(number)) {
    case LEAVE: return;
    case CANCEL: interrupted = 1; break;
    case STOP: stop_asked = 1; break;
    case RESUME: continued = 1; break;
    case RESIZE: resized = 1; break;
    case FATAL:
        // The default action again (SA_RESETHAND), which was the caller's;
        // delivered at once, as SA_NODEFER leaves it unblocked.
        put_terminal_back();
        raise(number);
        return;
    }
    // A caller that keeps its own resize or continue handler still hears
    // of it: its window has changed too.
    const struct sigaction &theirs = term.old[number];
    if (rule_of(number) == RESIZE || rule_of(number) == RESUME) {
        if (theirs.sa_flags & SA_SIGINFO) {
            if (theirs.sa_sigaction) theirs.sa_sigaction(number, info, context);
        } else if (theirs.sa_handler != SIG_DFL && theirs.sa_handler != SIG_IGN) {
            theirs.sa_handler(number);
        }
    }
    wake_reader();
}

void take_signals() {
    interrupted = stop_asked = continued = resized = 0;
    for (int number = 1; number < NSIG; number++) {
        struct sigaction now;
        signal_rule rule = rule_of(number);
        term.installed[number] = false;
        // The C library keeps some real-time signals to itself: sigaction
        // refuses them.
        if (rule == LEAVE || sigaction(number, nullptr, &now) != 0) continue;
        bool theirs = (now.sa_flags & SA_SIGINFO) || now.sa_handler != SIG_DFL;
        // A signal the caller ignores stays ignored (nohup's SIGHUP); a
        // fatal one the caller handles (a sanitizer's SIGSEGV) stays theirs,
        // and so does a stop it handles itself. An ignored resize or
        // continue is the run's all the same: the window changes and the
        // process goes on whatever the caller set (and curses would take an
        // ignored SIGWINCH for itself and keep it after the run).
        if (!(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN && rule != RESIZE && rule != RESUME) continue;
        if ((rule == FATAL || rule == STOP) && theirs) continue;
        struct sigaction action = {};
        action.sa_sigaction = on_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO;
        if (rule == FATAL) action.sa_flags |= SA_RESETHAND | SA_NODEFER;
        if (rule == RESIZE) action.sa_flags |= SA_RESTART;
        term.old[number] = now;
        if (sigaction(number, &action, nullptr) == 0) term.installed[number] = true;
    }
}

void give_signals_back() {
    for (int number = 1; number < NSIG; number++)
        if (term.installed[number]) sigaction(number, &term.old[number], nullptr);
    for (bool &taken : term.installed) taken = false;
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

void put_locale_back() {
    if (!term.locale.empty()) setlocale(LC_CTYPE, term.locale.c_str());
    term.locale.clear();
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

// The window's size as it is now, taken by curses, everything drawn again:
// after a resize, and after a stop (resized meanwhile, no resize was
// reported). The run follows resizes with a handler of its own, since
// curses installs its own only once a process, and only where SIGWINCH is
// at its default.
void follow_size(const sk_dialog *d) {
    struct winsize size;
    if (ioctl(fileno(term.out), TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
        (size.ws_row != LINES || size.ws_col != COLS))
        resizeterm(size.ws_row, size.ws_col);
    clearok(curscr, TRUE);
    sk::term_show(d);
}

// Back after a stop: the program's modes, then the window as it is now.
void resume(const sk_dialog *d) {
    reset_prog_mode();
    set_modes();
    follow_size(d);
}

// The cursor key that ends ESC [ or ESC O, the same in either mode.
int cursor_key(int final) {
    switch (final) {
    case 'A': return SK_KEY_UP;
    case 'B': return SK_KEY_DOWN;
    case 'C': return SK_KEY_RIGHT;
    case 'D': return SK_KEY_LEFT;
    case 'H': return SK_KEY_HOME;
    case 'F': return SK_KEY_END;
    default: return sk::NO_KEY;
    }
}

}  // namespace

// What curses read from the terminal, as one key. A sequence that begins
// with Escape is taken whole, whether or not the terminal's description
// names it: the ones common terminals send for keys the dialog knows (PuTTY's
// Home and End as ESC [ 1 ~ and ESC [ 4 ~ under TERM=xterm, the VT100 forms)
// are those keys, any other does nothing, and only an Escape that nothing
// follows cancels.
int sk::terminal_key(const int *codes, size_t count, bool whole, size_t *used) {
    *used = 0;
    if (count == 0) return NO_KEY;
    int first = codes[0];
    *used = 1;
    switch (first) {
    case 3: return TERMINAL_INTERRUPT;
    case 26: return TERMINAL_STOP;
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
    case KEY_BACKSPACE: case 127: case 8: return SK_KEY_BACKSPACE;
    case 27: break;
    default: return first >= 0 && first < 0x80 ? sk::pc_key(first) : NO_KEY;
    }
    if (count == 1) {
        *used = whole ? 1 : 0;
        return whole ? static_cast<int>(SK_KEY_ESCAPE) : static_cast<int>(NO_KEY);
    }
    int second = codes[1];
    if (second == '[' && count > 2 && codes[2] == '[') {  // the Linux console's F1 to F5: ESC [ [ letter
        if (count == 3) {
            *used = whole ? 3 : 0;
            return NO_KEY;
        }
        *used = codes[3] >= 0x40 && codes[3] <= 0x7E ? 4 : 3;  // what cannot end it is the next key's
        return NO_KEY;
    }
    if (second == '[') {  // ESC [ parameters intermediates final
        size_t i = 2;
        std::string parameters;
        while (i < count && codes[i] >= 0x30 && codes[i] <= 0x3F) parameters += static_cast<char>(codes[i++]);
        size_t intermediates = i;
        while (i < count && codes[i] >= 0x20 && codes[i] <= 0x2F) i++;
        bool plain = i == intermediates;
        if (i == count) {  // not ended yet
            *used = whole || count >= MAX_SEQUENCE ? count : 0;
            return NO_KEY;
        }
        int final = codes[i];
        if (final < 0x40 || final > 0x7E) {  // broken off: what follows is the next key
            *used = i;
            return NO_KEY;
        }
        *used = i + 1;
        if (final == 'M' && parameters.empty() && plain) {  // a mouse report curses did not know: 3 more bytes
            if (count < i + 4 && !whole) {
                *used = 0;
                return NO_KEY;
            }
            *used = count < i + 4 ? count : i + 4;
            return NO_KEY;
        }
        if (!plain) return NO_KEY;
        if (final == '~') {
            static const struct {
                const char *parameters;
                int key;
            } tilde[] = {{"1", SK_KEY_HOME}, {"7", SK_KEY_HOME}, {"4", SK_KEY_END}, {"8", SK_KEY_END},
                         {"2", SK_KEY_INSERT}, {"3", SK_KEY_DELETE}, {"5", SK_KEY_PAGE_UP}, {"6", SK_KEY_PAGE_DOWN}};
            for (const auto &t : tilde)
                if (parameters == t.parameters) return t.key;
            return NO_KEY;
        }
        if (final == 'Z' && parameters.empty()) return SK_KEY_SHIFT_TAB;
        if (!parameters.empty() && parameters != "1") return NO_KEY;  // with Shift, Ctrl or Alt: not ours
        return cursor_key(final);
    }
    if (second == 'O') {  // ESC O final: the keypad's application mode
        if (count == 2) {
            *used = whole ? 2 : 0;
            return whole ? static_cast<int>(SK_KEY_ESCAPE) : static_cast<int>(NO_KEY);  // Alt-O
        }
        // A byte that cannot end it is the next key's.
        *used = codes[2] >= 0x20 && codes[2] <= 0x7E ? 3 : 2;
        return codes[2] == 'M' ? static_cast<int>(SK_KEY_ENTER) : cursor_key(codes[2]);
    }
    // Escape and a character at once: Alt with a key, a cancel as on the
    // console. Escape before another Escape or a key curses named is an
    // Escape of its own.
    if (second >= 0x20 && second <= 0x7E) *used = 2;
    return SK_KEY_ESCAPE;
}

extern "C" int screenkit_terminal_key(const int *codes, int count, int whole, int *used) {
    size_t taken = 0;
    int key = codes && count > 0 ? sk::terminal_key(codes, static_cast<size_t>(count), whole != 0, &taken) : sk::NO_KEY;
    if (used) *used = static_cast<int>(taken);
    return key;
}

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
    // Wide characters need the user's locale; a program left in "C" gets it
    // for the run, and its own back after it.
    const char *locale = setlocale(LC_CTYPE, nullptr);
    term.locale = locale ? locale : "";
    if (!locale || !strcmp(locale, "C")) setlocale(LC_CTYPE, "");
    term.have_before = tcgetattr(fileno(term.in), &term.before) == 0;
    if (pipe(term.wake) != 0) term.wake[0] = term.wake[1] = -1;
    for (int fd : term.wake)
        if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK), fcntl(fd, F_SETFD, FD_CLOEXEC);
    // Taken before curses looks, so that it leaves them to us.
    take_signals();
    term.screen = newterm(nullptr, term.out, term.in);
    if (!term.screen) {
        give_signals_back();
        put_locale_back();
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
    term.typed.clear();
    term.typed_whole = false;
    return true;
}

void sk::term_show(const sk_dialog *d) {
    if (!term.screen) return;
    erase();
    bool was_small = term.too_small;
    term.too_small = LINES < d->def.rows || COLS < d->def.columns;
    // What was typed while the dialog could not be seen is still queued
    // (a resize is reported before it): it was meant for nothing shown.
    if (was_small && !term.too_small) {
        flushinp();
        term.typed.clear();
    }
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
            continued = resized = 0;
            resume(d);
        }
        if (resized) {
            resized = 0;
            follow_size(d);
        }
        if (interrupted) {
            *input = SK_END_RUN(0);  // as the operator left the dialog
            return true;
        }
        if (!term.typed.empty()) {
            size_t used = 0;
            int key = terminal_key(term.typed.data(), term.typed.size(), term.typed_whole, &used);
            if (used > 0) {
                term.typed.erase(term.typed.begin(), term.typed.begin() + static_cast<long>(used));
                term.typed_whole = false;
                if (key == TERMINAL_INTERRUPT) {
                    interrupted = 1;
                } else if (key == TERMINAL_STOP) {
                    // A stop, as in any full-screen program, unless the
                    // caller ignores stops or handles them itself.
                    if (term.installed[SIGTSTP]) {
                        suspend(true);
                        continued = 1;
                    }
                } else if (key >= 0 && (!term.too_small || key == SK_KEY_ESCAPE)) {
                    *input = key;  // while too small, only Escape, to cancel
                    return true;
                }
                continue;
            }
        }
        int ch = getch();
        if (ch == ERR) {
            // Nothing typed yet: wait for the terminal or a signal's note.
            // The rest of a sequence comes at once; when it does not, what
            // came is taken as it is.
            struct pollfd p[2] = {{fileno(term.in), POLLIN, 0}, {term.wake[0], POLLIN, 0}};
            int ready = poll(p, term.wake[0] >= 0 ? 2 : 1, term.typed.empty() ? -1 : SEQUENCE_WAIT_MS);
            if (ready < 0 && errno != EINTR) return false;
            if (ready == 0) term.typed_whole = true;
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
        if (ch == KEY_MOUSE) {
            MEVENT event;
            if (getmouse(&event) == OK && !term.too_small && (event.bstate & (BUTTON1_PRESSED | BUTTON1_CLICKED)) &&
                event.y >= term.top && event.x >= term.left && event.y < term.top + d->def.rows &&
                event.x < term.left + d->def.columns) {  // on the dialog only, as on the console
                *input = SK_CLICK(event.y - term.top, event.x - term.left);
                return true;
            }
            continue;
        }
        term.typed.push_back(ch);
    }
}

bool sk::term_interrupted() { return interrupted != 0; }

void sk::term_end() {
    if (!term.screen) return;
    endwin();
    delscreen(term.screen);
    term.screen = nullptr;
    give_signals_back();
    put_locale_back();
    term.typed.clear();
    close_wake();
    term.leave_length = 0;
}

void sk::term_forget() {
    term_end();
    close_tty();
    term.enabled = false;
}

#endif
