/* The screen symbol list a loaded plug-in hands to the toolkit, for the
 * host program's checker, the tests, the fuzzers and the benchmarks: each
 * uses the plug-in's own list, so none of them can approve a screen file
 * that the plug-in would refuse.
 * Development tools only; nothing here goes into a plug-in. */
#ifndef DEVSUPPORT_PLUGIN_SYMBOLS_H
#define DEVSUPPORT_PLUGIN_SYMBOLS_H

#include "host_records.h"
#include "screenkit.h"

namespace devsupport {

/* The list the plug-in whose setup_parms export this is hands to
 * open_screen_file, or null when it opened nothing. One setup_parms call
 * while the toolkit refuses every screen file: no dialog runs, the plug-in
 * posts its report that no screen file was found to the host library, and
 * the toolkit's journal and reason say the refusals. The list lives in the
 * plug-in, as long as it stays loaded. */
template <typename SetupParms>
const sk_symbol *plugin_symbols(SetupParms setup_parms) {
    host_settings settings = {};
    host_source source = {};
    host_preferences preferences = {};
    host_context context = {};
    context.settings = &settings;
    context.source = &source;
    context.preferences = &preferences;
    screenkit_refuse_files(1);
    setup_parms(nullptr, &context, nullptr);
    screenkit_refuse_files(0);
    return screenkit_handed_symbols();
}

}  // namespace devsupport

#endif
