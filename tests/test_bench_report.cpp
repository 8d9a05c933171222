// The benchmark report writer's reading of raw figures: medians as text,
// a callgrind profile's cost per object and the DLLs' imports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report_figures.h"

namespace {

TEST(BenchReport, MedianText) {
    struct median_case {
        const char *note;
        std::vector<std::string> values;
        const char *median;
    };
    // Sorted as text the second row would run 10, 100, 9 and give 100; by value the middle is 10.
    // For an even count the two middle values are averaged, with one more decimal only when
    // needed: 1.0269 and 1.03 add up to 2.0569, half of which is 1.02845. No values give an empty
    // text, not a zero.
    const median_case cases[] = {
        {"odd count: the middle one as printed", {"1.0300", "1.0269", "1.0284"}, "1.0284"},
        {"sorted by value, not as text", {"9", "10", "100"}, "10"},
        {"even count, exact mean", {"25938", "25940"}, "25939"},
        {"even count, the mean needs a decimal more", {"25938", "25939"}, "25938.5"},
        {"even count, decimals of the longer", {"1.0269", "1.03"}, "1.02845"},
        {"even count of four", {"4", "1", "3", "2"}, "2.5"},
        {"one", {"0.0000"}, "0.0000"},
        {"none", {}, ""},
    };
    for (const median_case &c : cases) {
        std::string values;
        for (const std::string &v : c.values)
            values += " " + v;
        EXPECT_EQ(bench::report_median_text(c.values), c.median) << c.note << ":" << values;
    }
}

TEST(BenchReport, MedianOfCounts) {
    EXPECT_EQ(bench::report_median({3, 1, 2}), 2);
    // The half is exactly representable in a double, so comparing for equality is sound here.
    EXPECT_EQ(bench::report_median({36000001, 36000000}), 36000000.5); // no rounding to 6 digits
}

TEST(BenchReport, CostPerObject) {
    // Object 1 is named once and referred to by number; a call's line after
    // calls= is the callee's inclusive cost and belongs to no one's self cost.
    const std::string profile = "events: Ir\n"
                                "summary: 1111\n"
                                "ob=(1) /usr/lib/libc.so.6\n"
                                "fl=(1) ???\n"
                                "fn=(1) memcpy\n"
                                "0 100\n"
                                "+2 10\n"
                                "ob=(2) /build/bench/bench_roundtrip\n"
                                "fn=(2) main\n"
                                "5 1\n"
                                "cob=(3) /stage/DLLS/XFER/Framing_.so\n"
                                "cfn=(3) setup_parms\n"
                                "calls=1 0\n"
                                "5 1000\n"
                                "ob=(1)\n"
                                "fn=(1)\n"
                                "* 7\n"
                                "ob=(4) ???\n"
                                "fn=(4) 0x00001234\n"
                                "0 4\n"
                                "totals: 1122\n";
    const std::vector<std::pair<std::string, long long>> expected = {
        {"(unnamed)", 4}, {"bench_roundtrip", 1}, {"libc.so.6", 117}};
    EXPECT_EQ(bench::report_callgrind_objects(profile), expected);
    // Taken from the totals: line, not from summary:, which differs here on purpose. The figure is
    // the self costs, 122, plus the call's 1000.
    EXPECT_EQ(bench::report_callgrind_totals(profile), 1122);
    // A profile without a totals: line gives -1, even when it has a summary.
    EXPECT_EQ(bench::report_callgrind_totals("summary: 5\n"), -1);
}

TEST(BenchReport, PeImports) {
    const std::string objdump = "The Import Tables (interpreted .idata section contents)\n"
                                " vma:            Hint    Time      Forward  DLL       First\n"
                                " 00007000\t00007064 00000000 00000000 00007234 00007118\n"
                                "\n"
                                "\tDLL Name: KERNEL32.dll\n"
                                "\tvma:  Hint/Ord Member-Name Bound-To\n"
                                "\t71cc\t  291  DisableThreadLibraryCalls\n"
                                "\n"
                                "\tDLL Name: hostlib.dll\n"
                                "\tvma:  Hint/Ord Member-Name Bound-To\n"
                                "\t8000002c\t   44  <none>\n"
                                "\t80000007\t    7  <none>\n"
                                "\t8000000c\t   12  <none>\n"
                                "\n"
                                "The Export Tables (interpreted .edata section contents)\n"
                                "\t[   0] +base[   1] 0001 dll_close_\n";
    // Imports without a name are given by ordinal in numeric order: 44, 7, 12 in the listing
    // become 7 12 44, where sorting as text would put 7 last. The export table that follows must
    // not add to the last DLL's imports.
    EXPECT_EQ(bench::report_pe_imports(objdump),
              "KERNEL32.dll: DisableThreadLibraryCalls; hostlib.dll: ordinals 7 12 44");
    // Each name is followed by a space, the last one included.
    EXPECT_EQ(bench::report_pe_dll_names(objdump), "KERNEL32.dll hostlib.dll ");
}

TEST(BenchReport, AnnotatedInclusive) {
    // The first function's name begins with the one looked up below, so a prefix match would
    // wrongly return 37771. The last line has no object in brackets, so its name runs to the end
    // of the line.
    const std::string listing = "1,597,632 (100.0%)  PROGRAM TOTALS\n"
                                "   37,771 ( 2.36%)  ./elf/dl-reloc.c:_dl_relocate_object_no_relro [ld]\n"
                                "  755,420 (47.28%)  ./elf/dl-reloc.c:_dl_relocate_object [ld]\n"
                                "      400 ( 0.03%)  ???:library_loaded\n";
    // The thousands separators are dropped: 755,420 is read as 755420.
    EXPECT_EQ(bench::report_annotated_inclusive(listing, "_dl_relocate_object"), 755420);
    EXPECT_EQ(bench::report_annotated_inclusive(listing, "library_loaded"), 400);
    // -1 tells a function missing from the listing apart from one that cost nothing.
    EXPECT_EQ(bench::report_annotated_inclusive(listing, "_dl_close"), -1);
}

} // namespace
