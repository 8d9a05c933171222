// The address of a toolkit routine as a plug-in gets it when it declares the
// routine without dllimport: on Windows, the import library's thunk. Kept
// apart from screenkit.h, which declares the routine properly.
typedef void (*sk_routine)(void);

extern "C" void gmenu_key_routine(void);

sk_routine thunk_of_gmenu_key_routine();

sk_routine thunk_of_gmenu_key_routine() { return &gmenu_key_routine; }
