// xferhost's command line.
//  1. parse_options takes the whole command line and returns only when it
//     is fit to run: a usage error is printed with the usage text and exits
//     2, a bad input file or key name exits 2 with one line naming it, and
//     --help and --version print and exit 0. read_options is the same
//     parsing, giving back what parse_options prints and the status.
//  2. The parameter string is decoded and the key script read and parsed
//     here; nothing else of a run is.
#ifndef HOST_COMMAND_LINE_H
#define HOST_COMMAND_LINE_H

#include <string>
#include <vector>

namespace xferhost {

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
    const char *convert_from = nullptr, *convert_to = nullptr;  // --convert: no plug-in needed
    const char *convert_encoding = nullptr;                       // --from: FILE's 8-bit encoding
};

// The options of `argv`, in the terms of a run.
options parse_options(int argc, char **argv);

// parse_options without printing or exiting, which it does with what this
// gives: -1 when the command line is fit to run (*out filled in), 0 with
// *text for standard output (--help, --version), 2 with *text for standard
// error (a usage error: its line and the usage text; a bad input file or key
// name: one line).
int read_options(int argc, char **argv, options *out, std::string *text);

// The decoding of --params and of a key script, which parse_options uses
// and the fuzz targets call alone: false for a bad escape, or with the name
// that is not a key in *bad.
bool decode_params(const char *text, std::string *out);
bool parse_keys(std::string all, std::vector<int> *keys, std::string *bad);

}  // namespace xferhost

#endif
