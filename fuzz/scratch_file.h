// Writing the fuzz targets' screen files, which change with every input.
#ifndef FUZZ_SCRATCH_FILE_H
#define FUZZ_SCRATCH_FILE_H

#include <fcntl.h>
#include <stddef.h>
#include <sys/types.h>
#include <unistd.h>

namespace fuzz {

// PATH holds exactly the SIZE bytes at DATA; false if that could not be done.
// The file is written over from the start and then cut to its length: one
// truncated to nothing and written again has ext4 allocate its blocks at
// once on close (its guard for programs that replace a file that way),
// which costs a hundred times the write.
inline bool put_file(const char *path, const void *data, size_t size) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    for (size_t done = 0; ok && done < size;) {
        const ssize_t n = write(fd, static_cast<const char *>(data) + done, size - done);
        ok = n > 0;
        done += ok ? static_cast<size_t>(n) : 0;
    }
    ok = ok && ftruncate(fd, static_cast<off_t>(size)) == 0;
    if (fd >= 0 && close(fd) != 0) ok = false;
    return ok;
}

}  // namespace fuzz

#endif
