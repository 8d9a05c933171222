// The symbol list docs/screen-files.md gives the plug-ins, built here from
// the toolkit's routines, for targets that open screen files as a plug-in
// would without asking a plug-in for its list.
#ifndef FUZZ_DOCUMENTED_SYMBOLS_H
#define FUZZ_DOCUMENTED_SYMBOLS_H

#include "screenkit.h"

namespace fuzz {

inline const sk_symbol *documented_symbols() {
    static sk_field_funcs gmenu_funcs = {reinterpret_cast<sk_routine>(gmenu_key_routine),
                                         reinterpret_cast<sk_routine>(gmenu_select_routine),
                                         reinterpret_cast<sk_routine>(gmenu_draw_routine), nullptr, nullptr, 0};
    static sk_field_funcs string_funcs = {reinterpret_cast<sk_routine>(string_key_routine), nullptr,
                                          reinterpret_cast<sk_routine>(string_draw_routine), nullptr, nullptr, 0xFFF1};
    static const sk_symbol list[] = {
        {"$0", nullptr, nullptr},
        {"my_gmenu_funcs", nullptr, &gmenu_funcs},
        {"my_string_funcs", nullptr, &string_funcs},
        {"$10", nullptr, nullptr},
        {"sedwin_Class", reinterpret_cast<sk_routine>(window_class_routine), nullptr},
        {"$5", nullptr, nullptr},
        {"bd_prompt", reinterpret_cast<sk_routine>(border_routine), nullptr},
        {nullptr, nullptr, nullptr},
    };
    return list;
}

}  // namespace fuzz

#endif
