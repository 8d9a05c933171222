// The symbol list a plug-in hands over: finding a name, the names each
// section allows, and the nearest of them to suggest for a misspelt one.
#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "internal.h"

namespace {

const int MAX_SYMBOLS = 4096;     // a list with no terminator must not run on for ever

// The section a "$n" entry opens; -2 when what follows the $ is no number.
int section_of(const char *dollar_name) {
    const char *digits = dollar_name + 1;
    bool numeric = *digits && strspn(digits, "0123456789") == strlen(digits) && strlen(digits) < 6;
    return numeric ? static_cast<int>(strtol(digits, nullptr, 10)) : -2;
}

// Edits (insert, delete, change, letter case aside) from A to B.
size_t distance(const std::string &a, const std::string &b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); j++) row[j] = j;
    for (size_t i = 1; i <= a.size(); i++) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); j++) {
            size_t above = row[j];
            bool same = tolower(static_cast<unsigned char>(a[i - 1])) == tolower(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

std::string sk::section_name(int section) {
    switch (section) {
    case 0: return "a field behaviour ($0)";
    case 5: return "a border ($5)";
    case 10: return "a window class ($10)";
    case -1: return "an entry outside any section";
    case -2: return "an entry of an unnumbered section";
    default: return "an entry of section $" + sk::decimal(section) + ", which holds nothing used";
    }
}

// Finds NAME among the list's entries (the "$n" entries only open sections).
const sk_symbol *sk::lookup(const sk_symbol *list, const std::string &name, int *section) {
    *section = -1;
    for (int i = 0; list && i < MAX_SYMBOLS; i++) {
        const sk_symbol &e = list[i];
        if (!e.name && !e.routine && !e.data) break;
        if (!e.name) continue;
        if (e.name[0] == '$') {
            *section = section_of(e.name);
            continue;
        }
        if (name == e.name) return &e;
    }
    return nullptr;
}

// The names the list has in SECTION, in its order.
std::vector<std::string> sk::names_in(const sk_symbol *list, int section) {
    std::vector<std::string> names;
    int current = -1;
    for (int i = 0; list && i < MAX_SYMBOLS; i++) {
        const sk_symbol &e = list[i];
        if (!e.name && !e.routine && !e.data) break;
        if (!e.name) continue;
        if (e.name[0] == '$') current = section_of(e.name);
        else if (current == section) names.push_back(e.name);
    }
    return names;
}

// The one of NAMES nearest to WORD where it is near enough to be what was
// meant: within two edits, or a third of its length; else "".
std::string sk::nearest(const std::vector<std::string> &names, const std::string &word) {
    std::string best;
    size_t best_distance = 0;
    for (const std::string &name : names) {
        size_t d = distance(word, name);
        if (best.empty() || d < best_distance) best = name, best_distance = d;
    }
    return !best.empty() && best_distance <= std::max<size_t>(2, best.size() / 3) ? best : "";
}

// "did you mean X?" for the nearest name SECTION allows, when it is near,
// then every name it allows.
std::string sk::suggestion(const sk_symbol *symbols, const std::string &word, int section) {
    std::vector<std::string> names = names_in(symbols, section);
    if (names.empty()) return "";
    std::string best = nearest(names, word);
    std::string s = "; ", kind = section_name(section);
    if (!best.empty()) {
        s += "did you mean " + best + "? ";
        kind[0] = static_cast<char>(toupper(static_cast<unsigned char>(kind[0])));
    }
    s += kind + " may be ";
    for (size_t i = 0; i < names.size(); i++)
        s += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return s;
}

std::string sk::near_dialog(const std::string &file, const std::vector<dialog_def> &dialogs, const std::string &asked) {
    for (const dialog_def &d : dialogs)
        if (!nearest({asked}, d.name).empty())
            return sk::at_line(file, d.line) + "dialog \"" + sk::escaped(d.name) + "\" is not the dialog asked for, \"" +
                   sk::escaped(asked) + "\"; did you mean " + sk::escaped(asked) + "? (names match exactly, letter case too)";
    return "";
}
