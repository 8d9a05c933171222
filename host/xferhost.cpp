// xferhost: loads a plug-in as the host application does, sets up the
// stand-in host library and screen toolkit, and calls the four exports.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>

#include <shellapi.h>
#endif

#include "command_line.h"
#include "escapes.h"
#include "files.h"
#include "host_records.h"
#include "hostlib.h"
#include "loader.h"
#include "output.h"
#include "plugin_symbols.h"
#include "process.h"
#include "screenkit.h"
#if defined(_WIN32)
#include "wide.h"
#endif

namespace {

using devsupport::quoted;
using xferhost::put;
using xferhost::say;

std::string plugin_path(const std::string &name, const std::string &root) {
#if defined(_WIN32)
    const char *dir = "DLLS\\XFER\\", *suffix = ".dll";
#else
    const char *dir = "DLLS/XFER/", *suffix = ".so";
#endif
    if (name == "framing") return root + dir + "Framing_" + suffix;
    if (name == "rawline") return root + dir + "Rawline_" + suffix;
    return name;
}

size_t trimmed_length(const char *field, size_t width) {
    while (width > 0 && field[width - 1] == ' ') width--;
    return width;
}

// Every screen file the plug-in tried and why one was refused, and where
// the dialog came from: on standard error, for the person at the keyboard.
void print_journal() {
    const char *journal = screenkit_journal();
    while (*journal) {
        const char *end = strchr(journal, '\n');
        std::string line(journal, end ? static_cast<size_t>(end - journal) : strlen(journal));
        journal += line.size() + (end ? 1 : 0);
        if (line.compare(0, 8, "refused ") == 0)
            say(stderr, "xferhost: screen file refused: %s\n", line.c_str() + 8);
        else if (line.compare(0, 7, "loaded ") == 0)
            say(stderr, "xferhost: dialog %s\n", line.c_str() + 7);
    }
}

void print_reports() {
    for (int i = 0; i < hostlib_post_count(); i++) {
        unsigned char block[HOSTLIB_REQUEST_SIZE], record[HOSTLIB_RECORD_SIZE];
        if (hostlib_post(i, block, record) != 0) break;
        uint32_t code = static_cast<uint32_t>(record[12]) | static_cast<uint32_t>(record[13]) << 8 |
                        static_cast<uint32_t>(record[14]) << 16 | static_cast<uint32_t>(record[15]) << 24;
        const char *source = reinterpret_cast<const char *>(record + 2);
        const char *text = reinterpret_cast<const char *>(record + 20);
        say(stdout, "report: code=0x%08X source=%s text=%s\n", static_cast<unsigned>(code),
               quoted(source, trimmed_length(source, 8)).c_str(),
               quoted(text, trimmed_length(text, 128)).c_str());
    }
}

// Checks a screen file as the plug-in named `name` would open it, with the
// symbol list that plug-in hands to the toolkit; `shown` is how the user
// named `file`.
int check_screen_file(const char *file, const char *shown, const std::string &name,
                      decltype(devsupport::plugin<host_context>::setup_parms) setup_parms) {
    static const int framing_fields[] = {0, 3, 4};
    static const int rawline_fields[] = {0, 2, 3, 4, 5};
    const int *fields;
    int count;
    if (name == "ASTM 1381") {
        fields = framing_fields;
        count = 3;
    } else if (name == "No protocol") {
        fields = rawline_fields;
        count = 5;
    } else {
        say(stderr, "xferhost: --check knows the fields of \"ASTM 1381\" and \"No protocol\", not %s\n",
                quoted(name.c_str(), name.size()).c_str());
        return 2;
    }
    const sk_symbol *symbols = devsupport::plugin_symbols(setup_parms);
    if (!symbols) {
        say(stderr, "xferhost: %s handed the toolkit no symbol list\n", quoted(name.c_str(), name.size()).c_str());
        return 2;
    }
    static char report[1 << 20];  // a hundred problems under the longest of paths
    int status = screenkit_check(file, symbols, "popup", fields, count, report, sizeof report);
    put(stderr, report);  // every problem, warning and note, a line each
    if (report[0] && report[strlen(report) - 1] != '\n') put(stderr, "\n");
    if (status != 0) return 1;
    say(stdout, "%s: fit for %s\n", shown, quoted(name.c_str(), name.size()).c_str());
    return 0;
}

// `name` as the plug-in and the toolkit take a directory or file name: the
// host's 8-bit text, which the toolkit opens with the ANSI API. A Windows
// name the ANSI code page cannot spell goes by its short name.
std::string host_name(const std::string &name) {
#if defined(_WIN32)
    auto ansi = [](const std::wstring &wide, std::string *out) {
        BOOL lost = FALSE;
        int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, nullptr, 0, nullptr, &lost);
        if (n <= 0 || lost) return false;
        std::vector<char> text(static_cast<size_t>(n));
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, text.data(), n, nullptr, &lost);
        *out = text.data();
        return !lost;
    };
    std::wstring wide = devsupport::widened(name);
    std::string out;
    if (ansi(wide, &out)) return out;
    wchar_t short_name[32768];
    DWORD n = GetShortPathNameW(wide.c_str(), short_name, sizeof short_name / sizeof short_name[0]);
    if (n > 0 && n < sizeof short_name / sizeof short_name[0] && ansi(short_name, &out)) return out;
#endif
    return name;
}

// --convert: the toolkit converts and says what it did; the status is the
// toolkit's. The names go as they are: the toolkit opens them with the wide
// API, so a directory the ANSI code page cannot spell works and keeps its name.
int convert_screen_file(const std::string &from, const char *encoding, const std::string &to) {
    static char report[1 << 20];
    int status = screenkit_convert_from(from.c_str(), encoding, to.c_str(), report, sizeof report);
    put(stderr, report);
    return status;
}

// What a staged plug-in that is missing means: the developer package was
// unpacked without the plug-ins package beside it.
void say_where_the_plugins_belong(const char *plugin, const std::string &path, const std::string &root) {
    if (strcmp(plugin, "framing") != 0 && strcmp(plugin, "rawline") != 0) return;
    if (devsupport::file_exists(path)) return;
    say(stderr, "xferhost: the staged plug-ins are missing: unpack the plug-ins package (%s) into %s, beside "
                "this program\n",
        XFER_PLUGINS_PACKAGE, root.c_str());
}

int run(int argc, char **argv) {
    xferhost::options o = xferhost::parse_options(argc, argv);
    if (o.convert_from) return convert_screen_file(o.convert_from, o.convert_encoding, o.convert_to);
    std::string root = devsupport::program_directory();
    std::string path = plugin_path(o.plugin, root);

    hostlib_reset();
    screenkit_reset();
    // The samples' home, never the tree's root: a developer tree unpacked
    // into a host installation must not hide the host's own screen files.
    std::string samples = host_name(root + "samples" + root.back());
    std::string home = host_name(o.home);
    hostlib_set_home(o.home.empty() ? samples.c_str() : home.c_str());

    devsupport::plugin<host_context> p;
    std::string why;
    if (!devsupport::load_plugin(path, &p, &why)) {
        say(stderr, "xferhost: %s: %s\n", path.c_str(), why.c_str());
        say_where_the_plugins_belong(o.plugin, path, root);
        return 2;
    }

    // A plug-in whose get_name fails has no name to show: blanks, as a
    // field the host fills before the call.
    char name[32];
    memset(name, ' ', sizeof name);
    int named = p.get_name(nullptr, name, sizeof name);
    if (named != 0) {
        say(stderr, "xferhost: %s: get_name failed (it returned %d)\n", path.c_str(), named);
        return 2;
    }
    std::string display(name, trimmed_length(name, sizeof name));

    if (o.check) return check_screen_file(host_name(o.check).c_str(), o.check, display, p.setup_parms);

    if (o.scripted) {
        screenkit_set_keys(o.keys.data(), static_cast<int>(o.keys.size()));
    } else if (screenkit_use_terminal() != 0) {
        say(stderr, "xferhost: cannot show the dialog: %s; give --keys to run it from a script\n",
                screenkit_last_error());
        return 2;
    }

    // The host's records, zero but for what the plug-in reads.
    host_settings settings = {};
    settings.attribute_0 = static_cast<uint8_t>(o.attrs[0]);
    settings.attribute_1 = static_cast<uint8_t>(o.attrs[1]);
    settings.attribute_2 = static_cast<uint8_t>(o.attrs[2]);
    settings.attribute_3 = static_cast<uint8_t>(o.attrs[3]);
    settings.fallback_screen_set = static_cast<int16_t>(o.fallback);
    host_source source = {};
    memcpy(source.source_name, o.source.data(), o.source.size());
    host_preferences preferences = {};
    preferences.screen_set = static_cast<int32_t>(o.screen_set);
    host_context context = {};
    context.settings = &settings;
    context.source = &source;
    context.preferences = &preferences;

    // Room for the longest answer whatever the current string's length.
    std::vector<char> buffer(o.params.size() + 64, '\0');
    memcpy(buffer.data(), o.params.data(), o.params.size());
    char *params = o.null_params ? nullptr : buffer.data();

    void *instance = nullptr;
    if (p.dll_open_(0, &instance) != 0) {
        say(stdout, "name: %s\n", quoted(display.c_str(), display.size()).c_str());
        say(stdout, "result: dll_open_ failed\n");
        print_reports();
        return 2;
    }
    int result = p.setup_parms(instance, &context, params);
    if (!o.leave_open) p.dll_close_(instance);
    print_journal();

    say(stdout, "name: %s\n", quoted(display.c_str(), display.size()).c_str());
    say(stdout, "result: %d\n", result);
    say(stdout, "params: %s\n", params ? quoted(params, strlen(params)).c_str() : "(null)");
    print_reports();
    if (o.screen) put(stdout, std::string(screenkit_last_screen()) + "\n");
    return 0;
}

#if defined(_WIN32)
// The command line's words in UTF-8, or none when Windows cannot split it.
// The narrow argv is in the ANSI code page and loses what it lacks.
std::vector<std::string> wide_arguments() {
    std::vector<std::string> args;
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return args;
    for (int i = 0; i < count; i++) args.push_back(devsupport::utf8(wide[i], wcslen(wide[i])));
    LocalFree(wide);
    return args;
}
#endif

}  // namespace

int main(int argc, char **argv) {
#if defined(_WIN32)
    std::vector<std::string> args = wide_arguments();
    std::vector<char *> pointers;
    pointers.reserve(args.size() + 1);
    for (std::string &a : args) pointers.push_back(&a[0]);
    pointers.push_back(nullptr);
    if (!args.empty()) {
        argc = static_cast<int>(args.size());
        argv = pointers.data();
    }
#endif
    return xferhost::finish(run(argc, argv));
}
