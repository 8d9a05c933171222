// An exhausted heap for one plug-in, played in process: the sanitizer owns
// malloc here, so the plug-in's own import slot for malloc is pointed at
// one that fails, as a Windows test changes the import.
#ifndef FUZZ_HEAP_SWITCH_H
#define FUZZ_HEAP_SWITCH_H

namespace fuzz {

// The import slot for malloc of the library MODULE (dlopen's handle), found
// through the relocations of its file PATH; null when it has none.
void **find_malloc_slot(void *module, const char *path);

// Points the malloc of SLOT at one that fails (ON), or back to what it was.
void exhaust_heap(void **slot, bool on);

}  // namespace fuzz

#endif
