// xferhost's output: checked writes, and a Windows console written in its
// own terms.
#include "output.h"

#include <errno.h>
#include <stdarg.h>
#include <string.h>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "wide.h"
#endif

namespace xferhost {

namespace {

struct output_state {
    int failed_error = 0;  // errno of the first failed write, -1 when it had none
    const char *failed_stream = nullptr;
} output;

bool failed(const FILE *stream, int error) {
    if (!output.failed_stream) {
        output.failed_stream = stream == stderr ? "standard error" : "standard output";
        output.failed_error = error ? error : -1;
    }
    return false;
}

#if defined(_WIN32)
// True, with the console's handle, when `stream` is a console rather than
// a file or a pipe.
bool console_of(FILE *stream, HANDLE *console) {
    *console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode;
    return *console != INVALID_HANDLE_VALUE && GetConsoleMode(*console, &mode);
}

// The console takes characters, not bytes: its code page is not UTF-8.
bool put_console(FILE *stream, HANDLE console, const std::string &text) {
    if (fflush(stream) != 0) return failed(stream, errno);
    std::wstring wide = devsupport::widened(text);
    const wchar_t *at = wide.data();
    size_t left = wide.size();
    while (left > 0) {
        DWORD chunk = left > 8192 ? 8192 : static_cast<DWORD>(left), written = 0;
        if (!WriteConsoleW(console, at, chunk, &written, nullptr) || written == 0) return failed(stream, EIO);
        at += written;
        left -= written;
    }
    return true;
}
#endif

}  // namespace

bool put(FILE *stream, const std::string &text) {
#if defined(_WIN32)
    HANDLE console;
    if (console_of(stream, &console)) return put_console(stream, console, text);
    // A file or a pipe gets the bytes as on Linux; the C runtime's text
    // mode would write each line end as CR LF.
    _setmode(_fileno(stream), _O_BINARY);
#endif
    errno = 0;
    if (fwrite(text.data(), 1, text.size(), stream) != text.size()) return failed(stream, errno);
    return true;
}

bool say(FILE *stream, const char *format, ...) {
    va_list args;
    va_start(args, format);
    char small[512];
    int n = vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) return failed(stream, errno);
    if (static_cast<size_t>(n) < sizeof small) return put(stream, std::string(small, static_cast<size_t>(n)));
    std::string text(static_cast<size_t>(n) + 1, '\0');
    va_start(args, format);
    vsnprintf(&text[0], text.size(), format, args);
    va_end(args);
    text.resize(static_cast<size_t>(n));
    return put(stream, text);
}

int finish(int status) {
    errno = 0;
    if (fflush(stdout) != 0 || ferror(stdout)) failed(stdout, errno);
    if (!output.failed_stream) return status;
    const int error = output.failed_error;
    // Through say, as every other line: to a file or a pipe it ends in LF,
    // to a console it is written as characters.
    say(stderr, "xferhost: cannot write to %s: %s\n", output.failed_stream,
        error > 0 ? strerror(error) : "the write failed");
    return 2;
}

}  // namespace xferhost
