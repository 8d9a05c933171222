// The setup targets' temporary homes and the screen files in them.
#include "homes.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "scratch_file.h"

namespace {

// Keeps a temporary tree of home directories and brings the files in it to a wanted set with as
// few disk operations as it can. The root must be made first, since homes are built under it and
// its length counts towards theirs. Two maps remember what exists, so that repeated requests reuse
// it and the exit handler knows what to remove.
std::string temp_root;
std::map<size_t, std::string> homes;         // by the length of their name
std::map<std::string, std::string> on_disk;  // path -> contents

[[noreturn]] void broken(const char *what, const std::string &detail) {
    fprintf(stderr, "fuzz_setup %s: %s: %s\n", XFER_PLUGIN_BASE, what, detail.c_str());
    abort();
}

void make_directory(const std::string &path) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) broken("cannot make a directory", path);
}

void remove_written() {
    for (const auto &file : on_disk) unlink(file.first.c_str());
    on_disk.clear();
}

// Goes from the inside out, because rmdir removes only empty directories: files, then DLLS/XFER,
// DLLS, the home and last the root.
void remove_temporaries() {
    remove_written();
    for (const auto &h : homes) {
        if (h.second.empty()) continue;
        rmdir((h.second + "DLLS/XFER").c_str());
        rmdir((h.second + "DLLS").c_str());
        rmdir(h.second.c_str());
    }
    rmdir(temp_root.c_str());
}

}  // namespace

void fuzz::make_temporary_root(const char *prefix) {
    const char *tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + ".XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) broken("cannot make a temporary directory", pattern);
    temp_root = buffer.data();
    atexit(remove_temporaries);
}

std::string fuzz::home_of_length(size_t length) {
    auto found = homes.find(length);
    if (found != homes.end()) return found->second;
    // With a 20-byte root, fixed is 22, so length 30 gets 8 letters of padding: 20 + 1 + 8 + 1.
    const size_t fixed = temp_root.size() + 2;  // "/" before and after the padding
    std::string home;
    if (length > fixed && length - fixed <= 250) {
        home = temp_root + "/" + std::string(length - fixed, 'h') + "/";
        make_directory(home);
        make_directory(home + "DLLS");
        make_directory(home + "DLLS/XFER");
    }
    // An impossible length is remembered too, as "", which the cleanup skips.
    return homes[length] = home;
}

const std::string &fuzz::temporary_root() { return temp_root; }

const std::map<std::string, std::string> &fuzz::files_on_disk() { return on_disk; }

void fuzz::write_file(const std::string &path, const std::string &contents) {
    if (!fuzz::put_file(path.c_str(), contents.data(), contents.size())) broken("cannot write a screen file", path);
}

// A file that stays is written over in place: making a new one costs more.
void fuzz::put_files(const std::map<std::string, std::string> &wanted) {
    for (auto file = on_disk.begin(); file != on_disk.end();) {
        if (wanted.count(file->first)) {
            ++file;
            continue;
        }
        // Unwanted files go before any new one is written; erase returns the next entry, keeping
        // the loop's iterator valid.
        unlink(file->first.c_str());
        file = on_disk.erase(file);
    }
    for (const auto &want : wanted) {
        const auto there = on_disk.find(want.first);
        if (there != on_disk.end() && there->second == want.second) continue;
        write_file(want.first, want.second);
        // Recorded only after the write, which aborts on failure, so the map never claims contents
        // that were not written.
        on_disk[want.first] = want.second;
    }
}
