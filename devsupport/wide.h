/* Windows names and console text as wide characters, for the loader, the
 * file reader and the host program.
 *  1. Our programs hold a Windows name as 8-bit text: UTF-8 when it is valid
 *     UTF-8 (what program_directory gives), otherwise text in the ANSI code
 *     page (what a narrow argv gives). Plain ASCII is both.
 *  2. Every name goes to Windows through the wide API, so a directory
 *     outside the ANSI code page loses nothing on the way.
 * Development tools only; nothing here goes into a plug-in. */
#ifndef DEVSUPPORT_WIDE_H
#define DEVSUPPORT_WIDE_H

#if defined(_WIN32)
#include <windows.h>

#include <string>

namespace devsupport {

/* `text` as wide characters: read as UTF-8 when it is valid UTF-8, else in
 * the ANSI code page. */
inline std::wstring widened(const std::string &text) {
    if (text.empty()) return std::wstring();
    const int length = static_cast<int>(text.size());
    UINT page = CP_UTF8;
    int n = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (n <= 0) {
        page = CP_ACP;
        n = MultiByteToWideChar(page, 0, text.data(), length, nullptr, 0);
    }
    if (n <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(page, page == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0, text.data(), length, &wide[0], n);
    return wide;
}

/* `length` wide characters of `text` as UTF-8. */
inline std::string utf8(const wchar_t *text, size_t length) {
    if (length == 0) return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), &out[0], n, nullptr, nullptr);
    return out;
}

}  // namespace devsupport

#endif
#endif
