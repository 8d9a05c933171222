// Loading a plug-in: the screen tables are filled while it loads, through
// the entry rule, before any export is called; the exports are found by
// name and, on Windows, by their fixed ordinals.
#include <gtest/gtest.h>

#include <thread>

#include "fixture.h"
#include "hostlib.h"
#include "process.h"

namespace {

const char *const bases[] = {"Framing_", "Rawline_"};

TEST(Load, CallsTheEntryHookWhileLoadingAndNothingElse) {
    for (const char *base : bases) {
        hostlib_reset();
        harness::trace::start(true);
        harness::plugin p;
        std::string why;
        ASSERT_TRUE(harness::load_fresh(harness::plugin_path(base), &p, &why)) << why;
        std::vector<std::string> lines = harness::trace::lines();
        harness::trace::stop();
        EXPECT_GE(hostlib_hook_count(), 1u) << base << ": nothing ran at load";
        for (const std::string &line : lines) EXPECT_EQ(line, "entry_hook") << base << " at load";
        harness::unload(&p);
    }
}

// The toolkit refuses a screen file whose symbol list holds anything but
// its own routines, so a dialog that opens proves the tables were filled
// at load, with the routines' real addresses.
TEST(Load, TablesHoldTheToolkitsOwnRoutines) {
    for (const char *base : bases) {
        for (int round = 0; round < 3; round++) {
            harness::plugin p;
            std::string why;
            ASSERT_TRUE(harness::load_fresh(harness::plugin_path(base), &p, &why)) << why;
            harness::reset_standins(harness::samples_dir());
            harness::host_records host;
            char params[8] = "";
            const int escape[] = {SK_KEY_ESCAPE};
            screenkit_set_keys(escape, 1);
            EXPECT_EQ(p.setup_parms(nullptr, host.context, params), 1) << base << ": " << screenkit_last_error();
            EXPECT_EQ(hostlib_post_count(), 0) << base;
            harness::unload(&p);
        }
    }
}

// The host's threads are not the plug-in's: once it is loaded, starting and
// ending threads runs nothing of it, and unloading runs only the entry rule
// of the Windows entry point (nothing on Linux), with no other call out.
TEST(Load, HostThreadsRunNothingAndUnloadingOnlyTheEntryRule) {
#if defined(_WIN32)
    const unsigned long hooks_at_unload = 1;
#else
    const unsigned long hooks_at_unload = 0;
#endif
    for (const char *base : bases) {
        harness::plugin p;
        std::string why;
        ASSERT_TRUE(harness::load_fresh(harness::plugin_path(base), &p, &why)) << why;
        harness::trace::start(true);
        unsigned long before = hostlib_hook_count();
        for (int i = 0; i < 3; i++) std::thread([] {}).join();
        EXPECT_EQ(hostlib_hook_count() - before, 0u) << base << ": host threads entered the plug-in";

        before = hostlib_hook_count();
        harness::unload(&p);
        ASSERT_FALSE(devsupport::still_loaded(harness::plugin_path(base))) << base << " is loaded elsewhere in this program";
        EXPECT_EQ(hostlib_hook_count() - before, hooks_at_unload) << base << " at unload";
        std::vector<std::string> lines = harness::trace::lines();
        harness::trace::stop();
        for (const std::string &line : lines) EXPECT_EQ(line, "entry_hook") << base << " after loading";
    }
}

TEST(Load, ExportsByNameAndOrdinal) {
    const char *const names[] = {"dll_close_", "dll_open_", "get_name", "setup_parms"};
    for (const char *base : bases) {
        const harness::plugin &p = harness::load(base);
        for (int ordinal = 1; ordinal <= 4; ordinal++) {
            void *by_name = harness::export_by_name(p, names[ordinal - 1]);
            EXPECT_NE(by_name, nullptr) << base << " " << names[ordinal - 1];
#if defined(_WIN32)
            EXPECT_EQ(harness::export_by_ordinal(p, ordinal), by_name) << base << " ordinal " << ordinal;
#endif
        }
        EXPECT_EQ(harness::export_by_name(p, "fill_screen_tables"), nullptr) << base << " exports its insides";
        EXPECT_EQ(harness::export_by_name(p, "report_error"), nullptr) << base << " exports its insides";
    }
}

}  // namespace
