// The setup targets' host homes and screen files on disk: temporary home
// directories, each with DLLS/XFER, made once by the length of their name,
// and exactly the screen files an input wants in them. A file the input
// before left as it is wanted is not written again. Any failure to make a
// directory or write a file ends the run with a message.
#ifndef FUZZ_HOMES_H
#define FUZZ_HOMES_H

#include <stddef.h>

#include <map>
#include <string>

namespace fuzz {

// Makes the temporary root under TMPDIR (or /tmp), removed with every home
// and file in it when the process ends.
void make_temporary_root(const char *prefix);
const std::string &temporary_root();

// A home directory whose name is `length` bytes, with a trailing "/", or ""
// when none can be made that long from the temporary root.
std::string home_of_length(size_t length);

// PATH holds exactly CONTENTS.
void write_file(const std::string &path, const std::string &contents);

// Leaves exactly the screen files WANTED (path -> contents) on disk.
void put_files(const std::map<std::string, std::string> &wanted);

// The screen files on disk now, by path, with their contents.
const std::map<std::string, std::string> &files_on_disk();

}  // namespace fuzz

#endif
