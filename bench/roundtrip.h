// What the benchmarks of one setup_parms round trip share: the host's side
// of the call (its records, the parameter string and key script of a
// scenario), the staged plug-in loaded as the host loads it, and the check
// that a round gave the scenario's answer.
//  1. One scenario per plug-in: the run changes the marks, moves to OK and
//     accepts, so every round composes and copies an answer.
//  2. prepare_round is what the host does between two calls; it stays out of
//     the measured rounds.
//  3. Any failure ends the program with status 2 (bench::die).
#ifndef BENCH_ROUNDTRIP_H
#define BENCH_ROUNDTRIP_H

#include <string>
#include <vector>

#include "host_records.h"
#include "loader.h"

namespace bench {

struct scenario {
    const char *base;
    const char *params;   // the parameter string the host hands over
    const char *keys;     // the run's script
    const char *expected; // the accepted answer
};

struct host_side {
    host_settings settings;
    host_source source;
    host_preferences preferences;
    host_context context;
    std::string params;
    std::vector<char> buffer;
    std::vector<int> keys;
    const scenario *run;
};
extern host_side host;

extern devsupport::plugin<host_context> plugin;

// The scenario of the plug-in BASE (Framing_ or Rawline_); dies when none.
const scenario &scenario_of(const char *base);
// Fills the host's records for S and resets both stand-ins.
void set_up_host(const scenario &s);
// The parameter string, active_window and key script, afresh for one round.
void prepare_round();
// Loads the staged plug-in BASE and finds its four exports.
void load_plugin(const char *base);
// One setup_parms call of the plug-in with the host's records and buffer.
int plugin_setup();
// Dies unless RESULT and the buffer are the scenario's accepted answer.
void check_round(const char *side, int result);

}  // namespace bench

#endif
