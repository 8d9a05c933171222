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
#include <unistd.h>

#include <string>

#include "fixture.h"

namespace {

void own_handler(int) {}

int raised_after_key = 0;  // a signal the run gets while a key is being handled
void raise_after_key(sk_dialog *) {
    if (raised_after_key) raise(raised_after_key);
    raised_after_key = 0;
}

const char *disposition(int number) {
    struct sigaction now;
    sigaction(number, nullptr, &now);
    if (now.sa_handler == SIG_DFL) return "default";
    if (now.sa_handler == SIG_IGN) return "ignored";
    return now.sa_handler == own_handler ? "own" : "other";
}

// The child: the caller's own handlers set, one run, then what it left.
[[noreturn]] void child(int report, int signal_during_run) {
    setenv("TERM", "xterm", 1);
    struct sigaction own = {};
    own.sa_handler = own_handler;
    sigemptyset(&own.sa_mask);
    sigaction(SIGINT, &own, nullptr);
    sigaction(SIGTERM, &own, nullptr);
    signal(SIGUSR1, own_handler);
    signal(SIGTSTP, SIG_IGN);
    struct termios before, after;
    tcgetattr(0, &before);
    raised_after_key = signal_during_run;
    fixture::call c;
    c.params = "blk";
    c.front_end = true;
    c.after_key = raise_after_key;
    fixture::run r = fixture::perform(c);
    tcgetattr(0, &after);
    bool same = before.c_iflag == after.c_iflag && before.c_oflag == after.c_oflag &&
                before.c_lflag == after.c_lflag && memcmp(before.c_cc, after.c_cc, sizeof before.c_cc) == 0;
    char line[400];
    int n = snprintf(line, sizeof line,
                     "result %d params %s; SIGINT %s, SIGTERM %s, SIGUSR1 %s, SIGTSTP %s, SIGQUIT %s, SIGCONT %s, "
                     "SIGWINCH %s; terminal %s",
                     r.result, r.params.c_str(), disposition(SIGINT), disposition(SIGTERM), disposition(SIGUSR1),
                     disposition(SIGTSTP), disposition(SIGQUIT), disposition(SIGCONT), disposition(SIGWINCH),
                     same ? "as before" : "changed");
    ssize_t written = write(report, line, static_cast<size_t>(n));
    _exit(written == n ? 0 : 3);
}

// A run on a terminal of its own: KEYS typed once the dialog is drawn (then
// the terminal closed, with HANG_UP), then what the child reports, or why
// there is nothing.
std::string run_on_terminal(const std::string &keys, int signal_during_run, bool hang_up = false) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return "no pipe";
    struct winsize size = {30, 100, 0, 0};
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) return "no pseudo-terminal";
    if (pid == 0) {
        close(pipe_fds[0]);
        child(pipe_fds[1], signal_during_run);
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
        if (!typed && drawn.find("options") != std::string::npos) {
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

TEST(Terminal, RunsLeaveTheCallersSignalsAndTerminalAsTheyWere) {
    const char *const left = "SIGINT own, SIGTERM own, SIGUSR1 own, SIGTSTP ignored, SIGQUIT default, "
                             "SIGCONT default, SIGWINCH default; terminal as before";
    const struct {
        const char *note;
        const char *keys;
        int signal_during_run;
        std::string report;
    } cases[] = {
        {"Escape", "\x1b", 0, std::string("result 1 params blk; ") + left},
        {"Ctrl-C", " \x03", 0, std::string("result 1 params blk; ") + left},
        {"accepted", " \x1bOF\r", 0, std::string("result 0 params ; ") + left},
        // Raised while the plug-in handles Space, no key after it: a cancel
        // at once, not once a later key comes.
        {"SIGINT while a key is handled", " ", SIGINT, std::string("result 1 params blk; ") + left},
        {"SIGTERM while a key is handled", " ", SIGTERM, std::string("result 1 params blk; ") + left},
        // Ctrl-Z where the caller ignores stops: nothing happens.
        {"Ctrl-Z, stops ignored", "\x1a \x1bOF\r", 0, std::string("result 0 params ; ") + left},
    };
    for (const auto &c : cases) EXPECT_EQ(run_on_terminal(c.keys, c.signal_during_run), c.report) << c.note;
}

// The terminal closed under the dialog: a cancel, with the usual result.
TEST(Terminal, ClosingTheTerminalIsACancel) {
    std::string report = run_on_terminal(" ", 0, true);
    EXPECT_EQ(report.substr(0, 21), "result 1 params blk; ") << report;
}

}  // namespace
