// What the toolkit tests share: the symbol list the plug-ins hand over, the
// fixture paths, a trace recorder and a recording key handler.
#ifndef TOOLKIT_FIXTURE_H
#define TOOLKIT_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screenkit.h"

namespace fixture {

template <typename F>
sk_routine routine(F *f) {
    return reinterpret_cast<sk_routine>(f);
}

inline std::string source(const std::string &relative) { return std::string(XFER_SOURCE_DIR) + "/" + relative; }
inline std::string file(const std::string &name) { return source("tests/toolkit/files/" + name); }

// The plug-ins' list, in their order; tests may spoil a copy of it.
struct symbols {
    sk_field_funcs menu = {routine(gmenu_key_routine), routine(gmenu_select_routine),
                           routine(gmenu_draw_routine), nullptr, nullptr, 0};
    sk_field_funcs text = {routine(string_key_routine), nullptr, routine(string_draw_routine),
                           nullptr, nullptr, 0xFFF1};
    sk_symbol list[14] = {
        {"$0", nullptr, nullptr},
        {"my_gmenu_funcs", nullptr, &menu},
        {"my_string_funcs", nullptr, &text},
        {"$9", nullptr, nullptr},
        {"$10", nullptr, nullptr},
        {"sedwin_Class", routine(window_class_routine), nullptr},
        {"$5", nullptr, nullptr},
        {"bd_prompt", routine(border_routine), nullptr},
        {"$6", nullptr, nullptr},
        {"$1", nullptr, nullptr},
        {"$4", nullptr, nullptr},
        {"$2", nullptr, nullptr},
        {"$8", nullptr, nullptr},
        {nullptr, nullptr, nullptr},
    };
    symbols() = default;
    symbols(const symbols &) = delete;  // the list points into the record members
    symbols &operator=(const symbols &) = delete;
};

inline std::vector<std::string> &trace_lines() {
    static std::vector<std::string> lines;
    return lines;
}

inline void record_trace(const char *line) { trace_lines().push_back(line); }

// A key handler that logs every key and consumes those it is told to.
struct handler_state {
    std::vector<int> seen;
    std::vector<int> consume;
};

inline handler_state &handler() {
    static handler_state state;
    return state;
}

inline unsigned char recording_handler(sk_dialog *, int key) {
    handler().seen.push_back(key);
    for (int k : handler().consume)
        if (k == key) return 1;
    return 0;
}

inline std::string screen(sk_dialog *d) {
    std::vector<char> out(16384);
    int n = screenkit_capture(d, out.data(), static_cast<int>(out.size()));
    return n < 0 ? "<capture failed>" : std::string(out.data(), static_cast<size_t>(n));
}

inline std::string hex(int key) {
    char s[16];
    snprintf(s, sizeof s, "0x%04X", key);
    return s;
}

inline std::string keys_text(const std::vector<int> &keys) {
    std::string s;
    for (int k : keys) s += (s.empty() ? "" : " ") + hex(k);
    return "[" + s + "]";
}

// Every test starts from a clean toolkit and checks nothing is left open.
class toolkit : public ::testing::Test {
protected:
    void SetUp() override {
        screenkit_reset();
        handler() = handler_state();
        trace_lines().clear();
        files_before = screenkit_open_files();
        dialogs_before = screenkit_live_dialogs();
    }
    void TearDown() override {
        EXPECT_EQ(screenkit_open_files(), files_before) << "a screen file was left open";
        EXPECT_EQ(screenkit_live_dialogs(), dialogs_before) << "a dialog was left open";
        screenkit_reset();
    }
    int files_before = 0, dialogs_before = 0;
};

}  // namespace fixture

#endif
