// The toolkit stand-in's converter (screenkit_convert, xferhost --convert)
// on UTF-8 text put together from known characters, so that what it must
// write is known before it runs.
//
// Input: the choices of the text, a piece at a time: ASCII (lines, quotes,
// backslashes, '#'), a character code page 437 has (now and then written
// decomposed, a letter and a combining mark), one it lacks, or a
// byte that is not UTF-8; a byte-order mark first or not.
//
// What must hold:
//  - a byte that is not UTF-8 refuses the file, the report naming its line;
//  - a refusal (status 1) writes nothing, not even the file beside the
//    target it is written into first, and its report ends "FILE: nothing
//    written"; every refusal of a file without such bytes names a line
//    that holds a character code page 437 lacks;
//  - a conversion (status 0) writes code page 437: ASCII as it was, each
//    character the code page has as its byte, the byte-order mark left out,
//    and each character it lacks as the stand-in its note says, the notes
//    in the text's order, each on that character's line and naming its
//    code point, a quote or backslash of a stand-in inside a quoted text
//    written escaped; its last line counts the characters outside ASCII and
//    those with a stand-in.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cp437.h"
#include "scratch_file.h"
#include "screen_gen.h"
#include "screenkit.h"
#include "text.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

std::string directory, from, to;

[[noreturn]] void broken(const char *what,
                         const std::string &detail = std::string()) {
  fprintf(stderr, "fuzz_convert: %s%s%s\n", what, detail.empty() ? "" : ": ",
          detail.c_str());
  abort();
}

// The code page's byte for CODE, or -1.
int cp437_byte(unsigned code) {
  if (code < 0x80)
    return static_cast<int>(code);
  for (int i = 0; i < 128; i++)
    if (fuzz::cp437_high[i] == code)
      return 0x80 + i;
  return -1;
}

// Code points of UTF-8 text, read the plain way; false if it is not UTF-8.
bool code_points(const std::string &s, std::vector<unsigned> &out) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const size_t n = c < 0x80             ? 1
                     : (c & 0xE0) == 0xC0 ? 2
                     : (c & 0xF0) == 0xE0 ? 3
                     : (c & 0xF8) == 0xF0 ? 4
                                          : 0;
    if (!n || i + n > s.size())
      return false;
    unsigned code = n == 1 ? c : c & (0x7F >> n);
    for (size_t k = 1; k < n; k++)
      code = code << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(code);
    i += n;
  }
  return true;
}

enum piece_kind { ascii, in_code_page, lacking, not_utf8 };

struct piece {
  piece_kind kind;
  std::string bytes; // as in the UTF-8 file
  unsigned code;     // the character
  int line;
};

// Characters code page 437 lacks, some with a stand-in on the platform,
// some without; and any code point outside it now and then.
const unsigned lacking_codes[] = {0x2019, 0x201C, 0x201D, 0x0153, 0x0152,
                                  0x00F8, 0x20AC, 0x2603, 0x2713, 0x00C0,
                                  0x00E3, 0x0160, 0x2026, 0x00A9, 0x1F600,
                                  0x0410, 0x4E2D, 0x2014, 0x0142, 0x0105};
// What an author is promised for some of them, from the conventions of
// transliteration rather than from the converter's table: the letter
// without its accent, the ligature's letters, the plain quote and dash;
// null where no stand-in is given. A character not listed is judged only by
// what its note says.
const struct {
  unsigned code;
  const char *stand_in;
} promised[] = {{0x2019, "'"},      {0x201C, "\""},    {0x201D, "\""},
                {0x0153, "oe"},     {0x0152, "OE"},    {0x00F8, "o"},
                {0x20AC, "EUR"},    {0x2603, nullptr}, {0x00C0, "A"},
                {0x00E3, "a"},      {0x0160, "S"},     {0x2026, "..."},
                {0x1F600, nullptr}, {0x0410, nullptr}, {0x4E2D, nullptr},
                {0x2014, "-"},      {0x0142, "l"},     {0x0105, "a"}};
// Blocks without combining marks, for any code point now and then: a mark
// joins the character before it, so it is no piece of its own.
const struct {
  unsigned first, last;
} markless[] = {{0x0100, 0x02FF}, {0x0370, 0x0482}, {0x1E00, 0x1FFF},
                {0x2100, 0x2BFF}, {0x4E00, 0x9FFF}, {0xAC00, 0xD7A3}};
// Letters written decomposed, a base and a combining mark, whose composed
// form code page 437 has: they convert as that one character.
const struct {
  char base;
  unsigned mark, composed;
} decomposed[] = {
    {'e', 0x0301, 0x00E9}, {'a', 0x0301, 0x00E1}, {'o', 0x0301, 0x00F3},
    {'n', 0x0303, 0x00F1}, {'u', 0x0308, 0x00FC}, {'A', 0x0308, 0x00C4},
    {'E', 0x0301, 0x00C9}, {'c', 0x0327, 0x00E7}, {'e', 0x0300, 0x00E8},
    {'a', 0x030A, 0x00E5}, {'i', 0x0302, 0x00EE}, {'N', 0x0303, 0x00D1}};
const char *const not_utf8_bytes[] = {"\x80",
                                      "\xC3",
                                      "\xFF",
                                      "\xE2\x82",
                                      "\xC0\xAF",
                                      "\xED\xA0\x80",
                                      "\xF5\x80\x80\x80"};

std::vector<piece> text_of(fuzz::choices &c, bool *mark) {
  std::vector<piece> pieces;
  *mark = c.one_in(4);
  int line = 1;
  for (int n = c.pick(200); n > 0; n--) {
    piece p{ascii, "", 0, line};
    switch (c.pick(8)) {
    case 0:
    case 1: {
      static const char plain[] = "\n\n\"\\#\t abcxyz019screnkit\r";
      p.bytes = std::string(1, plain[c.pick(sizeof plain - 1)]);
      p.code = static_cast<unsigned char>(p.bytes[0]);
      break;
    }
    case 2:
    case 3: {
      p.kind = in_code_page;
      p.code = fuzz::cp437_high[c.pick(128)];
      break;
    }
    case 4: {
      p.kind = in_code_page;
      // After a backslash the base letter would be an escape's.
      if (!c.one_in(2) || (!pieces.empty() && pieces.back().bytes == "\\")) {
        p.code = fuzz::cp437_high[c.pick(128)];
        break;
      }
      const auto &d =
          decomposed[c.pick(sizeof decomposed / sizeof decomposed[0])];
      p.code = d.composed;
      p.bytes = std::string(1, d.base);
      fuzz::utf8(p.bytes, d.mark);
      break;
    }
    case 5:
    case 6: {
      p.kind = lacking;
      if (c.one_in(4)) {
        const auto &b = markless[c.pick(sizeof markless / sizeof markless[0])];
        p.code = b.first + static_cast<unsigned>(
                               c.pick(static_cast<int>(b.last - b.first + 1)));
      } else {
        p.code = lacking_codes[c.pick(sizeof lacking_codes /
                                      sizeof lacking_codes[0])];
      }
      if (cp437_byte(p.code) >= 0)
        p.kind = in_code_page;
      break;
    }
    default:
      // Two such pieces side by side can make one whole character.
      if (!c.one_in(4) || (!pieces.empty() && pieces.back().kind == not_utf8))
        continue;
      p.kind = not_utf8;
      p.bytes = not_utf8_bytes[c.pick(sizeof not_utf8_bytes /
                                      sizeof not_utf8_bytes[0])];
      break;
    }
    if ((p.kind == in_code_page || p.kind == lacking) && p.bytes.empty())
      fuzz::utf8(p.bytes, p.code);
    pieces.push_back(p);
    if (p.bytes == "\n")
      line++;
  }
  return pieces;
}

bool exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

std::string at_line(int line) {
  return from + ":" + std::to_string(line) + ": ";
}

// How a report names a character: U+XXXX, after the character itself where
// it can be shown.
std::string code_name(unsigned code) {
  char u[16];
  snprintf(u, sizeof u, "U+%04X", code);
  return u;
}

void check_refusal(const std::vector<piece> &pieces,
                   const std::vector<std::string> &report) {
  if (exists(to) || exists(to + ".part"))
    broken("a refused file left something written");
  if (report.empty() || report.back() != from + ": nothing written")
    broken("a refusal's report does not end with nothing written");
  const auto named = [&](int line) {
    for (const std::string &l : report)
      if (l.compare(0, at_line(line).size(), at_line(line)) == 0)
        return true;
    return false;
  };
  // A hundred problems, and the converter reads no further than the line
  // it says so on.
  int read_to = pieces.empty() ? 1 : pieces.back().line + 1;
  for (const std::string &l : report)
    if (l.find(" problems so far; the rest of the file is not read") !=
        std::string::npos)
      read_to = atoi(l.c_str() + from.size() + 1);
  bool bad_bytes = false, lacks = false;
  for (const piece &p : pieces) {
    if (p.kind == not_utf8) {
      bad_bytes = true;
      if (p.line < read_to && !named(p.line))
        broken("a byte that is not UTF-8, not named on its line",
               std::to_string(p.line));
    }
    lacks = lacks || p.kind == lacking;
  }
  if (!bad_bytes && !lacks)
    broken("a file of characters code page 437 has, refused", report.front());
  if (!bad_bytes) {
    for (const std::string &l : report) {
      if (l == from + ": nothing written" ||
          l.find(" problems so far; ") != std::string::npos)
        continue;
      bool about_lacking = false;
      for (const piece &p : pieces)
        about_lacking =
            about_lacking ||
            (p.kind == lacking &&
             l.compare(0, at_line(p.line).size(), at_line(p.line)) == 0 &&
             l.find(code_name(p.code)) != std::string::npos);
      if (!about_lacking)
        broken("a refusal names no character code page 437 lacks on its line",
               l);
    }
  }
}

// Which pieces stand inside a quoted text, read from the format's rules for
// a line: '#' outside a text starts a comment, '"' outside a comment opens
// or closes a text, a backslash in a text takes the byte after it, a line end
// ends both. A character right after such a backslash is left out (-1): the
// file is not a valid screen file there anyway.
std::vector<int> inside_texts(const std::vector<piece> &pieces) {
  std::vector<int> inside;
  bool text = false, comment = false, escaped = false;
  for (const piece &p : pieces) {
    if (p.kind != ascii) {
      inside.push_back(escaped ? -1 : text);
      escaped = false;
      continue;
    }
    inside.push_back(text);
    const char b = p.bytes[0];
    if (b == '\n')
      text = comment = escaped = false;
    else if (escaped)
      escaped = false;
    else if (text && b == '\\')
      escaped = true;
    else if (!comment && b == '"')
      text = !text;
    else if (!text && b == '#')
      comment = true;
  }
  return inside;
}

// A stand-in inside a text keeps the text whole: each quote and backslash
// of it written escaped, as \" and \\.
void check_stand_in_escaped_in_text(const std::vector<unsigned> &shown,
                                    const std::string &note) {
  for (size_t i = 0; i < shown.size(); i++) {
    if (shown[i] == '\\' && i + 1 < shown.size() &&
        (shown[i + 1] == '"' || shown[i + 1] == '\\'))
      i++;
    else if (shown[i] == '"' || shown[i] == '\\')
      broken("a quote or backslash standing in inside a text is not escaped",
             note);
  }
}

// A stand-in, as the note shows it and its escapes read, is the one
// promised.
void check_stand_in_promised(unsigned code, const std::vector<unsigned> &shown,
                             const std::string &note) {
  for (const auto &w : promised) {
    if (w.code != code)
      continue;
    std::string got;
    for (size_t i = 0; i < shown.size(); i++) {
      if (shown[i] == '\\' && i + 1 < shown.size() &&
          (shown[i + 1] == '"' || shown[i + 1] == '\\'))
        i++;
      fuzz::utf8(got, shown[i]);
    }
    if (!w.stand_in || got != w.stand_in)
      broken("a stand-in is not the one promised",
             note + " (promised: " + (w.stand_in ? w.stand_in : "none") + ")");
  }
}

// Whether L is a stand-in's note, "FROM:LINE: note: ...": a warning after
// the notes can quote a text with those words in it.
bool is_note(const std::string &l) {
  size_t at = from.size() + 1;
  if (l.compare(0, at, from + ":") != 0)
    return false;
  while (at < l.size() && l[at] >= '0' && l[at] <= '9')
    at++;
  return at > from.size() + 1 && l.compare(at, 8, ": note: ") == 0;
}

void check_conversion(const std::vector<piece> &pieces,
                      const std::vector<std::string> &report) {
  if (exists(to + ".part"))
    broken("the file written into first is left beside the target");
  FILE *f = fopen(to.c_str(), "rb");
  if (!f)
    broken("a conversion wrote no file");
  std::string written;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;)
    written.append(buffer, n);
  fclose(f);

  std::string want;
  size_t note = 0, outside = 0, stand_ins = 0;
  const std::vector<int> in_text = inside_texts(pieces);
  for (size_t k = 0; k < pieces.size(); k++) {
    const piece &p = pieces[k];
    if (p.kind == not_utf8)
      broken("a byte that is not UTF-8 was converted");
    if (p.kind == ascii) {
      want += p.bytes;
      continue;
    }
    outside++;
    if (p.kind == in_code_page) {
      want += static_cast<char>(cp437_byte(p.code));
      continue;
    }
    stand_ins++;
    // The stand-in as its note shows it, in code page 437's characters.
    const std::string prefix = at_line(p.line) + "note: ";
    while (note < report.size() && !is_note(report[note]))
      note++;
    if (note >= report.size())
      broken("no note for a character code page 437 lacks", code_name(p.code));
    const std::string &l = report[note++];
    const size_t as = l.find(" is not in code page 437: written as ");
    if (l.compare(0, prefix.size(), prefix) != 0 ||
        l.find(code_name(p.code)) == std::string::npos ||
        as == std::string::npos)
      broken("a stand-in's note is not the character's, on its line",
             l + " (for " + code_name(p.code) + " on line " +
                 std::to_string(p.line) + ")");
    std::vector<unsigned> shown;
    if (!code_points(l.substr(as + 37), shown) || shown.empty())
      broken("a stand-in's note shows no stand-in", l);
    if (in_text[k] == 1)
      check_stand_in_escaped_in_text(shown, l);
    if (in_text[k] >= 0)
      check_stand_in_promised(p.code, shown, l);
    for (unsigned code : shown) {
      const int b = cp437_byte(code);
      if (b < 0)
        broken("a stand-in shown with a character code page 437 lacks", l);
      want += static_cast<char>(b);
    }
  }
  if (written != want) {
    size_t at = 0;
    while (at < written.size() && at < want.size() && written[at] == want[at])
      at++;
    char detail[96];
    snprintf(detail, sizeof detail,
             "from byte %zu: 0x%02X written, 0x%02X wanted", at,
             at < written.size() ? static_cast<unsigned char>(written[at]) : 0u,
             at < want.size() ? static_cast<unsigned char>(want[at]) : 0u);
    broken("what was written is not the text in code page 437", detail);
  }
  for (size_t k = note; k + 1 < report.size(); k++)
    if (is_note(report[k]))
      broken("a note for no stand-in", report[k]);
  const std::string count =
      std::to_string(outside) + (outside == 1 ? " character" : " characters") +
      " converted, " + std::to_string(stand_ins) + " of them with a stand-in";
  if (report.empty() ||
      report.back().compare(0, from.size() + 12, from + ": written to") != 0 ||
      report.back().find(count) == std::string::npos)
    broken("the conversion's last line",
           (report.empty() ? std::string("(none)") : report.back()) + ", not " +
               count);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  const char *tmp = getenv("TMPDIR");
  char pattern[4096];
  snprintf(pattern, sizeof pattern, "%s/fuzz_convert.XXXXXX",
           tmp && *tmp ? tmp : "/tmp");
  if (!mkdtemp(pattern))
    broken("cannot make a temporary directory");
  directory = pattern;
  from = directory + "/Framing_.L02.utf8";
  to = directory + "/Framing_.L02";
  atexit([] {
    unlink(from.c_str());
    unlink(to.c_str());
    unlink((to + ".part").c_str());
    rmdir(directory.c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::choices c(std::string(reinterpret_cast<const char *>(data), size));
  bool mark;
  std::vector<piece> pieces = text_of(c, &mark);
  // Never empty: an empty file is a file problem of its own.
  pieces.push_back(piece{
      ascii, "\n", '\n',
      pieces.empty() ? 1 : pieces.back().line + (pieces.back().bytes == "\n")});
  std::string text = mark ? "\xEF\xBB\xBF" : "";
  for (const piece &p : pieces)
    text += p.bytes;
  if (!fuzz::put_file(from.c_str(), text.data(), text.size()))
    broken("cannot write the text");
  unlink(to.c_str());
  static std::vector<char> report(1 << 20);
  const int status = screenkit_convert(from.c_str(), to.c_str(), report.data(),
                                       static_cast<int>(report.size()));
  const std::vector<std::string> said = fuzz::lines_of(
      std::string(report.data(), strnlen(report.data(), report.size())));
  if (getenv("FUZZ_CONVERT_TRACE"))
    fprintf(stderr, "%s\n----\n%s", text.c_str(), report.data());
  if (status == 1)
    check_refusal(pieces, said);
  else if (status == 0)
    check_conversion(pieces, said);
  else
    broken("the converter's status", std::to_string(status));
  return 0;
}
