// Converting a screen file written as UTF-8 to code page 437, the toolkit's
// character set, with one table on every platform, generated from the
// Unicode Character Database (standins.py): the platforms' own converters
// give different stand-ins for the same text. Nothing is written unless
// every character converts.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#if defined(_WIN32)
#include <windows.h>

#include "wide.h"
#else
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "internal.h"

namespace {

// How a character came through: EXACT and STAND_IN both give bytes to write, the second with a
// note in the report; NONE counts as a problem, and one problem keeps the whole file from being
// written.
enum outcome { EXACT, STAND_IN, NONE };

struct made_of {
    unsigned code;
    const char32_t *parts;  // what it is made of, one step at a time
};
struct code_range {
    unsigned first, last;
};
struct composition {
    unsigned base, mark, code;
};

#include "standins.inc"

template <typename T, size_t N> constexpr size_t count_of(const T (&)[N]) { return N; }

// CODE's byte in code page 437, or -1 where it has none. Bytes below 0x20
// and 0x7F are drawn as "?", so no character converts to them.
int cp437_byte(unsigned code) {
    if (code >= 0x20 && code < 0x7F) return static_cast<int>(code);
    for (unsigned b = 0x80; b <= 0xFF; b++)
        if (sk::glyph(static_cast<unsigned char>(b)) == code) return static_cast<int>(b);
    return -1;
}

const char32_t *parts_of(unsigned code) {
    const made_of *end = made_of_table + count_of(made_of_table);
    const made_of *m = std::lower_bound(made_of_table, end, code, [](const made_of &e, unsigned c) { return e.code < c; });
    return m != end && m->code == code ? m->parts : nullptr;
}

bool is_mark(unsigned code) {
    const code_range *end = mark_table + count_of(mark_table);
    const code_range *r = std::lower_bound(mark_table, end, code, [](const code_range &e, unsigned c) { return e.last < c; });
    return r != end && r->first <= code;
}

// The character BASE and MARK compose to, or 0.
unsigned composed(unsigned base, unsigned mark) {
    const composition *end = composition_table + count_of(composition_table);
    const composition *c = std::lower_bound(composition_table, end, composition{base, mark, 0},
                                            [](const composition &a, const composition &b) {
                                                return a.base != b.base ? a.base < b.base : a.mark < b.mark;
                                            });
    return c != end && c->base == base && c->mark == mark ? c->code : 0;
}

// For a letter whose first part code page 437 lacks (ệ is ẹ and a
// circumflex), its base letter with the first of its marks that code page
// 437 has it with (ê), as ế (ê and an acute) keeps ê; 0 where none.
unsigned kept_with_a_mark(const char32_t *parts) {
    if (cp437_byte(parts[0]) >= 0 || !parts[1] || !is_mark(parts[1])) return 0;
    std::vector<unsigned> marks(parts + 1, parts + std::char_traits<char32_t>::length(parts));
    unsigned base = parts[0];
    for (int depth = 0; depth < 8; depth++) {
        const char32_t *inner = parts_of(base);
        if (!inner || !inner[1] || !is_mark(inner[1])) break;
        marks.insert(marks.end(), inner + 1, inner + std::char_traits<char32_t>::length(inner));
        base = inner[0];
    }
    for (unsigned mark : marks) {
        unsigned both = composed(base, mark);
        if (both && cp437_byte(both) >= 0) return both;
    }
    return 0;
}

// CODE as code page 437 bytes: its own byte, or what code page 437 has of
// the parts it is made of, part by part in their order, the combining marks
// after a first part left out.
outcome to_cp437(unsigned code, std::string &bytes) {
    struct step {
        unsigned code;
        int depth;  // parts of parts: the data's chains are short
    };
    std::vector<step> todo = {{code, 0}};  // the next one last
    std::string out;
    bool exact = true;
    while (!todo.empty()) {
        step s = todo.back();
        todo.pop_back();
        int b = cp437_byte(s.code);
        if (b >= 0) {
            out += static_cast<char>(b);
            continue;
        }
        const char32_t *parts = s.depth < 8 ? parts_of(s.code) : nullptr;
        if (!parts) return NONE;
        exact = false;
        if (unsigned kept = kept_with_a_mark(parts)) {
            todo.push_back({kept, s.depth + 1});
            continue;
        }
        for (size_t k = std::char_traits<char32_t>::length(parts); k-- > 0;)
            if (k == 0 || !is_mark(parts[k])) todo.push_back({parts[k], s.depth + 1});
    }
    bytes += out;
    return exact ? EXACT : STAND_IN;
}

// Whether OUT may be replaced by the converted SOURCE; WHY says why not.
// A symbolic link is refused rather than replaced by a file of its own (its
// target would keep the old text) or followed (the target may be anyone's);
// a read-only file is the user's word that it stays as it is; and the
// source converted over itself would be lost, a second run failing on the
// converted bytes.
#if defined(_WIN32)
bool identity(const std::wstring &name, BY_HANDLE_FILE_INFORMATION &about) {
    HANDLE h = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool known = GetFileInformationByHandle(h, &about) != 0;
    CloseHandle(h);
    return known;
}
#endif

bool may_replace(const std::string &source, const std::string &out, std::string &why) {
#if defined(_WIN32)
    const std::wstring name = devsupport::widened(out);
    DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;
    bool link = attributes & FILE_ATTRIBUTE_REPARSE_POINT, directory = attributes & FILE_ATTRIBUTE_DIRECTORY,
         read_only = attributes & FILE_ATTRIBUTE_READONLY;
    BY_HANDLE_FILE_INFORMATION a, b;
    bool same = identity(devsupport::widened(source), a) && identity(name, b) &&
                a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
                a.nFileIndexLow == b.nFileIndexLow;
#else
    struct stat about, from;
    if (lstat(out.c_str(), &about) != 0) return true;
    bool link = S_ISLNK(about.st_mode), directory = S_ISDIR(about.st_mode);
    bool read_only = !link && (about.st_mode & 0222) == 0;  // by its mode: root may write anything
    // A device or a FIFO would be replaced by a regular file: /dev/null among them.
    bool special = !link && !directory && !S_ISREG(about.st_mode);
    bool same = stat(source.c_str(), &from) == 0 && stat(out.c_str(), &about) == 0 && from.st_dev == about.st_dev &&
                from.st_ino == about.st_ino;
#endif
    if (same) why = source + " and " + out + " are the same file: write the converted file to another name";
    else if (link) why = out + ": a symbolic link: write to the file it names, or remove the link first";
    else if (directory) why = out + ": a directory, not a file to write";
#if !defined(_WIN32)
    else if (special) why = out + ": not a regular file (a device, a FIFO or a socket): write to a file";
#endif
    else if (read_only) why = out + ": read-only: make it writable or remove it first";
    return why.empty();
}

// Writes DATA to NAME whole or not at all: into a new file of its own
// beside it, created so that it cannot be any file that is already there,
// then renamed over NAME. A new NAME gets the mode new files get; a
// replaced one keeps its own.
bool write_whole(const std::string &name, const std::string &data, std::string &why) {
#if defined(_WIN32)
    const std::wstring wide = devsupport::widened(name);
    std::wstring part;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (unsigned n = 0; h == INVALID_HANDLE_VALUE && n < 100; n++) {
        part = wide + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(n) + L".tmp";
        h = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (h == INVALID_HANDLE_VALUE) {
        why = name + ": cannot create: " + strerror(GetLastError() == ERROR_ACCESS_DENIED ? EACCES : ENOENT);
        return false;
    }
    DWORD wrote = 0;
    bool written = WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &wrote, nullptr) && wrote == data.size();
    int error = written ? 0 : ENOSPC;
    if (!CloseHandle(h) && written) written = false, error = EIO;
    bool renamed = written && MoveFileExW(part.c_str(), wide.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    if (written && !renamed) error = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    if (renamed) return true;
    DeleteFileW(part.c_str());
#else
    std::string part = name + ".XXXXXX";
    int fd = mkstemp(&part[0]);
    if (fd < 0) {
        why = name + ": cannot create: " + strerror(errno);
        return false;
    }
    struct stat old;
    mode_t mask = umask(0);
    umask(mask);
    mode_t mode = stat(name.c_str(), &old) == 0 ? old.st_mode & 07777 : 0666 & ~mask;
    bool written = fchmod(fd, mode) == 0;
    for (size_t at = 0; written && at < data.size();) {
        ssize_t n = write(fd, data.data() + at, data.size() - at);
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        at += n > 0 ? static_cast<size_t>(n) : 0;
    }
    int error = errno;
    if (close(fd) != 0 && written) written = false, error = errno;
    bool renamed = written && rename(part.c_str(), name.c_str()) == 0;
    if (written && !renamed) error = errno;
    if (renamed) return true;
    unlink(part.c_str());
#endif
    why = name + ": cannot write: " + strerror(error);
    return false;
}

const size_t MAX_PROBLEMS = 100;  // as the checker: then it says so and stops

// The code point at DATA[I] and the length of its UTF-8 sequence; 0 where
// none begins there.
size_t code_at(const std::string &data, size_t i, unsigned &code) {
    unsigned char c = static_cast<unsigned char>(data[i]);
    if (c < 0x80) {
        code = c;
        return 1;
    }
    size_t length = sk::utf8_sequence(data, i);
    code = length ? sk::utf8_code(data, i, length) : 0;
    return length;
}

// The 8-bit encodings a Windows editor saves in, with their names for
// iconv and their Windows code pages: the platforms decode these alike.
struct eight_bit {
    const char *name;
    const char *iconv_name;  // cppcheck-suppress unusedStructMember ; read on Linux only
    unsigned code_page;      // cppcheck-suppress unusedStructMember ; read on Windows only
};
const eight_bit eight_bits[] = {
    {"windows-1252", "WINDOWS-1252", 1252}, {"iso-8859-1", "ISO-8859-1", 28591},
    {"iso-8859-2", "ISO-8859-2", 28592},    {"iso-8859-15", "ISO-8859-15", 28605},
    {"cp850", "IBM850", 850},               {"cp852", "IBM852", 852},
};

bool same_name(const std::string &a, const char *b) {
    if (a.size() != strlen(b)) return false;
    for (size_t i = 0; i < a.size(); i++)
        if ((a[i] >= 'A' && a[i] <= 'Z' ? a[i] + 32 : a[i]) != b[i]) return false;
    return true;
}

// The code point of byte B in E through the platform's converter, 0 where
// it has none.
unsigned platform_decoded(const eight_bit &e, unsigned char b) {
#if defined(_WIN32)
    wchar_t wide[2];
    char in = static_cast<char>(b);
    int n = MultiByteToWideChar(e.code_page, MB_ERR_INVALID_CHARS, &in, 1, wide, 2);
    return n == 1 ? static_cast<unsigned>(wide[0]) : 0;
#else
    iconv_t cd = iconv_open("UTF-32LE", e.iconv_name);
    if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
    char in = static_cast<char>(b), out[8];
    char *from = &in, *to = out;
    size_t left = 1, room = sizeof out;
    size_t done = iconv(cd, &from, &left, &to, &room);
    iconv_close(cd);
    if (done == static_cast<size_t>(-1) || room != sizeof out - 4) return 0;
    const unsigned char *u = reinterpret_cast<const unsigned char *>(out);
    return u[0] | u[1] << 8 | u[2] << 16 | static_cast<unsigned>(u[3]) << 24;
#endif
}

std::string hex_byte(unsigned char b) {
    char hex[8];
    snprintf(hex, sizeof hex, "%02X", b);
    return hex;
}

// DATA from UTF-16 as UTF-8, its byte-order mark kept (the UTF-8 reading
// leaves it out); a lone surrogate, or an odd last byte, a problem with its line.
std::string from_utf16(const std::string &source, const std::string &data, bool big, sk::conversion &c) {
    std::string out;
    int line = 1;
    auto unit = [&](size_t i) -> unsigned {
        unsigned char a = static_cast<unsigned char>(data[i]), b = static_cast<unsigned char>(data[i + 1]);
        return big ? a << 8 | b : b << 8 | a;
    };
    for (size_t i = 0; i + 1 < data.size() && c.problems.size() < MAX_PROBLEMS; i += 2) {
        unsigned code = unit(i);
        if (code >= 0xD800 && code <= 0xDBFF && i + 3 < data.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            c.problems.push_back(sk::at_line(source, line) + "a lone UTF-16 surrogate, " + sk::character_name(code) +
                                 ": the file is damaged there");
            continue;
        }
        if (code == '\n') line++;
        sk::utf8(out, code);
    }
    if (data.size() % 2 && c.problems.size() < MAX_PROBLEMS)
        c.problems.push_back(sk::at_line(source, line) + "the file ends in half a UTF-16 character");
    return out;
}

// DATA from the 8-bit encoding CODES as UTF-8; a byte it has no character
// for is a problem, once a line.
std::string from_eight_bit(const std::string &source, const std::string &data, const std::string &name,
                           const unsigned (&codes)[256], sk::conversion &c) {
    std::string out;
    int line = 1, bad_line = 0;
    for (size_t i = 0; i < data.size() && c.problems.size() < MAX_PROBLEMS; i++) {
        unsigned char b = static_cast<unsigned char>(data[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            line += b == '\n';
        } else if (codes[b]) {
            sk::utf8(out, codes[b]);
        } else if (bad_line != line) {
            c.problems.push_back(sk::at_line(source, line) + "the byte " + hex_byte(b) + " is no character in " +
                                 name + ": is the file in another encoding?");
            bad_line = line;
        }
    }
    return out;
}

bool convert_utf8(const std::string &source, const std::string &data, sk::conversion &c);

// TEXT, code page 437, as the operator sees it, quoted for a message as
// the checker quotes it.
std::string drawn(const std::string &text) {
    std::string s = "\"";
    for (char b : text) {
        unsigned char u = static_cast<unsigned char>(b);
        if (u < 0x20 || u == 0x7F || u == '\\') s += sk::escaped(std::string(1, b));
        else sk::utf8(s, sk::glyph(u));
    }
    return s + "\"";
}

// Every text of the converted file that is cut where it is drawn, as the
// checker says of it after: stand-ins can be longer than what they stand
// for. A file that does not read as one is the checker's to say.
void say_cut_texts(const std::string &source, sk::conversion &c) {
    sk_file f;
    if (!sk::read_screen_bytes(source, c.out, &f)) return;
    for (const sk::dialog_def &d : f.dialogs)
        for (const sk::placed_text &t : sk::placed_texts(d))
            if (t.text.size() > t.room)
                c.warnings += sk::at_line(source, t.line) + "warning: once converted, " + t.what + " " + drawn(t.text) +
                              " is cut at " + t.edge + ": " + sk::cut_by(t.text, t.room, drawn) + "\n";
}

}  // namespace

const char sk::eight_bit_names[] = "windows-1252, iso-8859-1, iso-8859-2, iso-8859-15, cp850 and cp852";

bool sk::eight_bit_codes(const std::string &encoding, unsigned (&codes)[256]) {
    const eight_bit *e = nullptr;
    for (const eight_bit &each : eight_bits)
        if (same_name(encoding, each.name)) e = &each;
    if (!e) return false;
    for (unsigned b = 0; b < 256; b++) {
        // All of them are ASCII below 0x80. C1 controls, which some
        // converters give for bytes with no character, are none either.
        unsigned code = b < 0x80 ? b : platform_decoded(*e, static_cast<unsigned char>(b));
        codes[b] = code >= 0x80 && code < 0xA0 ? 0 : code;
    }
    return true;
}

char sk::utf16_order(const std::string &data, bool *marked) {
    *marked = true;
    if (data.compare(0, 2, "\xFF\xFE") == 0) return 'L';
    if (data.compare(0, 2, "\xFE\xFF") == 0) return 'B';
    *marked = false;
    // Without a mark: the first line's ASCII in every other byte, the
    // others NUL, as a screen file's first line is ASCII.
    size_t even = 0, odd = 0, n = std::min<size_t>(data.size(), 64) & ~static_cast<size_t>(1);
    for (size_t i = 0; i < n; i += 2) {
        even += data[i] == '\0' && data[i + 1] != '\0';
        odd += data[i + 1] == '\0' && data[i] != '\0';
    }
    if (n >= 8 && even == n / 2) return 'B';
    if (n >= 8 && odd == n / 2) return 'L';
    return 0;
}

bool sk::convert_bytes(const std::string &source, const std::string &data, sk::conversion &c,
                       const std::string &encoding) {
    c = sk::conversion();
    bool marked = false;
    char order = encoding.empty() ? sk::utf16_order(data, &marked) : '\0';
    if (!encoding.empty()) {
        unsigned codes[256];
        if (!sk::eight_bit_codes(encoding, codes)) {
            c.problems.push_back(source + ": " + sk::escaped(encoding) + " is not an encoding the converter reads; "
                                 "it reads UTF-8 and UTF-16 by themselves, and on request " + sk::eight_bit_names);
            return false;
        }
        std::string name;
        for (char ch : encoding) name += ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 32) : ch;
        std::string text = from_eight_bit(source, data, name, codes, c);
        if (!c.problems.empty()) return false;
        convert_utf8(source, text, c);
        c.from = name;
    } else if (order && !marked) {
        c.problems.push_back(source + ": the file looks like UTF-16 without a byte-order mark: save it as UTF-8, "
                             "or as UTF-16 with its mark");
        return false;
    } else if (order) {
        std::string text = from_utf16(source, data, order == 'B', c);
        if (!c.problems.empty()) return false;
        convert_utf8(source, text, c);
        c.from = order == 'B' ? "UTF-16BE" : "UTF-16LE";
    } else {
        convert_utf8(source, data, c);
    }
    if (c.problems.empty()) say_cut_texts(source, c);
    return c.problems.empty();
}

namespace {

using sk::at_line;

bool convert_utf8(const std::string &source, const std::string &data, sk::conversion &c) {
    c.mark = data.compare(0, 3, sk::utf8_mark) == 0;
    bool in_text = false, in_comment = false;
    int line = 1, bad_line = 0;
    for (size_t i = c.mark ? 3 : 0; i < data.size() && c.problems.size() < MAX_PROBLEMS;) {
        unsigned code;
        size_t length = code_at(data, i, code);
        if (!length) {
            if (bad_line != line) {  // once a line: a file in code page 437 has many
                char hex[8];
                snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(data[i]));
                c.problems.push_back(at_line(source, line) + "the byte " + hex + " is not UTF-8: if the "
                                     "file was saved as Windows-1252 (Notepad's \"ANSI\"), convert it with "
                                     "--from windows-1252");
            }
            bad_line = line;
            i++;
            continue;
        }
        // The combining marks after it: text in decomposed form (o and
        // U+0301) converts as the composed form (ó) does. Only a letter
        // takes them; a mark after a quote or a space stands alone.
        size_t next = i + length;
        bool letter = code >= 0x80 || ((code | 0x20) >= 'a' && (code | 0x20) <= 'z');
        unsigned whole = code, dropped = 0;
        for (unsigned mark; letter && next < data.size() && static_cast<unsigned char>(data[next]) >= 0x80;) {
            size_t n = code_at(data, next, mark);
            if (!n || !is_mark(mark)) break;
            unsigned both = composed(whole, mark);
            if (both) whole = both;
            else if (!dropped) dropped = mark;
            next += n;
        }
        if (code < 0x80 && next == i + 1) {  // ASCII stays as it is; only where a text runs matters
            char ch = data[i];
            c.out += ch;
            if (ch == '\n') line++, in_text = in_comment = false;
            else if (in_text && ch == '\\' && i + 1 < data.size() && data[i + 1] != '\n' &&
                     static_cast<unsigned char>(data[i + 1]) < 0x80)
                c.out += data[++i];
            else if (!in_comment && ch == '"') in_text = !in_text;
            else if (!in_text && ch == '#') in_comment = true;
            i++;
            continue;
        }
        i = next;
        std::string character = sk::character_name(whole), bytes;
        if (dropped) character += " with " + sk::character_name(dropped);
        if (is_mark(whole)) {
            c.problems.push_back(at_line(source, line) + character + " is a combining mark with no letter before it: "
                                 "write the text without it, or with the letter it belongs to");
            continue;
        }
        outcome how = to_cp437(whole, bytes);
        if (how == NONE) {
            c.problems.push_back(at_line(source, line) + character + " is not in code page 437, and it has no "
                                 "stand-in there: write the text without it");
            continue;
        }
        if (dropped) how = STAND_IN;
        std::string written;  // a quote or backslash that stands in inside a text is escaped
        for (char b : bytes) written += in_text && (b == '"' || b == '\\') ? std::string("\\") + b : std::string(1, b);
        c.out += written;
        c.converted++;
        if (how == STAND_IN) {
            c.stand_ins++;
            std::string shown;
            for (char b : written) sk::utf8(shown, sk::glyph(static_cast<unsigned char>(b)));
            c.notes += at_line(source, line);
            c.notes += "note: " + character;
            c.notes += " is not in code page 437: written as " + shown + "\n";
        }
    }
    if (c.problems.size() >= MAX_PROBLEMS)
        c.problems.push_back(at_line(source, line) + sk::decimal(static_cast<int>(MAX_PROBLEMS)) +
                             " problems so far; the rest of the file is not read");
    return c.problems.empty();
}

}  // namespace

extern "C" int screenkit_convert(const char *from, const char *to, char *report, int size) {
    return screenkit_convert_from(from, nullptr, to, report, size);
}

extern "C" int screenkit_convert_from(const char *from, const char *encoding, const char *to, char *report,
                                      int size) {
    const std::string source = from ? from : "", target = to ? to : "";
    std::string data, why, said;
    sk::conversion c;
    if (source.empty() || target.empty()) {
        c.problems.push_back("screenkit_convert: no file name");
    } else if (!sk::read_regular_file(source, data, why, false)) {
        c.problems.push_back(why.find(source + ":") == 0 ? why : source + ": " + why);
    } else if (!may_replace(source, target, why) ||
               (sk::convert_bytes(source, data, c, encoding ? encoding : "") && !write_whole(target, c.out, why))) {
        c.problems.push_back(why);
    }
    // The last line says what became of the file: where the report does
    // not fit, the lines before it are the ones cut short.
    std::string outcome;
    if (c.problems.empty()) {
        said = c.notes + c.warnings;
        outcome = source + ": written to " + target + " in code page 437" + (c.from.empty() ? "" : " from " + c.from) +
                  ", " + sk::decimal(static_cast<int>(c.converted)) +
                  (c.converted == 1 ? " character" : " characters") + " converted, " +
                  sk::decimal(static_cast<int>(c.stand_ins)) + " of them with a stand-in" +
                  (c.mark ? ", the byte-order mark left out" : "") + "\n";
    } else {
        for (const std::string &p : c.problems) said += p + "\n";
        outcome = (source.empty() ? "screenkit_convert" : source) + ": nothing written" + "\n";
    }
    if (report && size > 0) {
        const std::string last = sk::message_text(outcome);
        std::string whole = last.size() < static_cast<size_t>(size)
                                ? sk::fitted_report(source, said, static_cast<size_t>(size) - last.size()) + last
                                : sk::fitted_report(source, said + outcome, static_cast<size_t>(size));
        memcpy(report, whole.c_str(), whole.size() + 1);
    }
    return c.problems.empty() ? 0 : 1;
}
