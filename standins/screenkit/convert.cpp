// Converting a screen file written as UTF-8 to code page 437, the toolkit's
// character set, with the platform's own converter: iconv(3) on Linux,
// WideCharToMultiByte on Windows. Nothing is written unless every character
// converts.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <iconv.h>
#endif

#include "internal.h"

namespace {

// How a character came through: EXACT and STAND_IN both give bytes to write, the second with a
// note in the report; NONE counts as a problem, and one problem keeps the whole file from being
// written.
enum outcome { EXACT, STAND_IN, NONE };

// The platform's converter, open for one file.
struct converter {
#if defined(_WIN32)
    bool open(std::string &) { return true; }
    void close() {}
    // The character of the UTF-8 sequence SEQUENCE as code page 437 bytes.
    outcome convert(const std::string &sequence, std::string &bytes) {
        // Two units, because a character above U+FFFF becomes a surrogate pair. A sequence Windows
        // rejects gives n = 0, so both attempts below are skipped and the answer is NONE.
        wchar_t wide[2];
        int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, sequence.data(), static_cast<int>(sequence.size()),
                                    wide, 2);
        char out[16];
        BOOL fallback = FALSE;
        // Without the no-best-fit flag a lookalike would pass here as exact; with it, such a
        // character sets fallback instead.
        int m = n > 0 ? WideCharToMultiByte(437, WC_NO_BEST_FIT_CHARS, wide, n, out, sizeof out, nullptr, &fallback) : 0;
        if (m > 0 && !fallback) {
            bytes.assign(out, static_cast<size_t>(m));
            return EXACT;
        }
        fallback = FALSE;  // Windows' best fit: a stand-in where there is one
        m = n > 0 ? WideCharToMultiByte(437, 0, wide, n, out, sizeof out, nullptr, &fallback) : 0;
        if (m <= 0 || fallback) return NONE;
        bytes.assign(out, static_cast<size_t>(m));
        return STAND_IN;
    }
#else
    // The value -1 is iconv_open's own failure result and here also means "not open", so close()
    // can run after only one of the two opened.
    iconv_t exact = reinterpret_cast<iconv_t>(-1), loose = reinterpret_cast<iconv_t>(-1);
    bool open(std::string &why) {
        exact = iconv_open("IBM437", "UTF-8");
        loose = iconv_open("IBM437//TRANSLIT", "UTF-8");
        if (exact != reinterpret_cast<iconv_t>(-1) && loose != reinterpret_cast<iconv_t>(-1)) return true;
        why = std::string("this system's iconv cannot convert to code page 437 (IBM437): ") + strerror(errno);
        close();
        return false;
    }
    void close() {
        if (exact != reinterpret_cast<iconv_t>(-1)) iconv_close(exact);
        if (loose != reinterpret_cast<iconv_t>(-1)) iconv_close(loose);
        exact = loose = reinterpret_cast<iconv_t>(-1);
    }
    static bool run(iconv_t cd, const std::string &sequence, std::string &bytes) {
        char in[8] = {}, out[32];
        sequence.copy(in, sizeof in - 1);
        char *from = in, *to = out;
        size_t left = sequence.size(), room = sizeof out;
        // Puts the descriptor back in its initial state, since it is reused for each character and
        // the one before may have failed midway.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &from, &left, &to, &room) == static_cast<size_t>(-1) || left) return false;
        bytes.assign(out, static_cast<size_t>(to - out));
        return !bytes.empty();
    }
    // The character of the UTF-8 sequence SEQUENCE as code page 437 bytes;
    // iconv's transliteration writes "?" for a character it has nothing for.
    outcome convert(const std::string &sequence, std::string &bytes) {
        if (run(exact, sequence, bytes)) return EXACT;
        return run(loose, sequence, bytes) && bytes != "?" ? STAND_IN : NONE;
    }
#endif
};

using sk::at_line;

// Writes DATA to NAME whole or not at all: into a file beside it, then
// renamed over it.
bool write_whole(const std::string &name, const std::string &data, std::string &why) {
    // Beside the target, so that the rename stays within one file system and a failed write leaves
    // an existing target as it was.
    const std::string part = name + ".part";
    FILE *f = fopen(part.c_str(), "wb");
    if (!f) {
        why = part + ": cannot create: " + strerror(errno);
        return false;
    }
    // The flush brings out errors, such as a full disk, that buffered writes hide. errno is saved
    // before fclose can change it, and a failing fclose counts only if nothing failed earlier.
    bool written = fwrite(data.data(), 1, data.size(), f) == data.size() && fflush(f) == 0;
    int error = errno;
    if (fclose(f) != 0 && written) written = false, error = errno;
#if defined(_WIN32)
    bool renamed = written && MoveFileExA(part.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    // strerror below takes errno values, not Windows error codes, so the code is mapped to one of
    // two.
    if (written && !renamed) error = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
#else
    bool renamed = written && rename(part.c_str(), name.c_str()) == 0;
    if (written && !renamed) error = errno;
#endif
    if (renamed) return true;
    remove(part.c_str());
    why = name + ": cannot write: " + strerror(error);
    return false;
}

const size_t MAX_PROBLEMS = 100;  // as the checker: then it says so and stops

}  // namespace

// Converts in memory and writes only at the end. The source is read whole before the target is
// replaced, so both may name the same file. Returns 0 when the target was written, otherwise 1.
extern "C" int screenkit_convert(const char *from, const char *to, char *report, int size) {
    const std::string source = from ? from : "", target = to ? to : "";
    std::string data, why, out, said;
    std::vector<std::string> problems;
    converter platform;
    size_t converted = 0, stand_ins = 0;
    if (source.empty() || target.empty()) {
        problems.push_back("screenkit_convert: no file name");
    } else if (!sk::read_regular_file(source, data, why) || !platform.open(why)) {
        // Puts the source's name in front only where the reason does not already start with it, as
        // the one from open() does not.
        problems.push_back(why.find(source + ":") == 0 ? why : source + ": " + why);
    } else {
        bool mark = data.compare(0, 3, sk::utf8_mark) == 0;
        // Both states end with the line, so an unclosed quote cannot affect the lines after it.
        bool in_text = false, in_comment = false;
        int line = 1, bad_line = 0;
        for (size_t i = mark ? 3 : 0; i < data.size() && problems.size() < MAX_PROBLEMS;) {
            unsigned char c = static_cast<unsigned char>(data[i]);
            if (c < 0x80) {  // ASCII stays as it is; only where a text runs matters
                out += static_cast<char>(c);
                // In a text, a backslash takes the next ASCII byte with it: in "a\"b" the middle
                // quote is copied and does not end the text. A newline or a non-ASCII byte after
                // the backslash is left to the next round, which must count the one and convert
                // the other.
                if (c == '\n') line++, in_text = in_comment = false;
                else if (in_text && c == '\\' && i + 1 < data.size() && data[i + 1] != '\n' &&
                         static_cast<unsigned char>(data[i + 1]) < 0x80)
                    out += data[++i];
                else if (!in_comment && c == '"') in_text = !in_text;
                else if (!in_text && c == '#') in_comment = true;
                i++;
                continue;
            }
            size_t length = sk::utf8_sequence(data, i);
            if (!length) {
                if (bad_line != line) {  // once a line: a file in code page 437 has many
                    char hex[8];
                    snprintf(hex, sizeof hex, "%02X", c);
                    problems.push_back(at_line(source, line) + "the byte " + hex + " is not UTF-8: is the file in "
                                       "code page 437 already?");
                }
                bad_line = line;
                i++;
                continue;
            }
            std::string sequence = data.substr(i, length), bytes;
            i += length;
            const std::string character = sk::character_name(sk::utf8_code(sequence, 0, sequence.size()));
            outcome how = platform.convert(sequence, bytes);
            if (how == NONE) {
                problems.push_back(at_line(source, line) + character + " is not in code page 437, and it has no "
                                   "stand-in there: write the text without it");
                continue;
            }
            std::string written;  // a quote or backslash that stands in inside a text is escaped
            for (char b : bytes) written += in_text && (b == '"' || b == '\\') ? std::string("\\") + b : std::string(1, b);
            out += written;
            converted++;
            if (how == STAND_IN) {
                stand_ins++;
                std::string shown;
                // Goes back from code page bytes to UTF-8 for the report, and shows an added
                // backslash too.
                for (char b : written) sk::utf8(shown, sk::glyph(static_cast<unsigned char>(b)));
                said += at_line(source, line);
                said += "note: " + character;
                said += " is not in code page 437: written as " + shown + "\n";
            }
        }
        if (problems.size() >= MAX_PROBLEMS)
            problems.push_back(at_line(source, line) + sk::decimal(static_cast<int>(MAX_PROBLEMS)) +
                               " problems so far; the rest of the file is not read");
        platform.close();
        // A failed write becomes a problem itself, so the success line is skipped and the failure
        // branch below runs.
        if (problems.empty() && !write_whole(target, out, why)) problems.push_back(why);
        if (problems.empty())
            said += source + ": written to " + target + " in code page 437, " + sk::decimal(static_cast<int>(converted)) +
                    (converted == 1 ? " character" : " characters") + " converted, " +
                    sk::decimal(static_cast<int>(stand_ins)) + " of them with a stand-in" +
                    (mark ? ", the byte-order mark left out" : "") + "\n";
    }
    if (!problems.empty()) {
        said.clear();
        for (const std::string &p : problems) said += p + "\n";
        said += (source.empty() ? "screenkit_convert" : source) + ": nothing written" + "\n";
    }
    if (report && size > 0) {
        // The fitted text is shorter than size, so its closing zero fits as well: with size 80, at
        // most 79 characters and the zero.
        std::string whole = sk::fitted_report(source, said, static_cast<size_t>(size));
        memcpy(report, whole.c_str(), whole.size() + 1);
    }
    return problems.empty() ? 0 : 1;
}
