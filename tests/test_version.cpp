// The version resource of each plug-in DLL, read back as Windows reads it
// for the file's properties, from the staged DLL and from the stripped one
// that ships.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

// Holds one file's version block in memory and answers queries against it. read() must succeed
// first, since text() and fixed() search the bytes it loaded into data.
struct version_info {
    std::vector<char> data;
    bool read(const std::string &path) {
        DWORD ignored = 0;
        DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
        if (size == 0) return false;
        data.assign(size, '\0');
        return GetFileVersionInfoA(path.c_str(), 0, size, data.data()) != 0;
    }
    std::string text(const char *name) {
        // 0409 is US English and 04B0 is code page 1200, Unicode, so strings stored under another
        // language or code page count as missing.
        std::string key = std::string("\\StringFileInfo\\040904B0\\") + name;
        char *value = nullptr;
        UINT length = 0;
        // The query yields a pointer into data, which the return below copies. A missing string
        // becomes "(missing)", so a comparison fails with readable text instead of building a
        // string from null.
        if (!VerQueryValueA(data.data(), key.c_str(), reinterpret_cast<void **>(&value), &length) || !value)
            return "(missing)";
        return std::string(value);
    }
    // The result points into data, so it is valid only while this object lives and read() is not
    // called again.
    const VS_FIXEDFILEINFO *fixed() {
        VS_FIXEDFILEINFO *info = nullptr;
        UINT length = 0;
        if (!VerQueryValueA(data.data(), "\\", reinterpret_cast<void **>(&info), &length) || length < sizeof *info)
            return nullptr;
        return info;
    }
};

struct plugin_case {
    const char *base;
    const char *description;
};

const plugin_case cases[] = {
    {"Framing_", "ASTM 1381 options (Framing_)"},
    {"Rawline_", "No protocol options (Rawline_)"},
};

TEST(VersionResource, NamesReleaseProtocolFileAndBinding) {
    const std::string comment = std::string("Imports by ordinal from ") + XFER_HOSTLIB_DLL +
                                " (host library) and " + XFER_SCREENKIT_DLL + " (screen toolkit)";
    for (const plugin_case &c : cases) {
        // Two plug-ins in two directories make four files, and stage_dir() must already end in a
        // separator.
        for (const std::string &dir : {harness::stage_dir() + "DLLS\\XFER\\", std::string(XFER_SHIP_DIR "/DLLS/XFER/")}) {
            std::string path = dir + c.base + ".dll";
            version_info v;
            // ASSERT ends the whole test at the first unreadable file, while the EXPECT checks
            // below carry on.
            ASSERT_TRUE(v.read(path)) << path << ": no version resource (" << GetLastError() << ")";
            EXPECT_EQ(v.text("FileVersion"), XFER_VERSION) << path;
            EXPECT_EQ(v.text("ProductVersion"), XFER_VERSION) << path;
            EXPECT_EQ(v.text("ProductName"), "xfer-plugins") << path;
            EXPECT_EQ(v.text("FileDescription"), c.description) << path;
            EXPECT_EQ(v.text("OriginalFilename"), std::string(c.base) + ".dll") << path;
            EXPECT_EQ(v.text("Comments"), comment) << path;
            const VS_FIXEDFILEINFO *fixed = v.fixed();
            ASSERT_NE(fixed, nullptr) << path;
            EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu) << path;
            // The MS half packs the first two version numbers, 16 bits each: 1.2 gives 0x00010002.
            // LS holds the last two.
            EXPECT_EQ(fixed->dwFileVersionMS, XFER_VERSION_MS) << path;
            EXPECT_EQ(fixed->dwFileVersionLS, XFER_VERSION_LS) << path;
            EXPECT_EQ(fixed->dwProductVersionMS, XFER_VERSION_MS) << path;
            EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL)) << path;
        }
    }
}

}  // namespace
