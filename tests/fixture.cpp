#include "fixture.h"

#include <stdio.h>
#include <string.h>

#include <gtest/gtest.h>

#include "files.h"
#include "hostlib.h"

#if defined(_WIN32)
#include <direct.h>
#define make_directory(path) _mkdir(path)
#else
#include <sys/stat.h>
#define make_directory(path) mkdir(path, 0777)
#endif

namespace fixture {

namespace {

#if defined(_WIN32)
const char separator = '\\';
#else
const char separator = '/';
#endif

// Owns nothing: the pointers lead to locals of the perform call in progress, so they hold good
// only while its callbacks are installed, and two runs cannot overlap.
struct observation {
    const harness::host_records *host = nullptr;
    const std::vector<int> *fields = nullptr;
    run *out = nullptr;
    void (*after_key)(sk_dialog *) = nullptr;
} observed;

void record_toolkit(const char *line) { observed.out->toolkit_trace.push_back(line); }

// The grid as the run has drawn it, and as a paint of the dialog's state
// draws it: they differ where a change was never redrawn.
void compare_with_paint(sk_dialog *dialog, run &r) {
    static char drawn[16384], painted[16384];
    int n = screenkit_capture(dialog, drawn, sizeof drawn);
    // Must come after the first capture, because painting replaces what the run had drawn.
    paint(dialog);
    int m = screenkit_capture(dialog, painted, sizeof painted);
    // Lengths are compared first, so memcmp never reads past the shorter capture; a zero or
    // negative length compares no bytes.
    if (n == m && memcmp(drawn, painted, static_cast<size_t>(n > 0 ? n : 0)) == 0) return;
    // Only the first difference is kept in full, later ones are just counted. The key's mark is
    // already pushed by now, so the number counts from 1.
    if (r.stale_draws++ == 0)
        r.first_stale = "after key " + std::to_string(r.marks.size()) + ", drawn:\n" + std::string(drawn, n > 0 ? n : 0) +
                        "\nbut the dialog holds:\n" + std::string(painted, m > 0 ? m : 0);
}

void observe_key(sk_dialog *dialog, int /*key*/) {
    run &r = *observed.out;
    screenkit_set_trace(nullptr);  // the test's own calls are not the plug-in's
    std::string marked;
    for (int f : *observed.fields) {
        const char *text = get_field_text(dialog, f);
        // The cast matters where char is signed, as 0xFB would then be negative and never match.
        // Field 3 adds "3"; the sum yields a digit only for fields 0 to 9.
        if (static_cast<unsigned char>(text[0]) == 0xFB) marked += static_cast<char>('0' + f);
        if (strcmp(text, "") != 0 && strcmp(text, "\xFB") != 0) r.foreign_texts++;
    }
    r.marks.push_back(marked);
    r.fields.push_back(current_field(dialog));
    // Before the comparison paints the dialog, so that it sees what the run
    // itself drew.
    if (observed.after_key) observed.after_key(dialog);
    compare_with_paint(dialog, r);
    screenkit_set_trace(record_toolkit);
    if (observed.host->active_window() != dialog) r.window_was_dialog = false;
}

void record_host(const char *line) { observed.out->host_trace.push_back(line); }

}  // namespace

home::home(const std::string &name) {
    std::string tests = harness::stage_dir() + ".." + separator + "tests" + separator;
    path = tests + "homes" + separator;
    // One level is made at a time, parents first, since mkdir creates no missing parents. Results
    // are ignored, so a directory left by an earlier run is reused with its files.
    make_directory(path.c_str());
    path += name + separator;
    make_directory(path.c_str());
    make_directory((path + "DLLS").c_str());
    make_directory((path + "DLLS" + separator + "XFER").c_str());
}

void home::put(const std::string &file, const std::string &text) const {
    std::string name = path + "DLLS" + separator + "XFER" + separator + file;
    // Binary mode keeps Windows from turning each newline into two bytes.
    FILE *f = fopen(name.c_str(), "wb");
    ASSERT_NE(f, nullptr) << name;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

std::string slurp(const std::string &path) {
    std::string text;
    devsupport::read_file(path, &text);
    return text;
}

void home::copy_staged(const std::string &file, const std::string &as) const {
    std::string from = harness::samples_dir() + "DLLS" + separator + "XFER" + separator + file;
    std::string text;
    // A failed assertion leaves only this function, so nothing is written and the calling test
    // carries on.
    ASSERT_EQ(devsupport::read_file(from, &text).status, devsupport::read_done) << from;
    put(as, text);
}

// The lists are static because perform keeps a pointer to the one returned. Every base other than
// "Framing_" gets the second list.
const std::vector<int> &option_fields(const char *base) {
    static const std::vector<int> framing = {3, 4};
    static const std::vector<int> rawline = {2, 3, 4, 5};
    return strcmp(base, "Framing_") == 0 ? framing : rawline;
}

std::vector<int> keys(const char *list) {
    std::vector<int> out;
    std::string all(list);
    size_t start = 0;
    while (!all.empty()) {
        size_t comma = all.find(',', start);
        // A click holds a comma of its own, so its name runs to the second one: in
        // "click:3,10,..." the end moves from index 7 to 10, giving "click:3,10".
        if (all.compare(start, 6, "click:") == 0 && comma != std::string::npos) comma = all.find(',', comma + 1);
        std::string name = all.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int code = screenkit_key_code(name.c_str());
        EXPECT_NE(code, -1) << "key name " << name;
        out.push_back(code);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

run perform(const call &c) {
    run r;
    const harness::plugin &p = harness::load(c.base);
    harness::reset_standins(c.home.empty() ? harness::samples_dir() : c.home);

    harness::host_records host;
    host.set_screen_set(c.screen_set);
    host.set_fallback(static_cast<int16_t>(c.fallback));
    void *const window_before = reinterpret_cast<void *>(static_cast<uintptr_t>(0x00C0FFEE));
    host.set_active_window(window_before);

    // The host's buffer between guard bytes.
    const size_t guard = 16;
    size_t size = c.buffer_size ? c.buffer_size : strlen(c.params) + 1;
    std::vector<unsigned char> buffer(guard + size + guard, 0xA5);
    size_t copied = strlen(c.params) + 1 <= size ? strlen(c.params) + 1 : size;
    for (size_t i = 0; i < copied; i++) buffer[guard + i] = static_cast<unsigned char>(c.params[i]);
    const std::vector<unsigned char> before = buffer;
    char *params = c.null_params ? nullptr : reinterpret_cast<char *>(buffer.data() + guard);

    observed = {&host, &option_fields(c.base), &r, c.after_key};
    screenkit_set_key_observer(observe_key);
    screenkit_set_trace(record_toolkit);
    hostlib_set_trace(record_host);
    if (c.front_end)
        EXPECT_EQ(screenkit_use_terminal(), 0) << screenkit_last_error();
    else
        screenkit_set_keys(c.keys.data(), static_cast<int>(c.keys.size()));

    r.result = p.setup_parms(nullptr, host.context, params);

    screenkit_set_key_observer(nullptr);
    screenkit_set_trace(nullptr);
    hostlib_set_trace(nullptr);
    r.window_after = host.active_window();
    // The flag also goes false when the call returns without putting the earlier window back.
    if (r.window_after != window_before) r.window_was_dialog = false;
    r.open_files = screenkit_open_files();
    r.live_dialogs = screenkit_live_dialogs();
    r.posts = hostlib_post_count();
    r.params_null = params == nullptr;

    // Outside the guard and, but for a written answer, inside the buffer,
    // nothing may change.
    size_t written = 0;
    if (r.result == 0 && params) {
        r.params = params;
        written = r.params.size() + 1;
    } else if (params) {
        r.params = std::string(reinterpret_cast<const char *>(before.data() + guard));
    }
    for (size_t i = 0; i < buffer.size(); i++) {
        // An answer "3,4" makes written 4, so indexes 16 to 19 may differ; after a failure written
        // is 0 and every byte must match.
        bool answer = i >= guard && i < guard + written;
        if (!answer && buffer[i] != before[i]) r.buffer_untouched = false;
    }
    return r;
}

}  // namespace fixture
