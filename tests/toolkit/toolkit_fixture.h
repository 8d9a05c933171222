// What the toolkit tests share: the symbol list the staged plug-in hands
// over, the fixture paths, a trace recorder and a recording key handler.
#ifndef TOOLKIT_FIXTURE_H
#define TOOLKIT_FIXTURE_H

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "harness.h"
#include "hostlib.h"
#include "plugin_symbols.h"
#include "screenkit.h"

namespace fixture {

template <typename F>
sk_routine routine(F *f) {
    return reinterpret_cast<sk_routine>(f);
}

inline std::string source(const std::string &relative) { return std::string(XFER_SOURCE_DIR) + "/" + relative; }
inline std::string file(const std::string &name) { return source("tests/toolkit/files/" + name); }

// The list FRAMING_ hands to open_screen_file, got once before the first
// test from the staged plug-in itself, so that these tests read files with
// what the plug-ins really hand over.
inline const sk_symbol *&plugin_list() {
    static const sk_symbol *list = nullptr;
    return list;
}

struct plugin_list_environment : ::testing::Environment {
    void SetUp() override {
        plugin_list() = devsupport::plugin_symbols(harness::load("Framing_").setup_parms);
        ASSERT_NE(plugin_list(), nullptr) << "the staged FRAMING_ handed the toolkit no symbol list";
        screenkit_reset();  // what the handing over left: its refusals, its report
        hostlib_reset();
    }
};
inline ::testing::Environment *const plugin_list_registered =
    ::testing::AddGlobalTestEnvironment(new plugin_list_environment);

// A copy of the plug-in's list, in its order, with copies of its two field
// behaviour records, menu and text: tests may spoil any of them.
struct symbols {
    sk_field_funcs menu = {}, text = {};
    sk_symbol list[64] = {};
    symbols() {
        const sk_symbol *from = plugin_list();
        size_t n = 0;
        while (from && n + 1 < sizeof list / sizeof list[0] && (from[n].name || from[n].routine || from[n].data)) {
            list[n] = from[n];
            if (list[n].name && !strcmp(list[n].name, "my_gmenu_funcs") && list[n].data)
                menu = *static_cast<const sk_field_funcs *>(list[n].data), list[n].data = &menu;
            if (list[n].name && !strcmp(list[n].name, "my_string_funcs") && list[n].data)
                text = *static_cast<const sk_field_funcs *>(list[n].data), list[n].data = &text;
            n++;
        }
        if (!from || from[n].name || from[n].routine || from[n].data)
            ADD_FAILURE() << "no symbol list from the plug-in, or one longer than " << n << " entries";
    }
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
