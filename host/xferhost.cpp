// xferhost: loads a plug-in as the host application does, sets up the
// stand-in host library and screen toolkit, and calls the four exports.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "command_line.h"
#include "escapes.h"
#include "host_records.h"
#include "hostlib.h"
#include "loader.h"
#include "plugin_symbols.h"
#include "process.h"
#include "screenkit.h"

namespace {

using devsupport::quoted;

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
            fprintf(stderr, "xferhost: screen file refused: %s\n", line.c_str() + 8);
        else if (line.compare(0, 7, "loaded ") == 0)
            fprintf(stderr, "xferhost: dialog %s\n", line.c_str() + 7);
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
        printf("report: code=0x%08X source=%s text=%s\n", static_cast<unsigned>(code),
               quoted(source, trimmed_length(source, 8)).c_str(),
               quoted(text, trimmed_length(text, 128)).c_str());
    }
}

// Checks a screen file as the plug-in named `name` would open it, with the
// symbol list that plug-in hands to the toolkit.
int check_screen_file(const char *file, const std::string &name,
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
        fprintf(stderr, "xferhost: --check knows the fields of \"ASTM 1381\" and \"No protocol\", not %s\n",
                quoted(name.c_str(), name.size()).c_str());
        return 2;
    }
    const sk_symbol *symbols = devsupport::plugin_symbols(setup_parms);
    if (!symbols) {
        fprintf(stderr, "xferhost: %s handed the toolkit no symbol list\n", quoted(name.c_str(), name.size()).c_str());
        return 2;
    }
    static char report[65536];
    int status = screenkit_check(file, symbols, "popup", fields, count, report, sizeof report);
    fputs(report, stderr);  // every problem, warning and note, a line each
    if (report[0] && report[strlen(report) - 1] != '\n') fputc('\n', stderr);
    if (status != 0) return 1;
    printf("%s: fit for %s\n", file, quoted(name.c_str(), name.size()).c_str());
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    xferhost::options o = xferhost::parse_options(argc, argv);
    std::string root = devsupport::program_directory();
    std::string path = plugin_path(o.plugin, root);

    hostlib_reset();
    screenkit_reset();
    // The samples' home, never the tree's root: a developer tree unpacked
    // into a host installation must not hide the host's own screen files.
    std::string samples = root + "samples" + root.back();
    hostlib_set_home(o.home.empty() ? samples.c_str() : o.home.c_str());

    devsupport::plugin<host_context> p;
    std::string why;
    if (!devsupport::load_plugin(path, &p, &why)) {
        fprintf(stderr, "xferhost: %s: %s\n", path.c_str(), why.c_str());
        return 2;
    }

    char name[32];
    p.get_name(nullptr, name, sizeof name);
    std::string display(name, trimmed_length(name, sizeof name));

    if (o.check) return check_screen_file(o.check, display, p.setup_parms);

    if (o.scripted) {
        screenkit_set_keys(o.keys.data(), static_cast<int>(o.keys.size()));
    } else if (screenkit_use_terminal() != 0) {
        fprintf(stderr, "xferhost: cannot show the dialog: %s; give --keys to run it from a script\n",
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
        printf("name: %s\n", quoted(display.c_str(), display.size()).c_str());
        printf("result: dll_open_ failed\n");
        print_reports();
        return 2;
    }
    int result = p.setup_parms(instance, &context, params);
    if (!o.leave_open) p.dll_close_(instance);
    print_journal();

    printf("name: %s\n", quoted(display.c_str(), display.size()).c_str());
    printf("result: %d\n", result);
    printf("params: %s\n", params ? quoted(params, strlen(params)).c_str() : "(null)");
    print_reports();
    if (o.screen) fputs(screenkit_last_screen(), stdout), fputc('\n', stdout);
    return 0;
}
