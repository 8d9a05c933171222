// The plug-ins' outer face, through the built binaries: names, instance
// blocks, the out-of-memory report and the entry rule.
#include <gtest/gtest.h>

#include "harness.h"
#include "hostlib.h"

using namespace harness;

namespace {

// Both plug-ins are held to the same instance and entry rules by looping over this list; the names
// they return differ and have a table of their own.
const char *const bases[] = {"Framing_", "Rawline_"};

struct name_case {
    const char *base;
    int width;
    const char *expected;  // the bytes of the field; nothing beyond is written
};

// A short field cuts the name and a long one is filled with blanks. "ASTM 1381" has 9 characters,
// so width 12 adds three blanks and width 9 adds none. At width 5 the last blank of "ASTM " is
// part of the name, not padding.
const name_case name_cases[] = {
    {"Framing_", 12, "ASTM 1381   "},
    {"Framing_", 9, "ASTM 1381"},
    {"Framing_", 5, "ASTM "},
    {"Framing_", 1, "A"},
    {"Framing_", 0, ""},
    {"Framing_", -1, ""},  // a negative width writes nothing
    {"Framing_", 32, "ASTM 1381                       "},
    {"Rawline_", 11, "No protocol"},
    {"Rawline_", 5, "No pr"},
    {"Rawline_", 14, "No protocol   "},
    {"Rawline_", 0, ""},
    {"Rawline_", -40, ""},
};

// The field starts 8 bytes into a 64-byte buffer filled with 0xAA. The widest case, 32, ends at
// byte 40, which leaves marked bytes on both sides to show a write before or after the field.
TEST(GetName, FillsExactlyTheFieldWithNoTerminator) {
    for (const name_case &c : name_cases) {
        const plugin &p = load(c.base);
        char buffer[64];
        memset(buffer, 0xAA, sizeof buffer);
        char *field = buffer + 8;
        EXPECT_EQ(p.get_name(nullptr, field, c.width), 0);
        size_t length = strlen(c.expected);
        EXPECT_EQ(std::string(field, length), c.expected) << c.base << " width " << c.width;
        // For a zero or negative width the expected length is 0, so no byte is skipped and all 64
        // must still be 0xAA.
        for (size_t i = 0; i < sizeof buffer; i++) {
            if (buffer + i >= field && buffer + i < field + length) continue;
            EXPECT_EQ(static_cast<unsigned char>(buffer[i]), 0xAA)
                << c.base << " width " << c.width << ": byte " << i << " written";
        }
    }
}

TEST(GetName, WorksBeforeAnyInstanceExists) {
    const plugin &p = load("Rawline_");
    char field[4];
    // The address of a plain int stands where an instance would go; the name must come out the
    // same as with the null used above.
    int instance_not_looked_at = 0;
    EXPECT_EQ(p.get_name(&instance_not_looked_at, field, 4), 0);
    EXPECT_EQ(std::string(field, 4), "No p");
}

// The second block is opened while the first is still held, as a freed address could be handed out
// again and the comparison would mean nothing. Closing null is allowed and gives 0.
TEST(Instance, OpenGivesTwoZeroBytesAndCloseFreesThem) {
    for (const char *base : bases) {
        const plugin &p = load(base);
        reset_standins("");
        void *slot = nullptr;
        EXPECT_EQ(p.dll_open_(12345, &slot), 0) << base;
        ASSERT_NE(slot, nullptr) << base;
        EXPECT_EQ(static_cast<unsigned char *>(slot)[0], 0);
        EXPECT_EQ(static_cast<unsigned char *>(slot)[1], 0);
        void *second = nullptr;
        EXPECT_EQ(p.dll_open_(0, &second), 0);
        EXPECT_NE(second, slot) << "each open gives a block of its own";
        EXPECT_EQ(p.dll_close_(slot), 0);
        EXPECT_EQ(p.dll_close_(second), 0);
        EXPECT_EQ(p.dll_close_(nullptr), 0);
        EXPECT_EQ(hostlib_post_count(), 0) << base << " reported without a failure";
    }
}

struct no_memory_case {
    const char *base;
    // Whether the host has a user identity to put in the request block.
    bool identity;
};

// A failed open returns 1, posts one report and does not write to the caller's slot. The record
// and the request block are compared whole, so a stray byte in a field expected to be zero fails
// too.
TEST(Instance, ExhaustedHeapReportsAndLeavesTheSlotAlone) {
    if (!plugin_malloc_can_fail()) GTEST_SKIP() << "no allocation failure switch in this build";
    const no_memory_case cases[] = {
        {"Framing_", true}, {"Rawline_", true}, {"Framing_", false}, {"Rawline_", false}};
    for (const no_memory_case &c : cases) {
        const plugin &p = load(c.base);
        reset_standins("");
        hostlib_set_identity(c.identity ? "USER0042" : nullptr);
        // A marker and not null, so that a plug-in that clears the slot on failure is caught as
        // well.
        void *slot = reinterpret_cast<void *>(static_cast<uintptr_t>(0x5A5A5A5A));
        // The switch is on for this one call, so that the checks that follow can allocate.
        fail_plugin_malloc(p, true);
        int result = p.dll_open_(0, &slot);
        fail_plugin_malloc(p, false);
        EXPECT_EQ(result, 1) << c.base;
        EXPECT_EQ(slot, reinterpret_cast<void *>(static_cast<uintptr_t>(0x5A5A5A5A))) << c.base;
        ASSERT_EQ(hostlib_post_count(), 1) << c.base;

        uint8_t block[HOSTLIB_REQUEST_SIZE], record[HOSTLIB_RECORD_SIZE];
        ASSERT_EQ(hostlib_post(0, block, record), 0);
        // Expected record: a 16-bit 5, the eight-character plug-in name at 2, the code at 12, four
        // blanks at 16 and the text at 20. The 16 characters of the message are followed by 112
        // blanks to fill its 128 bytes.
        uint8_t expected[HOSTLIB_RECORD_SIZE];
        memset(expected, 0, sizeof expected);
        put_u16(expected, 5);
        memcpy(expected + 2, c.base, 8);
        put_u32(expected + 12, 0x85F5E100u);
        memcpy(expected + 16, "    ", 4);
        memset(expected + 20, ' ', 128);
        memcpy(expected + 20, "no malloc memory", 16);
        EXPECT_EQ(show(record, sizeof record), show(expected, sizeof expected)) << c.base;

        uint8_t expected_block[HOSTLIB_REQUEST_SIZE];
        memset(expected_block, 0, sizeof expected_block);
        // Without an identity these eight bytes stay zero.
        if (c.identity) memcpy(expected_block + 4, "USER0042", 8);
        // The address differs from run to run, so it is copied from the actual block to keep it
        // out of the comparison.
        memcpy(expected_block + 16, block + 16, 4);  // the record's address, checked below
        // The record's length: 20 bytes before the text and 128 of text.
        put_u16(expected_block + 20, 148);
        put_u16(expected_block + 44, 0xFFFF);
        EXPECT_EQ(show(block, sizeof block), show(expected_block, sizeof expected_block)) << c.base;
        EXPECT_NE(get_u32(block + 16), 0u);
    }
}

// A failed open must not disturb a block handed out earlier: the first instance can still be
// closed with 0 afterwards.
TEST(Instance, OneInstanceSurvivesTheNextFailedOpen) {
    if (!plugin_malloc_can_fail()) GTEST_SKIP() << "no allocation failure switch in this build";
    const plugin &p = load("Framing_");
    reset_standins("");
    void *kept = nullptr;
    ASSERT_EQ(p.dll_open_(0, &kept), 0);
    void *slot = nullptr;
    fail_plugin_malloc(p, true);
    EXPECT_EQ(p.dll_open_(0, &slot), 1);
    fail_plugin_malloc(p, false);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(p.dll_close_(kept), 0);
}

// Every export calls the host's entry hook before it does anything else,
// so the hook is the first thing the stand-ins see of each call.
TEST(EntryRule, EveryExportCallsTheHookFirst) {
    for (const char *base : bases) {
        const plugin &p = load(base);
        // No screen file is found under this home, so setup_parms comes back without a dialog to
        // run.
        reset_standins("/nonexistent/");
        char name[8];
        // Shared by the calls below: dll_open_ fills it and dll_close_ frees it, so these two must
        // stay in that order. It still holds the freed address afterwards, so later entries must
        // not use it.
        void *instance = nullptr;

        struct call {
            const char *what;
            // A plain function pointer, so the lambdas cannot capture; what they need is passed
            // in.
            void (*run)(const plugin &, char *, void **);
        };
        // Calls with little or nothing to do, such as width 0 or closing null, are listed because
        // an early return placed before the hook would show there.
        const call calls[] = {
            {"get_name", [](const plugin &q, char *n, void **) { q.get_name(nullptr, n, 8); }},
            {"get_name width 0", [](const plugin &q, char *n, void **) { q.get_name(nullptr, n, 0); }},
            {"dll_open_", [](const plugin &q, char *, void **i) { q.dll_open_(0, i); }},
            {"dll_close_", [](const plugin &q, char *, void **i) { q.dll_close_(*i); }},
            {"dll_close_ null", [](const plugin &q, char *, void **) { q.dll_close_(nullptr); }},
            {"dll_open_ failing",
             [](const plugin &q, char *, void **) {
                 void *slot = nullptr;
                 fail_plugin_malloc(q, true);
                 q.dll_open_(0, &slot);
                 fail_plugin_malloc(q, false);
                 q.dll_close_(slot);  // null unless this build cannot fail malloc
             }},
            {"setup_parms",
             [](const plugin &q, char *, void **) {
                 host_records host;
                 // A writable array, since setup_parms may put its answer into it.
                 char params[8] = "blk";
                 q.setup_parms(nullptr, host.context, params);
             }},
        };
        for (const call &c : calls) {
            unsigned long before = hostlib_hook_count();
            // Tracing covers just the one call, so the first line belongs to it and not to the
            // call before.
            trace::start(true);
            c.run(p, name, &instance);
            trace::stop();
            EXPECT_GT(hostlib_hook_count(), before) << base << " " << c.what;
            // Stops the test here, as front() on an empty list is undefined.
            ASSERT_FALSE(trace::lines().empty()) << base << " " << c.what;
            EXPECT_EQ(trace::lines().front(), "entry_hook") << base << " " << c.what;
        }
    }
}

}  // namespace
