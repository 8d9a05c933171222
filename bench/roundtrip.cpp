// The host's side of a setup_parms round trip and the staged plug-in
// (roundtrip.h).
#include "roundtrip.h"

#include <stdint.h>
#include <string.h>

#include "common.h"
#include "hostlib.h"
#include "screenkit.h"

namespace bench {

namespace {

// In the Framing_ row the answer equals the input, so its text alone can't show that the dialog
// was accepted. In both rows "end" moves to field 0, where "enter" composes the answer.
const scenario scenarios[] = {
    {"Framing_", "blk", "space,space,end,enter", "blk"},
    {"Rawline_", "cb", "home,space,end,enter", "cs"},
};

}  // namespace

host_side host;
devsupport::plugin<host_context> plugin;

const scenario &scenario_of(const char *base) {
    for (const scenario &s : scenarios)
        if (!strcmp(s.base, base)) return s;
    die(std::string("no scenario for ") + base);
}

void set_up_host(const scenario &s) {
    // Starting from a fresh value zeroes the records and empties keys, which the loop below only
    // appends to.
    host = host_side();
    host.settings.attribute_0 = 0x70;
    host.settings.attribute_1 = 0x2F;
    host.settings.attribute_2 = 0x1F;
    host.settings.attribute_3 = 0x1E;
    host.settings.fallback_screen_set = 0;
    memcpy(host.source.source_name, "XFERBENC", 8);
    host.preferences.screen_set = 1;
    // These pointers lead into the global host itself, so a copy of it would still refer to the
    // original's records.
    host.context.settings = &host.settings;
    host.context.source = &host.source;
    host.context.preferences = &host.preferences;
    host.run = &s;
    host.params = s.params;
    std::string list = s.keys;
    size_t start = 0;
    // The last name has no comma after it: it is taken up to the end of the string, then the loop
    // stops.
    for (;;) {
        size_t comma = list.find(',', start);
        std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int code = screenkit_key_code(name.c_str());
        if (code < 0) die("unknown key " + name);
        host.keys.push_back(code);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    hostlib_reset();
    screenkit_reset();
    hostlib_set_home(samples_directory().c_str());
}

void prepare_round() {
    // An accepted answer overwrites the buffer, turning "cb" into "cs", so each round needs the
    // parameters restored. The zero fill also terminates them.
    host.buffer.assign(host.params.size() + 64, '\0');
    memcpy(host.buffer.data(), host.params.data(), host.params.size());
    // The plug-in saves this value, puts its dialog there during the run and restores it, never
    // following it as a pointer.
    host.context.active_window = reinterpret_cast<void *>(static_cast<uintptr_t>(0x00C0FFEE));
    screenkit_set_keys(host.keys.data(), static_cast<int>(host.keys.size()));
}

void load_plugin(const char *base) {
    std::string path = staged_plugin(base);
    std::string why;
    if (!devsupport::load_plugin(path, &plugin, &why)) die(path + ": " + why);
}

int plugin_setup() { return plugin.setup_parms(nullptr, &host.context, host.buffer.data()); }

void check_round(const char *side, int result) {
    // Results 1 and 2 leave the buffer untouched, so both the result and the text must match.
    if (result != 0 || strcmp(host.buffer.data(), host.run->expected) != 0)
        die(std::string(side) + " round gave result " + std::to_string(result) + " params \"" +
            host.buffer.data() + "\", not 0 \"" + host.run->expected + "\": " + screenkit_last_error());
}

}  // namespace bench
