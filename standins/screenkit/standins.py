#!/usr/bin/env python3
"""Writes the converter's tables from the Unicode Character Database.

    standins.py UnicodeData.txt CompositionExclusions.txt OUT.inc

The converter (convert.cpp) turns UTF-8 into code page 437 the same way on
every platform, from these tables rather than the platform's converter,
whose stand-ins differ from one system to the next. For each character it
says what the character is made of, one step at a time:

  - its decomposition, canonical or compatibility (Ą is A and a combining
    ogonek, ǖ is ü and a macron, ﬁ is f and i, … is three full stops),
    except the spacing accents (¨ is a space and a diaeresis), which the
    short list below gives their ASCII look-alikes;
  - for a Latin letter with none, the letter its name is built on (Ł is
    "LATIN CAPITAL LETTER L WITH STROKE", so L; ı "DOTLESS I", so i);
  - for the few letters and the punctuation whose name says nothing of
    the sort, the short list below.

The converter keeps what code page 437 has of a character's parts and drops
the combining marks, so every Latin letter comes out as its base letter at
worst. It also gets the combining marks, to take a text in decomposed form
(o and U+0301) as its composed form (ó), and the pairs that compose.
"""
import re
import sys

# Letters no decomposition or name gives a base letter for, and the
# punctuation an editor puts in for its plain ASCII form.
BY_HAND = {
    0x00DE: "Th", 0x00FE: "th",  # thorn
    0x00D0: "D", 0x00F0: "d",    # eth
    0x0152: "OE", 0x0153: "oe",  # the ligature
    0x0138: "k",                 # kra
    0x014A: "N", 0x014B: "n",    # eng
    0x018F: "E", 0x0259: "e",    # schwa
    0x0190: "E", 0x025B: "e",    # open e
    0x0186: "O", 0x0254: "o",    # open o
    0x01B7: "Z", 0x0292: "z",    # ezh
    0x0194: "G", 0x0263: "g",    # gamma
    0x01A9: "S", 0x0283: "s",    # esh
    0x0196: "I", 0x0269: "i",    # iota
    0x01B1: "U", 0x028A: "u",    # upsilon
    0x0189: "D",                 # African D (its small form is d with tail)
    0x018E: "E", 0x01DD: "e",    # turned e
    0x1E9E: "SS",                # capital sharp s
    0x0241: "'", 0x0242: "'",    # glottal stop
    0x01F7: "W", 0x01BF: "w",    # wynn
    0x021C: "Y", 0x021D: "y",    # yogh
    0x01F6: "Hv", 0x0195: "hv",
    0x01A2: "OI", 0x01A3: "oi", 0x0222: "OU", 0x0223: "ou",
    0x0238: "db", 0x0239: "qp",
    0x0245: "V", 0x028C: "v",    # turned v
    0x019C: "M", 0x026F: "m",    # turned m
    0x024A: "Q",                 # small q with hook tail
    0x1E9C: "s", 0x1E9D: "s",    # long s with a stroke
    0x1EFA: "LL", 0x1EFB: "ll", 0x1EFC: "V", 0x1EFD: "v",  # Middle Welsh
    0x019B: "l",                 # lambda with stroke
    0x1E9F: "d",                 # delta
    0x01B8: "Z", 0x01B9: "z", 0x01BA: "z",  # the other ezhs
    0x01A7: "2", 0x01A8: "2", 0x01BC: "5", 0x01BD: "5", 0x0184: "6", 0x0185: "6",  # Zhuang tone letters
    0x02BE: "'", 0x02BF: "'",    # half rings
    0x02BB: "'", 0x02BC: "'", 0x02BD: "'",  # okina, the apostrophe letters
    0x00B4: "'", 0x00A8: '"', 0x00B8: ",", 0x02C6: "^", 0x02DC: "~", 0x02DD: '"', 0x0060: "`",
    0x2018: "'", 0x2019: "'", 0x201A: ",", 0x201B: "'",
    0x201C: '"', 0x201D: '"', 0x201E: '"', 0x201F: '"',
    0x2039: "<", 0x203A: ">",
    0x2010: "-", 0x2012: "-", 0x2013: "-", 0x2014: "-", 0x2015: "-", 0x2212: "-",
    0x2032: "'", 0x2033: '"', 0x2044: "/",
    0x2022: "\u2219",  # bullet: code page 437's bullet operator
    0x2713: "\u221A", 0x2714: "\u221A",  # check marks: the mark
    0x00D7: "x",
    0x20AC: "EUR",
    0x00A9: "(C)", 0x00AE: "(R)",
}

# A Latin letter named after the one it is built on.
LATIN = re.compile(r"^LATIN (SMALL|CAPITAL) LETTER (?:DOTLESS )?([A-Z])(?: WITH .*| BAR)?$")


def main(data_path, exclusions_path, out_path):
    parts, marks, combining_class, canonical = {}, [], {}, {}
    with open(data_path, encoding="utf-8") as data:
        for line in data:
            f = line.split(";")
            code, name, category, decomposition = int(f[0], 16), f[1], f[2], f[5]
            if category.startswith("M"):
                marks.append(code)
            combining_class[code] = int(f[3])
            if decomposition:
                tag = decomposition.startswith("<")
                codes = [int(c, 16) for c in decomposition.split(">")[-1].split()]
                if not tag:
                    canonical[code] = codes
                if codes[0] == 0x0020 and len(codes) > 1:
                    continue  # a spacing accent: by hand, if at all
                parts[code] = codes
            else:
                m = LATIN.match(name)
                if m:
                    letter = m.group(2)
                    parts[code] = [ord(letter if m.group(1) == "CAPITAL" else letter.lower())]
    for code, text in BY_HAND.items():
        parts[code] = [ord(c) for c in text]
    parts = {code: codes for code, codes in parts.items() if codes != [code]}  # not the plain letters

    excluded = set()
    with open(exclusions_path, encoding="utf-8") as exclusions:
        for line in exclusions:
            line = line.split("#")[0].strip()
            if line:
                excluded.add(int(line, 16))
    pairs = sorted((codes[0], codes[1], code) for code, codes in canonical.items()
                   if len(codes) == 2 and code not in excluded and combining_class.get(codes[0], 0) == 0)

    ranges = []
    for code in sorted(marks):
        if ranges and ranges[-1][1] + 1 == code:
            ranges[-1][1] = code
        else:
            ranges.append([code, code])

    def literal(codes):
        return 'U"' + "".join("\\x%X" % c for c in codes) + '"'

    with open(out_path, "w", encoding="ascii") as out:
        out.write("// Written by standins.py from the Unicode Character Database; not to be edited.\n")
        out.write("const made_of made_of_table[] = {\n")
        for code in sorted(parts):
            out.write("    {0x%X, %s},\n" % (code, literal(parts[code])))
        out.write("};\n\nconst code_range mark_table[] = {\n")
        for first, last in ranges:
            out.write("    {0x%X, 0x%X},\n" % (first, last))
        out.write("};\n\nconst composition composition_table[] = {\n")
        for base, mark, code in pairs:
            out.write("    {0x%X, 0x%X, 0x%X},\n" % (base, mark, code))
        out.write("};\n")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit("usage: standins.py UnicodeData.txt CompositionExclusions.txt OUT.inc")
    main(*sys.argv[1:])
