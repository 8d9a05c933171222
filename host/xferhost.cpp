// xferhost: loads a plug-in as the host application does, sets up the
// stand-in host library and screen toolkit, and calls the four exports.
#include <errno.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

#include "host_records.h"
#include "hostlib.h"
#include "plugin_symbols.h"
#include "process.h"
#include "screenkit.h"

namespace {

typedef int (*dll_open_fn)(int, void **);
typedef int (*dll_close_fn)(void *);
typedef int (*get_name_fn)(void *, char *, int);
typedef int (*setup_parms_fn)(void *, host_context *, char *);

const char usage_text[] =
    "usage: xferhost [options] PLUGIN\n"
    "  PLUGIN              a plug-in's path, or framing / rawline for the staged ones\n"
    "  --params TEXT       the current parameter string (default empty); \\t \\r \\n \\\\ and \\xHH are decoded\n"
    "  --params-file FILE  the current parameter string: FILE's bytes as they are, up to its end\n"
    "  --null-params       pass a null parameter string\n"
    "  --screen-set N      preferences screen_set (default 1)\n"
    "  --fallback N        settings fallback_screen_set, 16-bit signed (default 0)\n"
    "  --home DIR          what home_directory() returns (default: samples/ beside this program,\n"
    "                      whose DLLS/XFER holds the sample screen files); a path separator is\n"
    "                      added when DIR does not end with one, as the host's always does\n"
    "  --source NAME       the host's source_name, at most 8 characters (default XFERHOST)\n"
    "  --attrs A0,A1,A2,A3 the host's four display attributes (default 0x70,0x2F,0x1F,0x1E), PC\n"
    "                      colours (background * 16 + foreground): A0 the fields, A1 the field\n"
    "                      under the cursor, A2 the window and its text, A3 the border and title\n"
    "  --keys LIST         run from a script: comma-separated names enter, esc, tab, shift-tab,\n"
    "                      home, end, up, down, left, right, backspace, delete, select, space,\n"
    "                      a single printable character, 0xNNNN, click:ROW,COLUMN\n"
    "                      (a mouse click at that cell of the dialog), or end-run:N\n"
    "                      (the toolkit ends the dialog with N on its own)\n"
    "  --keys-file FILE    the key script from FILE, the names separated by commas or line ends\n"
    "  --screen            after the run, print the dialog as it was drawn when the run ended\n"
    "  --leave-open        never pass the instance to dll_close_, as a host that unloads\n"
    "                      without closing\n"
    "  --check FILE        check a screen file for this plug-in: exit 0 when it is fit,\n"
    "                      1 with each reason on standard error\n"
    "  --convert FILE OUT  write the screen file FILE, written as UTF-8, to OUT in code page 437\n"
    "                      (no plug-in needed): exit 0 with each stand-in on standard error, or 1\n"
    "                      with every character that has none, and nothing written\n"
    "  --version           the release this program and its plug-ins belong to\n"
    "Without --keys the dialog runs on the controlling terminal, and the results still go to\n"
    "standard output. A Windows command line ends at 32,767 characters (under Wine a longer one\n"
    "exits 1 without a word): give long parameter strings and scripts in files.\n";

struct options {
    const char *plugin = nullptr;
    std::string params;
    bool null_params = false;
    long screen_set = 1;
    long fallback = 0;
    std::string home;  // empty: the samples' home
    std::string source = "XFERHOST";
    unsigned attrs[4] = {0x70, 0x2F, 0x1F, 0x1E};
    std::vector<int> keys;
    bool scripted = false;
    bool screen = false;
    bool leave_open = false;
    const char *check = nullptr;
};

std::string quoted(const char *text, size_t length);

// --convert: the toolkit converts with the platform's converter and says
// what it did; the status is the toolkit's.
int convert_screen_file(const char *from, const char *to) {
    static char report[1 << 20];
    int status = screenkit_convert(from, to, report, sizeof report);
    fputs(report, stderr);
    return status;
}

[[noreturn]] void usage_error(const char *what, const char *detail) {
    fprintf(stderr, "xferhost: %s%s%s\n%s", what, detail ? ": " : "", detail ? detail : "", usage_text);
    exit(2);
}

bool parse_long(const char *text, long low, long high, long *out) {
    char *end = nullptr;
    errno = 0;
    long value = strtol(text, &end, 0);
    if (errno != 0 || end == text || *end != '\0' || value < low || value > high) return false;
    *out = value;
    return true;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes \t \r \n \\ and \xHH; a NUL cannot be part of a C string.
bool decode_params(const char *text, std::string *out) {
    for (const char *p = text; *p; p++) {
        if (*p != '\\') {
            out->push_back(*p);
            continue;
        }
        p++;
        switch (*p) {
        case 't': out->push_back('\t'); break;
        case 'r': out->push_back('\r'); break;
        case 'n': out->push_back('\n'); break;
        case '\\': out->push_back('\\'); break;
        case 'x': {
            int high = hex_digit(p[1]);
            int low = high < 0 ? -1 : hex_digit(p[2]);
            if (low < 0 || (high == 0 && low == 0)) return false;
            out->push_back(static_cast<char>(high * 16 + low));
            p += 2;
            break;
        }
        default: return false;
        }
    }
    return true;
}

// An empty list is an empty script: the run ends at once, as Escape would.
// A click, "click:ROW,COLUMN", carries its own comma.
// In a file, line ends separate names as commas do. False with the name
// that is not a key in *bad.
bool parse_keys(std::string all, std::vector<int> *keys, std::string *bad) {
    for (char &c : all)
        if (c == '\n') c = ',';
    all.erase(std::remove(all.begin(), all.end(), '\r'), all.end());
    if (all.empty()) return true;
    size_t start = 0;
    for (;;) {
        size_t comma = all.find(',', start);
        if (all.compare(start, 6, "click:") == 0 && comma != std::string::npos) comma = all.find(',', comma + 1);
        std::string name = all.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int code = screenkit_key_code(name.c_str());
        if (code == -1) {
            *bad = name;
            return false;
        }
        keys->push_back(code);
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

// A file's whole contents, bytes as they are.
bool read_whole_file(const char *name, std::string *out, std::string *why) {
    FILE *f = fopen(name, "rb");
    if (!f) {
        *why = strerror(errno);
        return false;
    }
    char chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) out->append(chunk, n);
    bool failed = ferror(f) != 0;
    fclose(f);
    if (failed) *why = "cannot be read";
    return !failed;
}

// One line naming the option and what is wrong with it, without the usage.
[[noreturn]] void input_error(const char *option, const std::string &what) {
    fprintf(stderr, "xferhost: %s: %s\n", option, what.c_str());
    exit(2);
}

options parse_options(int argc, char **argv) {
    options o;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        auto value = [&](const char *name) -> const char * {
            if (i + 1 >= argc) usage_error("missing value for", name);
            return argv[++i];
        };
        if (arg == "--params") {
            o.params.clear();
            if (!decode_params(value("--params"), &o.params)) usage_error("--params", "bad escape");
        } else if (arg == "--params-file") {
            const char *file = value("--params-file");
            std::string why;
            o.params.clear();
            if (!read_whole_file(file, &o.params, &why)) input_error("--params-file", std::string(file) + ": " + why);
            // The plug-in reads a C string: what follows a NUL would never be seen.
            if (o.params.find('\0') != std::string::npos)
                input_error("--params-file", std::string(file) + ": holds a NUL byte, which would end the string");
        } else if (arg == "--null-params") {
            o.null_params = true;
        } else if (arg == "--screen-set") {
            if (!parse_long(value("--screen-set"), INT32_MIN, INT32_MAX, &o.screen_set))
                usage_error("--screen-set", "not a 32-bit number");
        } else if (arg == "--fallback") {
            if (!parse_long(value("--fallback"), INT16_MIN, INT16_MAX, &o.fallback))
                usage_error("--fallback", "not a 16-bit number");
        } else if (arg == "--home") {
            o.home = value("--home");
            if (o.home.empty()) usage_error("--home", "an empty directory name");
            // Either separator ends a home, as the host's does: the toolkit
            // reads a Windows name on Linux too.
            char last = o.home.back();
#if defined(_WIN32)
            if (last != '\\' && last != '/') o.home += '\\';
#else
            if (last != '\\' && last != '/') o.home += '/';
#endif
        } else if (arg == "--source") {
            o.source = value("--source");
            if (o.source.size() > 8) usage_error("--source", "at most 8 characters");
        } else if (arg == "--attrs") {
            std::string list = value("--attrs");
            size_t start = 0;
            for (int n = 0; n < 4; n++) {
                size_t comma = list.find(',', start);
                if ((n < 3) != (comma != std::string::npos)) usage_error("--attrs", "four numbers");
                std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                long attr = 0;
                if (!parse_long(item.c_str(), 0, 255, &attr)) usage_error("--attrs", "each 0 to 255");
                o.attrs[n] = static_cast<unsigned>(attr);
                start = comma + 1;
            }
        } else if (arg == "--keys" || arg == "--keys-file") {
            const char *text = value(arg.c_str());
            std::string script = text, why, bad;
            if (arg == "--keys-file") {
                script.clear();
                if (!read_whole_file(text, &script, &why)) input_error("--keys-file", std::string(text) + ": " + why);
                // A file's last line ends too.
                script.erase(script.find_last_not_of("\r\n") + 1);
            }
            o.scripted = true;
            o.keys.clear();
            if (!parse_keys(script, &o.keys, &bad))
                input_error(arg.c_str(), "unknown key name " + quoted(bad.c_str(), bad.size()) +
                                             " (xferhost --help lists the names)");
        } else if (arg == "--screen") {
            o.screen = true;
        } else if (arg == "--leave-open") {
            o.leave_open = true;
        } else if (arg == "--check") {
            o.check = value("--check");
        } else if (arg == "--convert") {
            const char *from = value("--convert");
            exit(convert_screen_file(from, value("--convert")));
        } else if (arg == "--version") {
            printf("xferhost (xfer-plugins) %s\n", XFER_VERSION);
            exit(0);
        } else if (arg == "--help" || arg == "-h") {
            fputs(usage_text, stdout);
            exit(0);
        } else if (arg.size() > 1 && arg[0] == '-') {
            usage_error("unknown option", argv[i]);
        } else if (o.plugin) {
            usage_error("more than one plug-in", argv[i]);
        } else {
            o.plugin = argv[i];
        }
    }
    if (!o.plugin) usage_error("no plug-in given", nullptr);
    return o;
}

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

struct plugin {
    void *module = nullptr;
    dll_open_fn dll_open_ = nullptr;
    dll_close_fn dll_close_ = nullptr;
    get_name_fn get_name = nullptr;
    setup_parms_fn setup_parms = nullptr;
};

bool load_plugin(const std::string &path, plugin *p, std::string *why) {
#if defined(_WIN32)
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module) {
        *why = "cannot load (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    auto find = [&](const char *name) { return reinterpret_cast<void *>(GetProcAddress(module, name)); };
#else
    void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        *why = dlerror();
        return false;
    }
    auto find = [&](const char *name) { return dlsym(module, name); };
#endif
    p->module = reinterpret_cast<void *>(module);
    p->dll_open_ = reinterpret_cast<dll_open_fn>(find("dll_open_"));
    p->dll_close_ = reinterpret_cast<dll_close_fn>(find("dll_close_"));
    p->get_name = reinterpret_cast<get_name_fn>(find("get_name"));
    p->setup_parms = reinterpret_cast<setup_parms_fn>(find("setup_parms"));
    if (!p->dll_open_ || !p->dll_close_ || !p->get_name || !p->setup_parms) {
        *why = "not a plug-in: it lacks one of dll_open_, dll_close_, get_name, setup_parms";
        return false;
    }
    return true;
}

// A text in double quotes, with C escapes for what is not printable ASCII.
std::string quoted(const char *text, size_t length) {
    std::string out = "\"";
    for (size_t i = 0; i < length; i++) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        char escaped[8];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c > 0x7E) {
            snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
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
int check_screen_file(const char *file, const std::string &name, setup_parms_fn setup_parms) {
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
    static char report[1 << 20];  // a hundred problems under the longest of paths
    int status = screenkit_check(file, symbols, "popup", fields, count, report, sizeof report);
    fputs(report, stderr);  // every problem, warning and note, a line each
    if (report[0] && report[strlen(report) - 1] != '\n') fputc('\n', stderr);
    if (status != 0) return 1;
    printf("%s: fit for %s\n", file, quoted(name.c_str(), name.size()).c_str());
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    options o = parse_options(argc, argv);
    std::string root = devsupport::program_directory();
    std::string path = plugin_path(o.plugin, root);

    hostlib_reset();
    screenkit_reset();
    // The samples' home, never the tree's root: a developer tree unpacked
    // into a host installation must not hide the host's own screen files.
    std::string samples = root + "samples" + root.back();
    hostlib_set_home(o.home.empty() ? samples.c_str() : o.home.c_str());

    plugin p;
    std::string why;
    if (!load_plugin(path, &p, &why)) {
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
