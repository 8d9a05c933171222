// The Windows console front end: presents a dialog's grid in the console's
// screen buffer and turns its input records into PC key codes. It uses the
// console API only; Linux has terminal.cpp.
#if defined(_WIN32)
#include <string.h>
#include <windows.h>

#include "internal.h"

namespace {

enum { INTERRUPT = -2 };

// The console the dialog is drawn in, and what it was like before, so that
// every way out of a run leaves it as it was.
struct console_state {
    bool enabled;
    HANDLE in, out;                     // CONIN$ and CONOUT$, while enabled
    bool begun;                         // within a run: modes changed, window saved
    DWORD in_mode;
    CONSOLE_SCREEN_BUFFER_INFO before;  // attributes, cursor place, window
    CONSOLE_CURSOR_INFO cursor;
    std::vector<CHAR_INFO> saved;       // the window's cells
    int top, left;                      // the grid's first cell, in buffer coordinates
    SMALL_RECT shown;                   // the window as last drawn in
    bool too_small;
    int repeats, repeated;              // a held key's further presses still to give
} con = {false, INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE, false, 0, {}, {}, {}, 0, 0, {}, false, 0, 0};

volatile LONG interrupted = 0;

// Ctrl-Break or closing the console: a cancel, as Ctrl-C is.
BOOL WINAPI on_control(DWORD) {
    InterlockedExchange(&interrupted, 1);
    return TRUE;
}

SMALL_RECT window() {
    CONSOLE_SCREEN_BUFFER_INFO now;
    if (!GetConsoleScreenBufferInfo(con.out, &now)) return con.before.srWindow;
    return now.srWindow;
}

void write_cells(const std::vector<CHAR_INFO> &cells, int top, int left, int rows, int columns) {
    COORD size = {static_cast<SHORT>(columns), static_cast<SHORT>(rows)}, from = {0, 0};
    SMALL_RECT to = {static_cast<SHORT>(left), static_cast<SHORT>(top), static_cast<SHORT>(left + columns - 1),
                     static_cast<SHORT>(top + rows - 1)};
    WriteConsoleOutputW(con.out, cells.data(), size, from, &to);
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
    if (!GetConsoleMode(con.in, &con.in_mode) || !GetConsoleScreenBufferInfo(con.out, &con.before)) {
        reason = "screenkit: the console cannot be used (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    GetConsoleCursorInfo(con.out, &con.cursor);
    const SMALL_RECT &w = con.before.srWindow;
    int rows = w.Bottom - w.Top + 1, columns = w.Right - w.Left + 1;
    con.saved.assign(static_cast<size_t>(rows) * static_cast<size_t>(columns), CHAR_INFO());
    COORD size = {static_cast<SHORT>(columns), static_cast<SHORT>(rows)}, from = {0, 0};
    SMALL_RECT area = w;
    if (!ReadConsoleOutputW(con.out, con.saved.data(), size, from, &area)) con.saved.clear();
    InterlockedExchange(&interrupted, 0);
    SetConsoleCtrlHandler(on_control, TRUE);
    SetConsoleMode(con.in, mode);
    CONSOLE_CURSOR_INFO hidden = con.cursor;
    hidden.bVisible = FALSE;
    SetConsoleCursorInfo(con.out, &hidden);
    con.repeats = 0;
    con.begun = true;
    return true;
}

void sk::term_show(const sk_dialog *d) {
    if (!con.begun) return;
    SMALL_RECT w = window();
    con.shown = w;
    int rows = w.Bottom - w.Top + 1, columns = w.Right - w.Left + 1;
    CHAR_INFO blank;
    blank.Char.UnicodeChar = L' ';
    blank.Attributes = con.before.wAttributes;
    std::vector<CHAR_INFO> screen(static_cast<size_t>(rows) * static_cast<size_t>(columns), blank);
    con.too_small = rows < d->def.rows || columns < d->def.columns;
    if (con.too_small) {  // what it needs instead, until it is enlarged
        std::vector<std::string> lines = sk::too_small(d, rows, columns);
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
                at.Char.UnicodeChar = static_cast<WCHAR>(sk::glyph(cell.ch));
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

void sk::term_end() {
    if (!con.begun) return;
    const SMALL_RECT &w = con.before.srWindow;
    if (!con.saved.empty()) write_cells(con.saved, w.Top, w.Left, w.Bottom - w.Top + 1, w.Right - w.Left + 1);
    SetConsoleTextAttribute(con.out, con.before.wAttributes);
    SetConsoleCursorPosition(con.out, con.before.dwCursorPosition);
    SetConsoleCursorInfo(con.out, &con.cursor);
    SetConsoleMode(con.in, con.in_mode);
    SetConsoleCtrlHandler(on_control, FALSE);
    con.saved.clear();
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
