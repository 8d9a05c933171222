// A host of the tests' own that calls setup_parms again and again in one
// process, as a real host does whenever the operator asks, each time on the
// terminal, with its signals and locale as it set them. After each run it
// says what came back and whether its signals and locale are still its own.
//   dialog_host [--own-handlers] RUNS
// Run N opens FRAMING_ with "blk" when N is even and "" when it is odd, so
// that the dialog on the screen tells the runs apart.
#include <locale.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "fixture.h"

namespace {

volatile sig_atomic_t resizes_heard = 0;
void own_handler(int number) {
    if (number == SIGWINCH) resizes_heard = resizes_heard + 1;
}

struct dispositions {
    struct sigaction of[NSIG];
    bool known[NSIG];
    dispositions() {
        for (int n = 1; n < NSIG; n++) known[n] = sigaction(n, nullptr, &of[n]) == 0;
    }
};

// The signals whose handler or flags are not what they were, by name.
std::string changed(const dispositions &before, const dispositions &after) {
    std::string names;
    for (int n = 1; n < NSIG; n++) {
        if (before.known[n] != after.known[n] ||
            (before.known[n] && (before.of[n].sa_handler != after.of[n].sa_handler ||
                                 before.of[n].sa_flags != after.of[n].sa_flags)))
            names += " " + std::to_string(n) + " (" + strsignal(n) + ")";
    }
    return names;
}

}  // namespace

int main(int argc, char **argv) {
    bool own = argc > 1 && strcmp(argv[1], "--own-handlers") == 0;
    int runs = argc > 1 + own ? atoi(argv[1 + own]) : 0;
    if (runs <= 0) {
        fprintf(stderr, "usage: dialog_host [--own-handlers] RUNS\n");
        return 2;
    }
    for (int n = 1; n < NSIG; n++) {
        if (n == SIGKILL || n == SIGSTOP) continue;
        struct sigaction action = {};
        // A caller that keeps Ctrl-Z for itself leaves SIGTSTP to the toolkit.
        action.sa_handler = own ? own_handler : SIG_DFL;
        sigemptyset(&action.sa_mask);
        action.sa_flags = own ? SA_RESTART : 0;
        sigaction(n, &action, nullptr);  // the C library refuses the signals it keeps
    }
    // The host's locale stays "C" (it never asks for the user's), whatever
    // the environment says.
    const std::string locale_before = setlocale(LC_ALL, nullptr);
    const dispositions before;
    for (int run = 1; run <= runs; run++) {
        resizes_heard = 0;
        fixture::call c;
        c.params = run % 2 ? "" : "blk";
        c.front_end = true;
        fixture::run r = fixture::perform(c);
        const std::string signals = changed(before, dispositions());
        const std::string locale_after = setlocale(LC_ALL, nullptr);
        printf("run %d: result %d params \"%s\"; %s%s; locale %s", run, r.result, r.params.c_str(),
               signals.empty() ? "signals as before" : "signals changed:", signals.c_str(),
               locale_after == locale_before ? "as before" : ("now " + locale_after).c_str());
        if (own) printf("; the caller heard %s", resizes_heard ? "the resizes" : "no resize");
        printf("\n");
        fflush(stdout);
    }
    return 0;
}
