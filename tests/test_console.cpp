// The Windows console front end, run without a person: the test writes
// input records into the console's input buffer, a plug-in's dialog runs
// from them, and after every key the cells of the console's active screen
// buffer (the run's own) are read back and compared with the toolkit's
// grid. Needs a console: ctest runs it under Wine inside a pseudo-terminal.
#include <gtest/gtest.h>

#include <string.h>
#include <windows.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "harness.h"
#include "plugin_symbols.h"
#include "wide.h"

namespace {

HANDLE console(const char *name) {
    return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
}
// The user's screen buffer, as the program found it.
const HANDLE in = console("CONIN$"), out = console("CONOUT$");

// What a run shows: the console's active screen buffer, read through a
// handle of its own.
struct active_buffer {
    HANDLE handle = console("CONOUT$");
    ~active_buffer() { CloseHandle(handle); }
};

INPUT_RECORD key(WORD virtual_key, wchar_t character = 0, DWORD state = 0, WORD repeats = 1, bool down = true) {
    INPUT_RECORD r = {};
    r.EventType = KEY_EVENT;
    r.Event.KeyEvent.bKeyDown = down;
    r.Event.KeyEvent.wRepeatCount = repeats;
    r.Event.KeyEvent.wVirtualKeyCode = virtual_key;
    r.Event.KeyEvent.uChar.UnicodeChar = character;
    r.Event.KeyEvent.dwControlKeyState = state;
    return r;
}

SMALL_RECT window(HANDLE buffer = out) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    GetConsoleScreenBufferInfo(buffer, &info);
    return info.srWindow;
}

// The active buffer's window, as text, rows joined by spaces, trailing
// blanks left out.
std::string shown_text() {
    active_buffer active;
    SMALL_RECT w = window(active.handle);
    int rows = w.Bottom - w.Top + 1, columns = w.Right - w.Left + 1;
    std::vector<CHAR_INFO> cells(static_cast<size_t>(rows * columns));
    COORD size = {static_cast<SHORT>(columns), static_cast<SHORT>(rows)}, from = {0, 0};
    if (!ReadConsoleOutputW(active.handle, cells.data(), size, from, &w)) return "(unreadable)";
    std::string text;
    for (int r = 0; r < rows; r++) {
        std::string row;
        for (int c = 0; c < columns; c++) row += static_cast<char>(cells[static_cast<size_t>(r * columns + c)].Char.UnicodeChar & 0x7F);
        row.erase(row.find_last_not_of(' ') + 1);
        if (!row.empty()) text += (text.empty() ? "" : " ") + row;
    }
    return text;
}

// A dialog's grid, row by row, in Unicode; trailing blanks left out.
std::vector<std::wstring> rows_of(sk_dialog *d) {
    std::vector<std::wstring> rows;
    char grid[8192];
    int n = screenkit_capture(d, grid, sizeof grid);
    std::wstring row;
    for (int i = 0; i < n; i++) {
        unsigned char c = static_cast<unsigned char>(grid[i]);
        unsigned code = c;
        if (c >= 0xE0) code = (c & 0x0Fu) << 12 | (grid[i + 1] & 0x3Fu) << 6 | (grid[i + 2] & 0x3Fu), i += 2;
        else if (c >= 0xC0) code = (c & 0x1Fu) << 6 | (grid[i + 1] & 0x3Fu), i += 1;
        if (code == '\n') {
            rows.push_back(row);
            row.clear();
        } else {
            row += static_cast<wchar_t>(code);
        }
    }
    rows.push_back(row);
    return rows;
}

// A sample dialog's grid, whose size places it in the window as the front
// end does.
std::vector<std::wstring> rows_of(const char *file) {
    sk_file *f = open_screen_file((harness::samples_dir() + "DLLS\\XFER\\" + file).c_str(),
                                   devsupport::plugin_symbols(harness::load("Framing_").setup_parms));
    sk_dialog *d = f ? load_dialog(f, "popup", 1) : nullptr;
    close_screen_file(f);
    if (!d) return {};
    paint(d);
    std::vector<std::wstring> rows = rows_of(d);
    close_dialog(d);
    return rows;
}

struct placement {
    int top, left, rows, columns;
};
placement where(const char *file) {
    std::vector<std::wstring> rows = rows_of(file);
    SMALL_RECT w = window();
    int r = static_cast<int>(rows.size()), c = rows.empty() ? 0 : static_cast<int>(rows[0].size());
    return {w.Top + (w.Bottom - w.Top + 1 - r) / 2, w.Left + (w.Right - w.Left + 1 - c) / 2, r, c};
}

INPUT_RECORD click(const placement &p, int row, int column) {
    INPUT_RECORD r = {};
    r.EventType = MOUSE_EVENT;
    r.Event.MouseEvent.dwMousePosition = {static_cast<SHORT>(p.left + column), static_cast<SHORT>(p.top + row)};
    r.Event.MouseEvent.dwButtonState = FROM_LEFT_1ST_BUTTON_PRESSED;
    return r;
}

INPUT_RECORD resized() {
    INPUT_RECORD r = {};
    r.EventType = WINDOW_BUFFER_SIZE_EVENT;
    SMALL_RECT w = window();
    r.Event.WindowBufferSizeEvent.dwSize = {static_cast<SHORT>(w.Right + 1), static_cast<SHORT>(w.Bottom + 1)};
    return r;
}

// After each key: every cell of the dialog in the console holds the grid's
// character (code page 437 as Unicode) and its attribute as the colour.
placement shown_at;
int cells_compared, cells_wrong;
void compare_cells(sk_dialog *d) {
    const placement &p = shown_at;
    std::vector<CHAR_INFO> cells(static_cast<size_t>(p.rows * p.columns));
    COORD size = {static_cast<SHORT>(p.columns), static_cast<SHORT>(p.rows)}, from = {0, 0};
    SMALL_RECT area = {static_cast<SHORT>(p.left), static_cast<SHORT>(p.top), static_cast<SHORT>(p.left + p.columns - 1),
                       static_cast<SHORT>(p.top + p.rows - 1)};
    active_buffer active;
    ASSERT_TRUE(ReadConsoleOutputW(active.handle, cells.data(), size, from, &area));
    std::vector<std::wstring> grid = rows_of(d);
    ASSERT_EQ(static_cast<int>(grid.size()), p.rows);
    for (int r = 0; r < p.rows; r++) {
        for (int c = 0; c < p.columns; c++) {
            const CHAR_INFO &cell = cells[static_cast<size_t>(r * p.columns + c)];
            wchar_t drawn = c < static_cast<int>(grid[r].size()) ? grid[r][c] : L' ';
            cells_compared++;
            if ((cell.Char.UnicodeChar != drawn || cell.Attributes != screenkit_attribute(d, r, c)) &&
                cells_wrong++ < 5)
                ADD_FAILURE() << "cell " << r << "," << c << " shows U+" << std::hex << cell.Char.UnicodeChar
                              << " in colour " << cell.Attributes << ", the grid holds U+" << drawn << " in "
                              << screenkit_attribute(d, r, c);
        }
    }
}

void write_records(const std::vector<INPUT_RECORD> &records) {
    DWORD written = 0;
    EXPECT_TRUE(WriteConsoleInputW(in, records.data(), static_cast<DWORD>(records.size()), &written));
}

// Records to write once the first key has been read: Ctrl-C written before
// the run, while the console still processes it, would be the console's
// signal, not a key.
std::vector<INPUT_RECORD> during;
void (*also_during)() = nullptr;  // what else happens to the console once the first key is read
void (*at_last_key)() = nullptr;  // what happens once the run has read the keys written later
int later_keys_left = 0;
std::string seen;                 // the active buffer's text at the last key
bool compare = true;
void (*look)(sk_dialog *) = nullptr;  // what else the test reads of the console at each key
void compare_and_feed(sk_dialog *d) {
    if (compare) compare_cells(d);
    seen = shown_text();
    if (look) look(d);
    if (later_keys_left > 0 && --later_keys_left == 0 && at_last_key) at_last_key();
    if (also_during) {
        // All but the Escape that run_with() ends them with.
        later_keys_left = static_cast<int>(during.size()) - 1;
        also_during();
    }
    also_during = nullptr;
    if (!during.empty()) write_records(during);
    during.clear();
}

// What the plug-in's dialog gave for a run of input records, which always
// end in Escape so that nothing waits.
fixture::run run_with(const char *base, const char *params, std::vector<INPUT_RECORD> records,
                      std::vector<INPUT_RECORD> later = {}, const std::string &home = "") {
    (later.empty() ? records : later).push_back(key(VK_ESCAPE, 0x1B));
    during = later;
    FlushConsoleInputBuffer(in);
    write_records(records);
    fixture::call c;
    c.base = base;
    c.params = params;
    c.home = home;
    c.front_end = true;
    c.after_key = compare_and_feed;
    return fixture::perform(c);
}

TEST(Console, HasAConsole) {
    ASSERT_NE(in, INVALID_HANDLE_VALUE) << "run this program in a console (ctest runs it in a pseudo-terminal)";
    DWORD mode;
    ASSERT_TRUE(GetConsoleMode(in, &mode));
}

TEST(Console, KeyRecordsBecomePcKeyCodes) {
    const struct {
        WORD virtual_key;
        wchar_t character;
        DWORD state;
        int code;
    } cases[] = {
        {VK_RETURN, L'\r', 0, SK_KEY_ENTER},
        {VK_ESCAPE, 0x1B, 0, SK_KEY_ESCAPE},
        {VK_TAB, L'\t', 0, SK_KEY_TAB},
        {VK_TAB, L'\t', SHIFT_PRESSED, SK_KEY_SHIFT_TAB},
        {VK_UP, 0, 0, SK_KEY_UP},
        {VK_DOWN, 0, 0, SK_KEY_DOWN},
        {VK_LEFT, 0, 0, SK_KEY_LEFT},
        {VK_RIGHT, 0, 0, SK_KEY_RIGHT},
        {VK_HOME, 0, 0, SK_KEY_HOME},
        {VK_END, 0, ENHANCED_KEY, SK_KEY_END},
        {VK_BACK, 8, 0, SK_KEY_BACKSPACE},
        {VK_DELETE, 0, 0, SK_KEY_DELETE},
        {VK_SPACE, L' ', 0, 0x3920},
        {'X', L'x', 0, 0x2D78},
        {'X', L'X', SHIFT_PRESSED, 0x2D58},
        {'1', L'!', SHIFT_PRESSED, 0x0221},
        {'C', 3, LEFT_CTRL_PRESSED, -2},  // Ctrl-C: a cancel
        {VK_SPACE, L' ', LEFT_ALT_PRESSED, SK_KEY_ESCAPE},  // Escape then Space, as Wine's console reads them
        {'X', L'x', RIGHT_ALT_PRESSED, SK_KEY_ESCAPE},
        {'2', L'@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED, 0x0340},  // AltGr: the character
        {VK_MENU, 0, LEFT_ALT_PRESSED, -1},  // Alt alone
        {VK_SHIFT, 0, SHIFT_PRESSED, -1},  // a modifier alone
        {VK_F1, 0, 0, -1},
        {0xDE, 0xE9, 0, -1},               // é: no PC key code for it
        {0, 0, 0, -1},                     // what Home and End are under Wine in a Unix terminal
        {0, 0xE9, 0, -1},                  // é as Wine's console in a Unix terminal reads it: not typed
    };
    for (const auto &c : cases)
        EXPECT_EQ(screenkit_console_key(c.virtual_key, c.character, c.state), c.code)
            << "virtual key " << c.virtual_key << ", character " << static_cast<unsigned>(c.character);
}

TEST(Console, DialogsRunFromInputRecords) {
    const placement framing = where("Framing_.L01"), rawline = where("Rawline_.L01");
    const struct {
        const char *note;
        const char *base;
        const char *params;
        std::vector<INPUT_RECORD> records, later;  // later: written once the first is read
        int result;
        const char *answer;
    } cases[] = {
        {"Down, Space, End, Enter", "Framing_", "", {key(VK_DOWN), key(VK_SPACE, L' '), key(VK_END), key(VK_RETURN, L'\r')}, {}, 0, "blk"},
        {"Space, then Escape", "Framing_", "blk", {key(VK_SPACE, L' ')}, {}, 1, "blk"},
        {"Tab to Cancel, Enter", "Framing_", "", {key(VK_TAB, L'\t'), key(VK_TAB, L'\t'), key(VK_TAB, L'\t'), key(VK_RETURN, L'\r')}, {}, 1, ""},
        {"a letter does nothing", "Framing_", "", {key('X', L'x'), key(VK_RETURN, L'\r'), key(VK_RETURN, L'\r'), key(VK_RETURN, L'\r')}, {}, 0, ""},
        {"a key held for three presses", "Framing_", "", {key(VK_SPACE, L' ', 0, 3), key(VK_END), key(VK_RETURN, L'\r')}, {}, 0, "blk"},
        {"key-up records are not presses", "Framing_", "", {key(VK_SPACE, L' ', 0, 1, false), key(VK_END), key(VK_RETURN, L'\r')}, {}, 0, ""},
        {"click blk, click OK", "Framing_", "", {click(framing, 5, 6), click(framing, 12, 6)}, {}, 0, "blk"},
        {"Ctrl-C cancels, the keys after it not taken", "Framing_", "blk", {key(VK_SPACE, L' ')}, {key('C', 3, LEFT_CTRL_PRESSED), key(VK_END), key(VK_RETURN, L'\r')}, 1, "blk"},
        {"Escape then Space cancels", "Framing_", "blk", {key(VK_SPACE, L' ')}, {key(VK_SPACE, L' ', LEFT_ALT_PRESSED), key(VK_END), key(VK_RETURN, L'\r')}, 1, "blk"},
        {"a resize only redraws", "Framing_", "", {key(VK_DOWN), resized(), key(VK_SPACE, L' '), resized(), key(VK_END), key(VK_RETURN, L'\r')}, {}, 0, "blk"},
        {"Home, Down x3, Space, End, Enter", "Rawline_", "", {key(VK_HOME), key(VK_DOWN), key(VK_DOWN), key(VK_DOWN), key(VK_SPACE, L' '), key(VK_END), key(VK_RETURN, L'\r')}, {}, 0, "cd"},
        {"Shift-Tab, Space, End, Enter", "Rawline_", "CB", {key(VK_TAB, L'\t', SHIFT_PRESSED), key(VK_SPACE, L' '), key(VK_END), key(VK_RETURN, L'\r')}, {}, 0, "cd"},
        {"click cs, click OK", "Rawline_", "cb", {click(rawline, 4, 6), click(rawline, 13, 6)}, {}, 0, "cs"},
    };
    for (const auto &c : cases) {
        shown_at = strcmp(c.base, "Framing_") == 0 ? framing : rawline;
        cells_compared = cells_wrong = 0;
        fixture::run r = run_with(c.base, c.params, c.records, c.later);
        EXPECT_EQ(r.result, c.result) << c.note;
        EXPECT_EQ(r.params, c.answer) << c.note;
        EXPECT_GT(cells_compared, 0) << c.note << ": no key reached the dialog";
        EXPECT_EQ(cells_wrong, 0) << c.note;
    }
}

// The user's buffer: every cell of its first 60 rows, character and colour.
std::vector<CHAR_INFO> user_cells() {
    std::vector<CHAR_INFO> cells(100 * 60);
    COORD size = {100, 60}, from = {0, 0};
    SMALL_RECT area = {0, 0, 99, 59};
    if (!ReadConsoleOutputW(out, cells.data(), size, from, &area)) cells.clear();
    return cells;
}

// While the dialog runs, the user's buffer grows and its window scrolls
// down it. (Wine's console keeps the window the terminal's size.)
void scroll_user_window() {
    COORD wider = {120, 300};
    EXPECT_TRUE(SetConsoleScreenBufferSize(out, wider)) << "the buffer did not grow";
    SMALL_RECT w = window();
    SMALL_RECT moved = {w.Left, static_cast<SHORT>(w.Top + 7), w.Right, static_cast<SHORT>(w.Bottom + 7)};
    EXPECT_TRUE(SetConsoleWindowInfo(out, TRUE, &moved)) << "the window did not scroll";
}

// A control event, as the console sends Ctrl-C or Ctrl-Break to a process
// (Wine generates Ctrl-C only), whose delivery to the run is held back until
// the run has read the keys typed after it: the console runs the handlers on
// a thread of their own, the last one set first, so that the test's own,
// set after the run's, holds the thread until then and passes the event on.
// The run must still end as a cancel: keys read after the operator's cancel
// never accept.
HANDLE held_started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
HANDLE held_release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
HANDLE held_thread = nullptr;
BOOL WINAPI held_handler(DWORD) {
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &held_thread, SYNCHRONIZE, FALSE, 0);
    SetEvent(held_started);
    WaitForSingleObject(held_release, 10000);
    return FALSE;  // on to the run's handler
}
void deliver_held_event() {
    EXPECT_EQ(WaitForSingleObject(held_started, 10000), WAIT_OBJECT_0) << "the control event never came";
    SetEvent(held_release);
    // Every handler has run once the thread has ended.
    if (held_thread) EXPECT_EQ(WaitForSingleObject(held_thread, 10000), WAIT_OBJECT_0);
    if (held_thread) CloseHandle(held_thread);
    held_thread = nullptr;
    SetConsoleCtrlHandler(held_handler, FALSE);
}
void console_event() {
    ResetEvent(held_started);
    ResetEvent(held_release);
    ASSERT_TRUE(SetConsoleCtrlHandler(held_handler, TRUE));
    EXPECT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << GetLastError();
    at_last_key = deliver_held_event;
}

// The console is left as it was, however the run ends: its mode, the
// user's buffer active again with every cell, colour and the cursor as they
// were, though the run hid the cursor, drew in colours and the user's window
// scrolled meanwhile.
TEST(Console, IsRestoredAfterTheRun) {
    const struct {
        const char *ending;
        std::vector<INPUT_RECORD> later;
        void (*meanwhile)();
        int result;
    } cases[] = {
        {"Escape", {}, scroll_user_window, 1},
        {"Ctrl-C", {key('C', 3, LEFT_CTRL_PRESSED), key(VK_END), key(VK_RETURN, L'\r')}, scroll_user_window, 1},
        {"a console control event", {key(VK_END), key(VK_RETURN, L'\r')}, console_event, 1},
        {"accepted", {key(VK_END), key(VK_RETURN, L'\r')}, scroll_user_window, 0},
    };
    for (const auto &c : cases) {
        // A buffer taller than its window, the user's text in it.
        COORD tall = {100, 300};
        ASSERT_TRUE(SetConsoleScreenBufferSize(out, tall));
        SMALL_RECT top = {0, 0, 99, 29};
        ASSERT_TRUE(SetConsoleWindowInfo(out, TRUE, &top));
        for (SHORT row = 0; row < 60; row++) {
            char line[64];
            int n = snprintf(line, sizeof line, "line %d of the user's text, left before the dialog", row);
            DWORD written = 0;
            WriteConsoleOutputCharacterA(out, line, static_cast<DWORD>(n), COORD{0, row}, &written);
        }
        // A console as a shell leaves it, whatever an earlier run left.
        const DWORD mode_before = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;
        ASSERT_TRUE(SetConsoleMode(in, mode_before));
        CONSOLE_CURSOR_INFO cursor_before = {25, TRUE};
        ASSERT_TRUE(SetConsoleCursorInfo(out, &cursor_before));
        ASSERT_TRUE(SetConsoleTextAttribute(out, 0x07));
        ASSERT_TRUE(SetConsoleCursorPosition(out, COORD{3, 4}));
        CONSOLE_SCREEN_BUFFER_INFO before;
        GetConsoleScreenBufferInfo(out, &before);
        const std::vector<CHAR_INFO> cells_before = user_cells();

        shown_at = where("Framing_.L01");
        also_during = c.meanwhile;
        fixture::run r = run_with("Framing_", "", {key(VK_SPACE, L' ')}, c.later);
        at_last_key = nullptr;
        later_keys_left = 0;
        EXPECT_EQ(r.result, c.result) << c.ending;

        active_buffer active;  // the user's again
        CONSOLE_SCREEN_BUFFER_INFO after;
        ASSERT_TRUE(GetConsoleScreenBufferInfo(active.handle, &after)) << c.ending;
        std::vector<CHAR_INFO> cells(100 * 60);
        COORD size = {100, 60}, from = {0, 0};
        SMALL_RECT area = {0, 0, 99, 59};
        ASSERT_TRUE(ReadConsoleOutputW(active.handle, cells.data(), size, from, &area)) << c.ending;
        int changed = 0;
        for (size_t i = 0; i < cells.size() && i < cells_before.size(); i++) {
            if (cells[i].Char.UnicodeChar == cells_before[i].Char.UnicodeChar &&
                cells[i].Attributes == cells_before[i].Attributes)
                continue;
            if (changed++ < 3)
                ADD_FAILURE() << c.ending << ": cell " << i / 100 << "," << i % 100 << " changed to U+" << std::hex
                              << cells[i].Char.UnicodeChar << " in colour " << cells[i].Attributes;
        }
        DWORD mode_after = 0;
        GetConsoleMode(in, &mode_after);
        EXPECT_EQ(mode_after, mode_before) << c.ending;
        CONSOLE_CURSOR_INFO cursor_after;
        GetConsoleCursorInfo(active.handle, &cursor_after);
        EXPECT_EQ(cursor_after.bVisible, cursor_before.bVisible) << c.ending;
        EXPECT_EQ(cursor_after.dwSize, cursor_before.dwSize) << c.ending;
        EXPECT_EQ(after.wAttributes, before.wAttributes) << c.ending << ": the colours";
        EXPECT_EQ(after.dwCursorPosition.X, before.dwCursorPosition.X) << c.ending;
        EXPECT_EQ(after.dwCursorPosition.Y, before.dwCursorPosition.Y) << c.ending;
    }
    COORD window_sized = {100, 30};
    SMALL_RECT top = {0, 0, 99, 29};
    SetConsoleWindowInfo(out, TRUE, &top);
    SetConsoleScreenBufferSize(out, window_sized);
}

// After the run the caller's own control handler has Ctrl-C again: the
// run's is gone with the run, whichever way it ended.
volatile LONG callers_events = 0;
BOOL WINAPI callers_handler(DWORD) {
    InterlockedIncrement(&callers_events);
    return TRUE;
}

TEST(Console, GivesTheCallersControlHandlerBack) {
    ASSERT_TRUE(SetConsoleCtrlHandler(callers_handler, TRUE));
    const struct {
        const char *ending;
        std::vector<INPUT_RECORD> records;
    } cases[] = {
        {"Escape", {key(VK_ESCAPE, 0x1B)}},
        {"accepted", {key(VK_END), key(VK_RETURN, L'\r')}},
    };
    for (const auto &c : cases) {
        fixture::run r = run_with("Framing_", "", c.records);
        EXPECT_GE(r.result, 0) << c.ending;
        InterlockedExchange(&callers_events, 0);
        ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << GetLastError();
        for (int i = 0; i < 100 && callers_events == 0; i++) Sleep(50);
        EXPECT_EQ(callers_events, 1) << c.ending << ": the caller's Ctrl-C handler was not called after the run";
    }
    SetConsoleCtrlHandler(callers_handler, FALSE);
}

// The mark as the console can show it: under Wine, whose console writes in
// the Unix terminal's locale, the locale the environment names (LC_ALL
// before LC_CTYPE before LANG, the codeset in any letter case) decides
// between the mark and its ASCII stand-in; a Windows console shows it.
std::wstring shown_wide;
void read_shown_wide(sk_dialog *) {
    active_buffer active;
    SMALL_RECT w = window(active.handle);
    int rows = w.Bottom - w.Top + 1, columns = w.Right - w.Left + 1;
    std::vector<CHAR_INFO> cells(static_cast<size_t>(rows * columns));
    COORD size = {static_cast<SHORT>(columns), static_cast<SHORT>(rows)}, from = {0, 0};
    shown_wide.clear();
    if (!ReadConsoleOutputW(active.handle, cells.data(), size, from, &w)) return;
    for (const CHAR_INFO &cell : cells) shown_wide += cell.Char.UnicodeChar;
}

TEST(Console, DrawsTheMarkAsTheLocaleAllows) {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    const bool wine = ntdll && GetProcAddress(ntdll, "wine_get_version");
    const struct {
        const char *lc_all, *lc_ctype, *lang;
        bool mark;  // under Wine
    } cases[] = {
        {"C.UTF-8", nullptr, nullptr, true},
        {"c.utf-8", nullptr, nullptr, true},
        {nullptr, "en_US.utf8", "C", true},
        {"C", "C.UTF-8", "C.UTF-8", false},
        {nullptr, "C", "C.UTF-8", false},
        {nullptr, nullptr, "C", false},
    };
    const char *names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    std::string saved[3];
    bool had[3];
    for (int i = 0; i < 3; i++) {
        char value[256];
        DWORD n = GetEnvironmentVariableA(names[i], value, sizeof value);
        had[i] = n > 0 && n < sizeof value;
        saved[i] = had[i] ? value : "";
    }
    compare = false;
    look = read_shown_wide;
    for (const auto &c : cases) {
        const char *values[] = {c.lc_all, c.lc_ctype, c.lang};
        for (int i = 0; i < 3; i++) SetEnvironmentVariableA(names[i], values[i]);
        fixture::run r = run_with("Framing_", "blk", {key(VK_SPACE, L' ')});
        bool mark = !wine || c.mark;
        std::string note = std::string("LC_ALL=") + (c.lc_all ? c.lc_all : "(unset)") + " LC_CTYPE=" +
                           (c.lc_ctype ? c.lc_ctype : "(unset)") + " LANG=" + (c.lang ? c.lang : "(unset)");
        EXPECT_EQ(r.result, 1) << note;
        size_t at = shown_wide.find(L"] plain");
        std::wstring row = at == std::wstring::npos ? shown_wide : shown_wide.substr(at < 2 ? 0 : at - 2, 20);
        EXPECT_NE(shown_wide.find(mark ? L"[\x221A] plain" : L"[*] plain"), std::wstring::npos)
            << note << ": " << devsupport::utf8(row.data(), row.size());
    }
    look = nullptr;
    compare = true;
    for (int i = 0; i < 3; i++) SetEnvironmentVariableA(names[i], had[i] ? saved[i].c_str() : nullptr);
}

// A window smaller than the dialog, in rows, in columns or both: what it
// needs, and the way out that works here (Wine's console cannot grow), and
// no key but Escape does anything.
TEST(Console, SaysWhatHelpsInAWindowTooSmall) {
    const struct {
        int rows, columns;
    } cases[] = {{40, 60}, {20, 120}, {45, 150}};
    COORD largest = GetLargestConsoleWindowSize(out);
    for (const auto &c : cases) {
        fixture::home home("console-too-small");
        char text[600];
        snprintf(text, sizeof text,
                 "screenkit 1\ndialog popup\n  title \"ASTM 1381\"\n  size %d %d\n  class sedwin_Class\n"
                 "  border bd_prompt\n  field 3 my_gmenu_funcs at 2 4 width 1 prompt \"plain\"\n"
                 "  field 4 my_gmenu_funcs at 3 4 width 1 prompt \"blk\"\n"
                 "  field 0 my_gmenu_funcs at 5 4 width 2 text \"OK\"\nend\n",
                 c.rows, c.columns);
        home.put("Framing_.L01", text);
        compare = false;
        seen.clear();
        fixture::run r = run_with("Framing_", "blk", {key(VK_SPACE, L' '), key(VK_END), key(VK_RETURN, L'\r')}, {},
                                  home.path);
        compare = true;
        char need[120];
        snprintf(need, sizeof need, "It needs %d rows and %d columns; it has 30 rows and 100 columns.", c.rows,
                 c.columns);
        std::string note = std::to_string(c.rows) + "x" + std::to_string(c.columns) + ": ";
        EXPECT_EQ(r.result, 1) << note << "only Escape, which cancels";
        EXPECT_EQ(r.params, "blk") << note;
        EXPECT_NE(seen.find(need), std::string::npos) << note << "shown: " << seen;
        bool can_grow = largest.Y >= c.rows && largest.X >= c.columns;
        const char *way_out = can_grow ? "Enlarge it to go on, or press Escape to cancel."
                                       : "It cannot be enlarged here: press Escape to cancel, then start again in a larger window.";
        EXPECT_NE(seen.find(way_out), std::string::npos) << note << "shown: " << seen;
    }
}

// The host program writes to a console in characters, whatever the
// console's code page: --screen's check mark arrives as U+221A, where the
// UTF-8 bytes of it would show as three other characters.
TEST(Console, HostProgramWritesItsScreenAsCharacters) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    ASSERT_TRUE(GetConsoleScreenBufferInfo(out, &info));
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    DWORD n = 0;
    FillConsoleOutputCharacterW(out, L' ', cells, {0, 0}, &n);
    SetConsoleCursorPosition(out, {0, 0});

    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE screen = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                &inherit, OPEN_EXISTING, 0, nullptr);
    HANDLE nothing = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                 OPEN_EXISTING, 0, nullptr);
    std::wstring command = L"\"" + devsupport::widened(harness::stage_dir()) +
                           L"xferhost.exe\" framing --params blk --keys x --screen";
    STARTUPINFOW start = {};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = nothing;
    start.hStdOutput = screen;
    start.hStdError = nothing;
    PROCESS_INFORMATION process;
    ASSERT_TRUE(CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &process));
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 99;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(screen);
    CloseHandle(nothing);
    EXPECT_EQ(status, 0u);

    std::wstring shown(cells, L' ');
    ReadConsoleOutputCharacterW(out, &shown[0], cells, {0, 0}, &n);
    shown.resize(n);
    FillConsoleOutputCharacterW(out, L' ', cells, {0, 0}, &n);
    EXPECT_NE(shown.find(L"result: 1"), std::wstring::npos) << devsupport::utf8(shown.data(), shown.size());
    EXPECT_NE(shown.find(L"[\x221A] blk"), std::wstring::npos) << devsupport::utf8(shown.data(), shown.size());
}

}  // namespace
