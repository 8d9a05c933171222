/* Reading a whole file, for the host program, the tests and the screen
 * toolkit stand-in.
 *  1. The bytes are appended to the caller's string as they are; on a
 *     failure what was read before it stays there.
 *  2. The result says what stopped the read; each caller words its own
 *     message from it.
 *  3. Files are read in binary: a CR LF or a 0x1A byte is data, on Windows
 *     too. A Windows name is UTF-8 or ANSI text as wide.h reads it.
 * Development tools only; nothing here goes into a plug-in. */
#ifndef DEVSUPPORT_FILES_H
#define DEVSUPPORT_FILES_H

#include <errno.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <sys/stat.h>

#include <string>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>

#include "wide.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace devsupport {

enum read_status {
    read_done,         // the whole file
    read_cannot_open,  // `error` holds errno
    read_failed,       // `error` holds errno
    read_not_regular,  // refused; `kind` says what it is
    read_too_large,    // more than the most asked for
};

struct file_read {
    read_status status = read_done;
    int error = 0;
    const char *kind = nullptr;  // "a directory", "a FIFO", "a device" or "not a regular file"
};

struct read_rules {
    bool regular_only = false;  // refuse what is not a regular file, before reading from it
    size_t most = SIZE_MAX;     // read_too_large past this many bytes
    bool host_text = false;     // Windows: the name is the host's 8-bit text, opened with the ANSI API
};

/* The file `name` opened for reading in binary, or null with errno set. */
inline FILE *open_binary(const std::string &name) {
#if defined(_WIN32)
    return _wfopen(widened(name).c_str(), L"rb");
#else
    return fopen(name.c_str(), "rb");
#endif
}

/* True when something by the name `name` exists. */
inline bool file_exists(const std::string &name) {
#if defined(_WIN32)
    struct _stat64 about;
    return _wstat64(widened(name).c_str(), &about) == 0;
#else
    struct stat about;
    return stat(name.c_str(), &about) == 0;
#endif
}

#if defined(_WIN32)
/* Whether the last part of `name` is one of the names Windows keeps for its
 * devices, with or without an extension: it names the device in any
 * directory, and stat knows none of them. */
inline bool device_name(const std::string &name) {
    size_t start = name.find_last_of("\\/:");
    std::string base = name.substr(start == std::string::npos ? 0 : start + 1);
    if (base.find('.') != std::string::npos) base.resize(base.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (char &c : base)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    static const char *const devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char *device : devices)
        if (base == device) return true;
    return base.size() == 4 && (!base.compare(0, 3, "COM") || !base.compare(0, 3, "LPT")) && base[3] >= '1' &&
           base[3] <= '9';
}
#endif

/* Appends the contents of the file `name` to *data. */
inline file_read read_file(const std::string &name, std::string *data, const read_rules &rules = read_rules()) {
    file_read r;
    FILE *f = nullptr;
    if (!rules.regular_only) {
        f = open_binary(name);
    } else {
#if defined(_WIN32)
        // Opening CON would wait for the keyboard, a pipe for its writer.
        struct _stat64 about;
        bool known = (rules.host_text ? _stat64(name.c_str(), &about) : _wstat64(widened(name).c_str(), &about)) == 0;
        unsigned kind = known ? about.st_mode & _S_IFMT : 0;
        r.kind = kind == _S_IFDIR ? "a directory" : kind == _S_IFCHR ? "a device" : "not a regular file";
        if (!known && device_name(name)) kind = _S_IFCHR, r.kind = "a device";
        if ((known || kind) && kind != _S_IFREG) {
            r.status = read_not_regular;
            return r;
        }
        f = rules.host_text ? fopen(name.c_str(), "rb") : open_binary(name);
        DWORD type = f ? GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)))) : FILE_TYPE_DISK;
        if (type != FILE_TYPE_DISK) {  // a pipe (a FIFO under Wine) or a device opened after all
            fclose(f);
            r.status = read_not_regular;
            r.kind = type == FILE_TYPE_PIPE ? "a FIFO" : type == FILE_TYPE_CHAR ? "a device" : "not a regular file";
            return r;
        }
        r.kind = nullptr;
#else
        // Opened without waiting, then asked what it is: a FIFO would
        // block an ordinary open for ever.
        int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat about;
        if (fd >= 0 && fstat(fd, &about) == 0 && !S_ISREG(about.st_mode)) {
            r.status = read_not_regular;
            r.kind = S_ISDIR(about.st_mode)                             ? "a directory"
                     : S_ISFIFO(about.st_mode)                          ? "a FIFO"
                     : S_ISCHR(about.st_mode) || S_ISBLK(about.st_mode) ? "a device"
                                                                        : "not a regular file";
            close(fd);
            return r;
        }
        if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        f = fd >= 0 ? fdopen(fd, "rb") : nullptr;
        if (fd >= 0 && !f) close(fd);
#endif
    }
    if (!f) {
        r.status = read_cannot_open;
        r.error = errno;
        return r;
    }
    const size_t start = data->size();
    char chunk[65536];
    size_t n;
    while (data->size() - start <= rules.most && (n = fread(chunk, 1, sizeof chunk, f)) > 0) data->append(chunk, n);
    bool failed = ferror(f) != 0;
    r.error = failed ? errno : 0;
    fclose(f);
    if (failed) r.status = read_failed;
    else if (data->size() - start > rules.most) r.status = read_too_large;
    return r;
}

}  // namespace devsupport

#endif
