// Whether the terminal TERM names can run a dialog: kept apart from the
// front end, since <term.h> defines a macro for every capability's name.
#if !defined(_WIN32)
#include <stdlib.h>

#include "internal.h"  // first: <term.h> would rename its declarations

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

std::string sk::term_unusable(int fd) {
    const char *name = getenv("TERM");
    if (!name || !*name) return "TERM is not set (set it to the terminal's type, for example TERM=xterm)";
    int error = 0;
    if (setupterm(name, fd, &error) != OK)
        return error == -1 ? "there is no terminal database to look up TERM=" + std::string(name)
                           : "the terminal type TERM=" + std::string(name) + " is unknown here";
    // Without cursor addressing (TERM=dumb, a printing terminal) nothing
    // can be drawn in place.
    char capability[] = "cup";
    const char *move = tigetstr(capability);
    std::string why;
    if (!move || move == reinterpret_cast<char *>(-1))
        why = "the terminal type TERM=" + std::string(name) + " cannot place the cursor";
    del_curterm(cur_term);
    return why;
}
#endif
