// The Windows console front end: presents a dialog's grid in the console's
// screen buffer and turns its input records into PC key codes. It uses the
// console API only; Linux has terminal.cpp.
#if defined(_WIN32)
#include <string.h>
#include <windows.h>

#include "internal.h"

namespace {

enum { INTERRUPT = -2 };

// The console the dialog is drawn in. A run draws in a screen buffer of its
// own, made active for the run, so the user's buffer is never written,
// wherever its window is moved meanwhile.
struct console_state {
    bool enabled;
    HANDLE in, out;                     // CONIN$ and CONOUT$ (the user's buffer), while enabled
    HANDLE screen;                      // the run's own screen buffer, within a run
    bool begun;                         // within a run: modes changed, own buffer active
    DWORD in_mode;
    int top, left;                      // the grid's first cell, in the buffer's coordinates
    SMALL_RECT shown;                   // the window as last drawn in
    bool too_small;
    bool unicode;                       // the console can show the grid's characters
    int repeats, repeated;              // a held key's further presses still to give
} con = {false, INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE, false, 0, 0, 0, {}, false, true, 0, 0};

volatile LONG interrupted = 0;

// Ctrl-Break or closing the console: a cancel, as Ctrl-C is. Closing ends
// the process once this returns, so it waits, to let the run end and the
// caller print what came of it.
BOOL WINAPI on_control(DWORD event) {
    InterlockedExchange(&interrupted, 1);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) Sleep(4000);
    return TRUE;
}

// Whether the console shows what a grid byte is, or only ASCII. Wine's
// console in a Unix terminal writes in the terminal's locale and turns what
// it cannot encode (the mark, under LANG=C) into '?': there the stand-ins,
// as the terminal front end draws them.
bool shows_unicode() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    if (!ntdll || !GetProcAddress(ntdll, "wine_get_version")) return true;
    const char *names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    for (const char *name : names) {
        char value[128];
        DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
        if (n == 0 || n >= sizeof value) continue;
        for (DWORD i = 0; i < n; i++) value[i] = static_cast<char>(value[i] >= 'a' && value[i] <= 'z' ? value[i] - 32 : value[i]);
        return strstr(value, "UTF-8") || strstr(value, "UTF8");
    }
    return false;
}

SMALL_RECT window() {
    CONSOLE_SCREEN_BUFFER_INFO now;
    SMALL_RECT none = {0, 0, 0, 0};
    if (!GetConsoleScreenBufferInfo(con.screen, &now)) return none;
    return now.srWindow;
}

void write_cells(const std::vector<CHAR_INFO> &cells, int top, int left, int rows, int columns) {
    COORD size = {static_cast<SHORT>(columns), static_cast<SHORT>(rows)}, from = {0, 0};
    SMALL_RECT to = {static_cast<SHORT>(left), static_cast<SHORT>(top), static_cast<SHORT>(left + columns - 1),
                     static_cast<SHORT>(top + rows - 1)};
    WriteConsoleOutputW(con.screen, cells.data(), size, from, &to);
}

}  // namespace

// One key record as a PC key code; -1 for none (a key the toolkit has no
// code for, a lone Shift), INTERRUPT for Ctrl-C.
int sk::console_key(unsigned virtual_key, unsigned character, unsigned control_state) {
    bool shift = (control_state & SHIFT_PRESSED) != 0;
    switch (virtual_key) {
    case VK_RETURN: return SK_KEY_ENTER;
    case VK_ESCAPE: return SK_KEY_ESCAPE;
    case VK_TAB: return shift ? SK_KEY_SHIFT_TAB : SK_KEY_TAB;
    case VK_BACK: return SK_KEY_BACKSPACE;
    case VK_UP: return SK_KEY_UP;
    case VK_DOWN: return SK_KEY_DOWN;
    case VK_LEFT: return SK_KEY_LEFT;
    case VK_RIGHT: return SK_KEY_RIGHT;
    case VK_HOME: return SK_KEY_HOME;
    case VK_END: return SK_KEY_END;
    case VK_PRIOR: return SK_KEY_PAGE_UP;
    case VK_NEXT: return SK_KEY_PAGE_DOWN;
    case VK_INSERT: return SK_KEY_INSERT;
    case VK_DELETE: return SK_KEY_DELETE;
    default: break;
    }
    if (character == 3) return INTERRUPT;
    // Alt with a key (not AltGr, which is Ctrl with Alt): what a terminal
    // sends as Escape and the key, and Wine's console reads back as one
    // record, so Escape then Space cancels here as it does on a terminal.
    if ((control_state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) &&
        !(control_state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) && virtual_key != VK_MENU)
        return SK_KEY_ESCAPE;
    return character < 0x80 ? sk::pc_key(static_cast<int>(character)) : -1;
}

extern "C" int screenkit_console_key(unsigned virtual_key, unsigned character, unsigned control_state) {
    return sk::console_key(virtual_key, character, control_state);
}

int sk::term_enable(std::string &reason) {
    if (con.enabled) return 0;
    // The console itself, not standard input and output, which a script may
    // have redirected.
    con.in = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
    con.out = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
    DWORD mode = 0;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (con.in == INVALID_HANDLE_VALUE || con.out == INVALID_HANDLE_VALUE || !GetConsoleMode(con.in, &mode) ||
        !GetConsoleScreenBufferInfo(con.out, &info)) {
        reason = "no console to draw the dialog in (error " + std::to_string(GetLastError()) + ")";
        term_forget();
        return -1;
    }
    con.enabled = true;
    return 0;
}

bool sk::term_enabled() { return con.enabled; }

bool sk::term_begin(const sk_dialog *d, std::string &reason) {
    bool pointer = (d->options & 1) && d->pointer;
    // No processed input: Ctrl-C comes as a key. No quick edit: a click
    // reaches the dialog instead of starting a selection.
    DWORD mode = ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS | (pointer ? ENABLE_MOUSE_INPUT : 0);
    if (con.begun) {
        SetConsoleMode(con.in, mode);
        return true;
    }
    CONSOLE_SCREEN_BUFFER_INFO user;
    if (!GetConsoleMode(con.in, &con.in_mode) || !GetConsoleScreenBufferInfo(con.out, &user)) {
        reason = "screenkit: the console cannot be used (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    con.screen = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (con.screen == INVALID_HANDLE_VALUE) {
        reason = "screenkit: no screen buffer for the dialog (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    // As large as the window can grow, the window as large as the user's.
    const SMALL_RECT &w = user.srWindow;
    SHORT rows = static_cast<SHORT>(w.Bottom - w.Top + 1), columns = static_cast<SHORT>(w.Right - w.Left + 1);
    COORD largest = GetLargestConsoleWindowSize(con.screen);
    COORD size = {largest.X > columns ? largest.X : columns, largest.Y > rows ? largest.Y : rows};
    SetConsoleScreenBufferSize(con.screen, size);
    SMALL_RECT at = {0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
    SetConsoleWindowInfo(con.screen, TRUE, &at);
    CONSOLE_CURSOR_INFO hidden = {1, FALSE};
    SetConsoleCursorInfo(con.screen, &hidden);
    SetConsoleTextAttribute(con.screen, user.wAttributes);
    if (!SetConsoleActiveScreenBuffer(con.screen)) {
        reason = "screenkit: the dialog's screen buffer cannot be shown (error " + std::to_string(GetLastError()) + ")";
        CloseHandle(con.screen);
        con.screen = INVALID_HANDLE_VALUE;
        return false;
    }
    InterlockedExchange(&interrupted, 0);
    SetConsoleCtrlHandler(on_control, TRUE);
    SetConsoleMode(con.in, mode);
    con.repeats = 0;
    con.too_small = false;
    con.unicode = shows_unicode();
    con.begun = true;
    return true;
}

void sk::term_show(const sk_dialog *d) {
    if (!con.begun) return;
    CONSOLE_SCREEN_BUFFER_INFO info = {};
    GetConsoleScreenBufferInfo(con.screen, &info);
    SMALL_RECT w = info.srWindow;
    con.shown = w;
    int rows = w.Bottom - w.Top + 1, columns = w.Right - w.Left + 1;
    CHAR_INFO blank;
    blank.Char.UnicodeChar = L' ';
    blank.Attributes = info.wAttributes;
    std::vector<CHAR_INFO> screen(static_cast<size_t>(rows) * static_cast<size_t>(columns), blank);
    con.too_small = rows < d->def.rows || columns < d->def.columns;
    if (con.too_small) {  // what it needs instead, until it is enlarged
        // A console whose window cannot become large enough (Wine's, in a
        // Unix terminal, keeps the terminal's size) says so.
        COORD largest = GetLargestConsoleWindowSize(con.screen);
        bool can_grow = largest.Y >= d->def.rows && largest.X >= d->def.columns;
        std::vector<std::string> lines = sk::too_small(d, rows, columns, can_grow);
        for (size_t r = 0; r < lines.size(); r++)
            for (size_t c = 0; c < lines[r].size(); c++)
                screen[r * static_cast<size_t>(columns) + c].Char.UnicodeChar = static_cast<WCHAR>(lines[r][c]);
    } else {
        int top = (rows - d->def.rows) / 2, left = (columns - d->def.columns) / 2;
        con.top = w.Top + top;
        con.left = w.Left + left;
        for (int r = 0; r < d->def.rows; r++) {
            for (int c = 0; c < d->def.columns; c++) {
                const sk::cell &cell = sk::cell_at(d, r, c);
                CHAR_INFO &at = screen[static_cast<size_t>(top + r) * static_cast<size_t>(columns) +
                                       static_cast<size_t>(left + c)];
                // A console cell's attribute has the PC's layout: the byte as it is.
                at.Char.UnicodeChar = static_cast<WCHAR>(con.unicode ? sk::glyph(cell.ch)
                                                                     : static_cast<unsigned char>(sk::ascii_glyph(cell.ch)));
                at.Attributes = cell.attr;
            }
        }
    }
    write_cells(screen, w.Top, w.Left, rows, columns);
}

bool sk::term_read(const sk_dialog *d, int *input) {
    if (!con.begun) return false;
    for (;;) {
        if (interrupted) {
            *input = SK_END_RUN(0);  // as the operator left the dialog
            return true;
        }
        if (con.repeats > 0) {
            con.repeats--;
            *input = con.repeated;
            return true;
        }
        // A short wait, so that Ctrl-Break and a resized window are seen
        // while nothing is typed: a console sends no event when only its
        // window, not its buffer, changes size.
        DWORD waited = WaitForSingleObject(con.in, 100);
        if (waited == WAIT_TIMEOUT) {
            SMALL_RECT w = window();
            if (memcmp(&w, &con.shown, sizeof w) != 0) term_show(d);
            continue;
        }
        INPUT_RECORD record;
        DWORD count = 0;
        if (waited != WAIT_OBJECT_0 || !ReadConsoleInputW(con.in, &record, 1, &count)) return false;
        if (count == 0) continue;
        if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
            term_show(d);
        } else if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) {
            const KEY_EVENT_RECORD &k = record.Event.KeyEvent;
            int key = console_key(k.wVirtualKeyCode, k.uChar.UnicodeChar, k.dwControlKeyState);
            if (key == INTERRUPT) InterlockedExchange(&interrupted, 1);
            if (key < 0 || (con.too_small && key != SK_KEY_ESCAPE)) continue;
            con.repeats = k.wRepeatCount > 1 ? k.wRepeatCount - 1 : 0;
            con.repeated = key;
            *input = key;
            return true;
        } else if (record.EventType == MOUSE_EVENT && !con.too_small) {
            const MOUSE_EVENT_RECORD &m = record.Event.MouseEvent;
            int row = m.dwMousePosition.Y - con.top, column = m.dwMousePosition.X - con.left;
            if (m.dwEventFlags == 0 && (m.dwButtonState & FROM_LEFT_1ST_BUTTON_PRESSED) && row >= 0 &&
                column >= 0 && row < d->def.rows && column < d->def.columns) {
                *input = SK_CLICK(row, column);
                return true;
            }
        }
    }
}

bool sk::term_interrupted() { return InterlockedCompareExchange(&interrupted, 0, 0) != 0; }

void sk::term_end() {
    if (!con.begun) return;
    SetConsoleActiveScreenBuffer(con.out);
    CloseHandle(con.screen);
    con.screen = INVALID_HANDLE_VALUE;
    SetConsoleMode(con.in, con.in_mode);
    SetConsoleCtrlHandler(on_control, FALSE);
    con.begun = false;
}

void sk::term_forget() {
    term_end();
    if (con.in != INVALID_HANDLE_VALUE) CloseHandle(con.in);
    if (con.out != INVALID_HANDLE_VALUE) CloseHandle(con.out);
    con.in = con.out = INVALID_HANDLE_VALUE;
    con.enabled = false;
}

#endif
