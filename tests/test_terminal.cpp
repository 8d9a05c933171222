// The terminal front end with a terminal of its own: each run is a child on
// a pseudo-terminal (forkpty), the test types into it and reads what it
// reports through a pipe, so what a run leaves behind in the process (its
// signal handlers, the terminal's settings) can be seen.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <locale.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fixture.h"

namespace {

int handled_by_caller = 0;  // how often the caller's own handlers ran
void own_handler(int) { handled_by_caller++; }

int raised_after_key = 0;  // a signal the run gets while a key is being handled
void raise_after_key(sk_dialog *) {
    if (raised_after_key) raise(raised_after_key);
    raised_after_key = 0;
}

// How the caller has its signals before the run.
enum callers_signals {
    OWN,       // its own handler for every signal, but stops ignored
    DEFAULTS,  // every signal at its default
    IGNORED,   // every signal ignored, as a program started with them ignored has them
};

// Every signal's disposition: the handler, its flags and its mask.
struct dispositions {
    struct sigaction of[NSIG];
    bool known[NSIG];
    dispositions() {
        for (int n = 1; n < NSIG; n++) known[n] = sigaction(n, nullptr, &of[n]) == 0;
    }
    // The signals whose disposition is not what BEFORE had, by number; "" when none.
    std::string changed_since(const dispositions &before) const {
        std::string changed;
        for (int n = 1; n < NSIG; n++) {
            if (known[n] != before.known[n]) {
                changed += " " + std::to_string(n);
                continue;
            }
            if (!known[n]) continue;
            bool same = of[n].sa_handler == before.of[n].sa_handler && of[n].sa_flags == before.of[n].sa_flags;
            for (int m = 1; m < NSIG && same; m++)
                same = sigismember(&of[n].sa_mask, m) == sigismember(&before.of[n].sa_mask, m);
            if (!same) changed += " " + std::to_string(n) + " (" + strsignal(n) + ")";
        }
        return changed;
    }
};

void set_callers_signals(callers_signals how) {
    for (int n = 1; n < NSIG; n++) {
        if (n == SIGKILL || n == SIGSTOP) continue;
        struct sigaction action = {};
        action.sa_handler = how == DEFAULTS ? SIG_DFL : how == IGNORED || n == SIGTSTP ? SIG_IGN : own_handler;
        sigemptyset(&action.sa_mask);
        if (how == OWN) sigaddset(&action.sa_mask, SIGALRM), action.sa_flags = SA_RESTART;
        sigaction(n, &action, nullptr);  // the C library refuses the signals it keeps
    }
}

struct child_setup {
    callers_signals signals;
    int signal_during_run;
    const char *screen;  // tests/files' FRAMING_ screen file to run, or null: the sample set 01
};

// The child: the caller's signals set, one run, then what it left.
[[noreturn]] void child(int report, const child_setup &setup) {
    setenv("TERM", "xterm", 1);
    // The caller's locale stays "C"; the toolkit may take the user's for the run.
    setenv("LC_ALL", "C.UTF-8", 1);
    const std::string locale_before = setlocale(LC_ALL, nullptr);
    set_callers_signals(setup.signals);
    const dispositions before;
    struct termios terminal_before, terminal_after;
    tcgetattr(0, &terminal_before);
    raised_after_key = setup.signal_during_run;
    fixture::call c;
    c.params = "blk";
    c.front_end = true;
    c.after_key = raise_after_key;
    if (setup.screen) {
        fixture::home home(std::string("terminal-") + setup.screen);
        home.put("Framing_.L01", fixture::slurp(std::string(XFER_SOURCE_DIR) + "/tests/files/Framing_." + setup.screen +
                                                ".L01"));
        c.home = home.path;
    }
    fixture::run r = fixture::perform(c);
    tcgetattr(0, &terminal_after);
    const std::string changed = dispositions().changed_since(before);
    const std::string locale_after = setlocale(LC_ALL, nullptr);
    bool same = terminal_before.c_iflag == terminal_after.c_iflag && terminal_before.c_oflag == terminal_after.c_oflag &&
                terminal_before.c_lflag == terminal_after.c_lflag &&
                memcmp(terminal_before.c_cc, terminal_after.c_cc, sizeof terminal_before.c_cc) == 0;
    char line[1200];
    int n = snprintf(line, sizeof line, "result %d params %s; %s%s; the caller's handlers ran %d; locale %s; terminal %s",
                     r.result, r.params.c_str(), changed.empty() ? "every signal as before" : "changed:",
                     changed.c_str(), handled_by_caller,
                     locale_after == locale_before ? "as before" : ("now " + locale_after).c_str(),
                     same ? "as before" : "changed");
    ssize_t written = write(report, line, static_cast<size_t>(n));
    _exit(written == n ? 0 : 3);
}

// A run on a terminal of its own: KEYS typed once the dialog is drawn (then
// the terminal closed, with HANG_UP), then what the child reports, or why
// there is nothing.
std::string run_on_terminal(const std::string &keys, const child_setup &setup, bool hang_up = false) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return "no pipe";
    struct winsize size = {30, 100, 0, 0};
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) return "no pseudo-terminal";
    if (pid == 0) {
        close(pipe_fds[0]);
        child(pipe_fds[1], setup);
    }
    close(pipe_fds[1]);
    std::string drawn, why;
    bool typed = false;
    int status = 0;
    time_t deadline = time(nullptr) + 10;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (time(nullptr) > deadline) {
            why = "still running 10 s on, the dialog showing";
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        struct pollfd p = {master, POLLIN, 0};
        if (master < 0) {
            poll(nullptr, 0, 100);
        } else if (poll(&p, 1, 100) > 0) {
            char buffer[4096];
            ssize_t n = read(master, buffer, sizeof buffer);  // drained, so that the child never blocks
            if (n > 0) drawn.append(buffer, static_cast<size_t>(n));
        }
        if (!typed && drawn.find("1381") != std::string::npos) {
            ssize_t written = write(master, keys.data(), keys.size());
            typed = written == static_cast<ssize_t>(keys.size());
            if (hang_up) {
                close(master);
                master = -1;
            }
        }
    }
    if (master >= 0) close(master);
    char report[512] = {};
    ssize_t n = read(pipe_fds[0], report, sizeof report - 1);
    close(pipe_fds[0]);
    if (!why.empty()) return why;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || n <= 0) return "the child ended without a report";
    return report;
}

const std::string left = "every signal as before; the caller's handlers ran 0; locale as before; terminal as before";

TEST(Terminal, RunsLeaveTheCallersSignalsLocaleAndTerminalAsTheyWere) {
    const struct {
        const char *note;
        const char *keys;
        child_setup setup;
        std::string report;
    } cases[] = {
        {"Escape", "\x1b", {OWN, 0, nullptr}, "result 1 params blk; " + left},
        {"Ctrl-C", " \x03", {OWN, 0, nullptr}, "result 1 params blk; " + left},
        {"accepted", " \x1bOF\r", {OWN, 0, nullptr}, "result 0 params ; " + left},
        {"Escape, signals at their defaults", "\x1b", {DEFAULTS, 0, nullptr}, "result 1 params blk; " + left},
        {"accepted, signals at their defaults", " \x1bOF\r", {DEFAULTS, 0, nullptr}, "result 0 params ; " + left},
        // Curses takes an ignored SIGWINCH for itself, and keeps it.
        {"Escape, every signal ignored", "\x1b", {IGNORED, 0, nullptr}, "result 1 params blk; " + left},
        // Raised while the plug-in handles Space, no key after it: a cancel
        // at once, not once a later key comes.
        {"SIGINT while a key is handled", " ", {OWN, SIGINT, nullptr}, "result 1 params blk; " + left},
        {"SIGTERM while a key is handled", " ", {OWN, SIGTERM, nullptr}, "result 1 params blk; " + left},
        {"SIGINT, signals at their defaults", " ", {DEFAULTS, SIGINT, nullptr}, "result 1 params blk; " + left},
        // A signal whose default ends the program, handled by the caller
        // itself: the caller's handler has it, and the run goes on.
        {"the caller's own SIGUSR1", " \x1bOF\r", {OWN, SIGUSR1, nullptr},
         "result 0 params ; every signal as before; the caller's handlers ran 1; locale as before; terminal as before"},
        // Ctrl-Z where the caller ignores stops: nothing happens.
        {"Ctrl-Z, stops ignored", "\x1a \x1bOF\r", {OWN, 0, nullptr}, "result 0 params ; " + left},
    };
    for (const auto &c : cases) EXPECT_EQ(run_on_terminal(c.keys, c.setup), c.report) << c.note;
}

// Escape sequences: the ones a common terminal sends for a key the dialog
// knows are that key, under whatever TERM it claims; any other is read whole
// and does nothing; only an Escape nothing follows cancels. FRAMING_ opens
// with blk marked and the cursor on plain frames.
TEST(Terminal, EscapeSequencesAreReadWhole) {
    const struct {
        const char *note;
        const char *keys;
        const char *outcome;
    } cases[] = {
        {"PuTTY's End (ESC [ 4 ~) under TERM=xterm", " \x1b[4~\r", "result 0 params "},
        // Home back to plain frames, where Space switches to blk again; on
        // OK Space would do nothing.
        {"PuTTY's Home (ESC [ 1 ~)", " \x1b[4~\x1b[1~ \x1b[4~\r", "result 0 params blk"},
        {"the VT220 Home and End (ESC [ 7 ~, ESC [ 8 ~)", " \x1b[8~\x1b[7~ \x1b[8~\r", "result 0 params blk"},
        {"cursor keys in normal mode (ESC [ B, ESC [ F)", "\x1b[B \x1b[F\r", "result 0 params "},
        {"a sequence nobody names (ESC [ 2 5 ~)", " \x1b[25~\x1bOF\r", "result 0 params "},
        {"Ctrl-Up (ESC [ 1 ; 5 A)", " \x1b[1;5A\x1bOF\r", "result 0 params "},
        {"F1 (ESC O P)", " \x1bOP\x1bOF\r", "result 0 params "},
        {"a lone Escape after a sequence", " \x1b[25~\x1b", "result 1 params blk"},
        {"Escape with a letter (Alt-x): a cancel", " \x1bx\x1bOF\r", "result 1 params blk"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(run_on_terminal(c.keys, {DEFAULTS, 0, nullptr}), std::string(c.outcome) + "; " + left) << c.note;
}

// The reading itself, code by code, where timing decides: the beginning of a
// sequence waits for the rest until no more can come, and a sequence broken
// off leaves what broke it for the next key.
TEST(Terminal, KeyReadingTakesEachSequenceWhole) {
    const struct {
        const char *note;
        std::vector<int> codes;
        bool whole;
        int key, used;
    } cases[] = {
        {"Escape alone, more may come", {27}, false, -1, 0},
        {"Escape alone, nothing came", {27}, true, SK_KEY_ESCAPE, 1},
        {"half a sequence waits", {27, '[', '2'}, false, -1, 0},
        {"half a sequence, nothing more came: dropped", {27, '[', '2'}, true, -1, 3},
        {"PuTTY's Home", {27, '[', '1', '~', 'x'}, false, SK_KEY_HOME, 4},
        {"an unknown one, read whole", {27, '[', '2', '5', '~', 27}, false, -1, 5},
        {"broken off by another Escape", {27, '[', '2', 27, '[', 'A'}, false, -1, 3},
        {"an X10 mouse report curses did not take", {27, '[', 'M', ' ', '!', '!', ' '}, false, -1, 6},
        {"half an X10 mouse report waits", {27, '[', 'M', ' '}, false, -1, 0},
        {"the keypad's Enter", {27, 'O', 'M'}, false, SK_KEY_ENTER, 3},
        // The Linux console's F1 to F5, which PuTTY also sends under TERM=xterm:
        // its letter is part of it, not a key of its own.
        {"the Linux console's F1 (ESC [ [ A)", {27, '[', '[', 'A', 'x'}, false, -1, 4},
        {"half of it waits", {27, '[', '['}, false, -1, 0},
        {"Alt-x: a cancel", {27, 'x', ' '}, false, SK_KEY_ESCAPE, 2},
        {"Ctrl-C", {3, ' '}, false, -2, 1},
        {"Ctrl-Z", {26}, false, -3, 1},
        {"a letter", {'x'}, false, 0x2D78, 1},
        {"a byte past ASCII", {0xE9}, false, -1, 1},
    };
    for (const auto &c : cases) {
        int used = -1;
        EXPECT_EQ(screenkit_terminal_key(c.codes.data(), static_cast<int>(c.codes.size()), c.whole, &used), c.key)
            << c.note;
        EXPECT_EQ(used, c.used) << c.note;
    }
}

// A button-1 press as TERM=xterm reports it (SGR, counted from 1), at a
// cell of a 100 x 30 terminal: the press is the click.
std::string click_at(int row, int column) {
    std::string at = std::to_string(column + 1) + ";" + std::to_string(row + 1);
    return "\x1b[<0;" + at + "M";
}

// A click beside the frame selects nothing, even on the row of a field
// whose prompt runs past the frame: the cut file's 9 x 30 dialog is drawn
// at row 10, column 35; blk is its row 3.
TEST(Terminal, AClickOutsideTheFrameDoesNothing) {
    const struct {
        const char *note;
        std::string keys;
        const char *outcome;
    } cases[] = {
        {"on the blk prompt: switched", click_at(13, 35 + 20) + "\x1bOF\r", "result 0 params "},
        {"beside the frame, on blk's row", click_at(13, 35 + 40) + "\x1bOF\r", "result 0 params blk"},
        {"on the frame, on blk's row", click_at(13, 35 + 29) + "\x1bOF\r", "result 0 params blk"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(run_on_terminal(c.keys, {DEFAULTS, 0, "cut"}), std::string(c.outcome) + "; " + left) << c.note;
}

// The terminal closed under the dialog: a cancel, with the usual result.
TEST(Terminal, ClosingTheTerminalIsACancel) {
    std::string report = run_on_terminal(" ", {OWN, 0, nullptr}, true);
    EXPECT_EQ(report.substr(0, 21), "result 1 params blk; ") << report;
}

}  // namespace
