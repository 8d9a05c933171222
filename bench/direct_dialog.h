// The baseline of the round-trip benchmarks: the two option dialogs written
// straight onto the toolkit, with no frame. The same toolkit calls in the
// same order on the same dialog as the plug-ins make, with the screen-file
// name composed once before the rounds.
#ifndef BENCH_DIRECT_DIALOG_H
#define BENCH_DIRECT_DIALOG_H

#include "host_records.h"

namespace direct {

// Composes the screen-file name of BASE (Framing_ or Rawline_), screen set 01
// of the staged samples, and picks that plug-in's dialog.
void set_up(const char *base);
// One call as setup_parms makes it: 0 accepted, 1 cancelled, 2 no dialog.
int setup(host_context *context, char *params);

}  // namespace direct

#endif
