// A setup_parms call as the host makes it, with the stand-in toolkit
// driven by a key script, and what the test needs to see of the run.
#ifndef TESTS_FIXTURE_H
#define TESTS_FIXTURE_H

#include <string>
#include <vector>

#include "harness.h"
#include "screenkit.h"

namespace fixture {

// A home directory of the tests' own, with screen files in DLLS/XFER.
struct home {
    std::string path;  // with a trailing separator
    explicit home(const std::string &name);
    // Writes DLLS/XFER/<file> with `text`.
    void put(const std::string &file, const std::string &text) const;
    // Copies a staged screen file to DLLS/XFER/<as>.
    void copy_staged(const std::string &file, const std::string &as) const;
};

struct run {
    int result = -1;
    bool params_null = false;
    std::string params;                   // after the call
    bool buffer_untouched = true;         // guard bytes and, where due, the whole buffer
    std::vector<std::string> marks;       // after each key: the marked fields, e.g. "3"
    std::vector<int> fields;              // after each key: the current field
    int stale_draws = 0;                  // keys after which the grid was not what a paint draws
    std::string first_stale;              // the first such grid, drawn and painted
    int foreign_texts = 0;                // option fields holding neither the mark nor nothing, by key
    bool window_was_dialog = true;        // active_window held the dialog at every key
    void *window_after = nullptr;         // active_window on return
    int open_files = 0, live_dialogs = 0; // toolkit's accounting after the call
    int posts = 0;
    std::vector<std::string> toolkit_trace;
    std::vector<std::string> host_trace;  // the host library's, but entry_hook
};

struct call {
    const char *base = "Framing_";
    const char *params = "";
    bool null_params = false;
    std::vector<int> keys;
    std::string home;                     // empty: the staged tree
    int screen_set = 1;
    int fallback = 0;
    size_t buffer_size = 0;               // 0: the parameter string's own length + 1
    bool front_end = false;               // keys from the terminal or console, not `keys`
    void (*after_key)(sk_dialog *dialog) = nullptr;  // called after each key, as observed
};

// A file's bytes, "" when it cannot be read.
std::string slurp(const std::string &path);

// Runs one setup_parms and returns what happened.
run perform(const call &c);

// The option fields a deliverable uses.
const std::vector<int> &option_fields(const char *base);

// Key names as the host program takes them.
std::vector<int> keys(const char *list);

}  // namespace fixture

#endif
