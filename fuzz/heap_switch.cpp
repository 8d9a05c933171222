// An exhausted heap for one plug-in: its malloc import slot, found in its
// file's relocations, pointed at a malloc that fails.
#include "heap_switch.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "files.h"

// Makes malloc fail for one loaded library by swapping the pointer its calls go through. The
// lookup walks the relocations of the 32-bit ELF file for one naming malloc, then adds the
// library's load address to its offset, so handle and path must belong to the same library. The
// slot it returns goes to the switch, which must be turned on before it is turned off, because
// turning on saves the pointer to restore.
void **fuzz::find_malloc_slot(void *module, const char *path) {
    struct link_map *map = nullptr;
    if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map) return nullptr;
    std::string file;
    if (devsupport::read_file(path, &file).status != devsupport::read_done) return nullptr;
    const char *bytes = file.data();
    if (file.size() < sizeof(Elf32_Ehdr) || memcmp(bytes, ELFMAG, SELFMAG) != 0 || bytes[EI_CLASS] != ELFCLASS32)
        return nullptr;
    const Elf32_Ehdr *header = reinterpret_cast<const Elf32_Ehdr *>(bytes);
    if (header->e_shoff + static_cast<size_t>(header->e_shnum) * sizeof(Elf32_Shdr) > file.size()) return nullptr;
    const Elf32_Shdr *sections = reinterpret_cast<const Elf32_Shdr *>(bytes + header->e_shoff);
    for (unsigned i = 0; i < header->e_shnum; i++) {
        // A relocation section's sh_link names its symbol table, whose own sh_link names the
        // string table; each index is checked against e_shnum before use.
        if (sections[i].sh_type != SHT_REL || sections[i].sh_link >= header->e_shnum) continue;
        const Elf32_Shdr &symbols = sections[sections[i].sh_link];
        if (symbols.sh_link >= header->e_shnum) continue;
        const Elf32_Shdr &names = sections[symbols.sh_link];
        const Elf32_Rel *rel = reinterpret_cast<const Elf32_Rel *>(bytes + sections[i].sh_offset);
        for (size_t k = 0; k < sections[i].sh_size / sizeof(Elf32_Rel); k++) {
            unsigned type = ELF32_R_TYPE(rel[k].r_info);
            if (type != R_386_JMP_SLOT && type != R_386_GLOB_DAT) continue;
            const Elf32_Sym &s = reinterpret_cast<const Elf32_Sym *>(bytes + symbols.sh_offset)[ELF32_R_SYM(rel[k].r_info)];
            if (strcmp(bytes + names.sh_offset + s.st_name, "malloc") == 0)
                return reinterpret_cast<void **>(map->l_addr + rel[k].r_offset);
        }
    }
    return nullptr;
}

namespace {
extern "C" void *failing_malloc(size_t) { return nullptr; }
}  // namespace

void fuzz::exhaust_heap(void **slot, bool on) {
    // Shared by all slots and calls: a second ON before an off would save failing_malloc itself as
    // the pointer to restore.
    static void *original = nullptr;
    const long page = sysconf(_SC_PAGESIZE);
    // mprotect needs a page-aligned address: with 4096-byte pages, a slot at 0x5a10 gives 0x5000.
    void *start = reinterpret_cast<void *>(reinterpret_cast<uintptr_t>(slot) & ~static_cast<uintptr_t>(page - 1));
    // Left writable afterwards: the page may hold the plug-in's data too.
    if (mprotect(start, static_cast<size_t>(page), PROT_READ | PROT_WRITE) != 0) abort();
    if (on) {
        original = *slot;
        *slot = reinterpret_cast<void *>(failing_malloc);
    } else {
        *slot = original;
    }
}
