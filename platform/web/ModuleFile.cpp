/*
 * Checks an engine module's ELF file by plain reads, before the dynamic linker maps it, then loads
 * that same open file. The constructor stores the verdict of Examine() in problem_, where an empty
 * string means usable. Examine() goes from header to segments, sections and dynamic symbols, with
 * each table bounded by the file's size before it is read. Load() acts only on an empty verdict
 * and uses up the descriptor, so it is called once per object.
 */
#include "platform/web/ModuleFile.h"

#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The program's own ELF header, placed by the linker: the module must match its machine.
extern "C" const ElfW(Ehdr) __ehdr_start;

namespace {

using Ehdr = ElfW(Ehdr);
using Phdr = ElfW(Phdr);
using Shdr = ElfW(Shdr);
using Sym = ElfW(Sym);
static_assert(sizeof(void*) == 8, "the symbol macros below are those of 64-bit ELF");

bool ReadAt(int fd, void* out, std::size_t size, std::uint64_t offset)
{
    auto* bytes = static_cast<char*>(out);
    while (size > 0) {
        // pread may give fewer bytes than asked, so the loop goes on from where it stopped; 0
        // means the file ended too early and counts as failure.
        const ssize_t n = pread(fd, bytes, size, static_cast<off_t>(offset));
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

// Whether [offset, offset + size) lies inside a file of `fileSize` bytes.
bool Inside(std::uint64_t offset, std::uint64_t size, std::uint64_t fileSize)
{
    // Subtracting keeps huge offsets from wrapping round: with a file of 100 bytes, offset 90 and
    // size 20 fail because 20 > 10, while an empty range at 100 passes.
    return offset <= fileSize && size <= fileSize - offset;
}

template <class T>
bool ReadTable(int fd, std::vector<T>& out, std::uint64_t offset, std::uint64_t count,
               std::uint64_t entrySize, std::uint64_t fileSize)
{
    // Rows are read straight into T, so the entry sizes must agree. The division comes first so
    // that the product cannot overflow and the resize stays within the file's size: 6400 bytes
    // hold at most 100 rows of 64.
    if (entrySize != sizeof(T) || count > fileSize / sizeof(T) ||
        !Inside(offset, count * sizeof(T), fileSize))
        return false;
    out.resize(count);
    return count == 0 || ReadAt(fd, out.data(), count * sizeof(T), offset);
}

} // namespace

ModuleFile::ModuleFile(const std::string& path)
{
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    problem_ = fd_ < 0 ? "cannot be opened: " + std::string(std::strerror(errno)) : Examine();
}

ModuleFile::~ModuleFile()
{
    // Load() leaves -1 behind once it has closed the descriptor, so it is not closed twice.
    if (fd_ >= 0)
        close(fd_);
}

std::string ModuleFile::Examine()
{
    struct stat info = {};
    if (fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode))
        return "is not a regular file";
    const auto size = static_cast<std::uint64_t>(info.st_size);
    Ehdr header{};
    if (size < sizeof header || !ReadAt(fd_, &header, sizeof header, 0))
        return "is too short for a shared object";
    // Comparing with the running program's header keeps the check right on whichever machine this
    // is built for.
    const Ehdr& own = __ehdr_start;
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_type != ET_DYN)
        return "is not a shared object";
    if (header.e_ident[EI_CLASS] != own.e_ident[EI_CLASS] ||
        header.e_ident[EI_DATA] != own.e_ident[EI_DATA] || header.e_machine != own.e_machine)
        return "is built for another machine";

    // Every segment the loader maps must lie inside the file: a part past its end would be
    // mapped all the same, and reading it ends the process.
    std::vector<Phdr> segments;
    if (!ReadTable(fd_, segments, header.e_phoff, header.e_phnum, header.e_phentsize, size))
        return "is cut short (program headers)";
    // The size in the file counts, not the size in memory: zero-filled data at a segment's end
    // takes no bytes in the file.
    for (const Phdr& p : segments)
        if (!Inside(p.p_offset, p.p_filesz, size))
            return "is cut short (a segment)";

    std::vector<Shdr> sections;
    if (!ReadTable(fd_, sections, header.e_shoff, header.e_shnum, header.e_shentsize, size))
        return "is cut short (section headers)";
    // The first dynamic symbol table with a valid link decides the outcome; the loop does not go
    // on to another.
    for (const Shdr& dynsym : sections) {
        if (dynsym.sh_type != SHT_DYNSYM || dynsym.sh_link >= sections.size())
            continue;
        const Shdr& strtab = sections[dynsym.sh_link];
        std::vector<Sym> symbols;
        std::vector<char> names;
        // The names must end in a zero byte, so that a name starting anywhere inside the table
        // also ends inside it.
        if (!ReadTable(fd_, symbols, dynsym.sh_offset, dynsym.sh_size / sizeof(Sym),
                       dynsym.sh_entsize, size) ||
            !ReadTable(fd_, names, strtab.sh_offset, strtab.sh_size, 1, size) || names.empty() ||
            names.back() != '\0')
            return "is cut short (symbols)";
        bool factory = false;
        std::string key;
        // Undefined symbols are skipped: a module that merely refers to the factory does not
        // provide it.
        for (const Sym& s : symbols) {
            if (s.st_name >= names.size() || s.st_shndx == SHN_UNDEF ||
                ELF64_ST_BIND(s.st_info) != STB_GLOBAL)
                continue;
            const std::string_view name = &names[s.st_name];
            if (name == webmodule::kFactorySymbol && ELF64_ST_TYPE(s.st_info) == STT_FUNC)
                factory = true;
            if (name != webmodule::kBuildKeySymbol || ELF64_ST_TYPE(s.st_info) != STT_OBJECT)
                continue;
            // The key's bytes, found through the segment that maps its address.
            for (const Phdr& p : segments)
                if (p.p_type == PT_LOAD && s.st_value >= p.p_vaddr &&
                    Inside(s.st_value - p.p_vaddr, s.st_size, p.p_filesz)) {
                    // An address becomes a file offset through its segment: with p_vaddr 0x2000
                    // and p_offset 0x1000, a key at 0x2040 is read from 0x1040.
                    std::vector<char> bytes(s.st_size);
                    if (ReadAt(fd_, bytes.data(), bytes.size(),
                               p.p_offset + s.st_value - p.p_vaddr))
                        key.assign(bytes.data(), strnlen(bytes.data(), bytes.size()));
                }
        }
        if (!factory)
            return "has no engine factory";
        if (key != webmodule::kBuildKey)
            return "comes from another build of the program";
        return {};
    }
    return "has no dynamic symbols";
}

webmodule::Factory ModuleFile::Load()
{
    if (!Usable())
        return nullptr;
    // This name leads to the open file even if another has since taken its path.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    // RTLD_NOW makes an unresolved function fail here rather than at its first call; RTLD_LOCAL
    // keeps the module's symbols out of later libraries' lookups.
    void* handle = dlopen(self.c_str(), RTLD_NOW | RTLD_LOCAL);
    // The mapping outlives the descriptor, so it can be closed whether or not the load succeeded.
    close(fd_);
    fd_ = -1;
    if (!handle) {
        const char* why = dlerror();
        problem_ = why ? why : "cannot be loaded";
        return nullptr;
    }
    // The one cast of the seam: the symbol the check found, as the header declares it.
    auto factory = reinterpret_cast<webmodule::Factory>(
        dlsym(handle, std::string(webmodule::kFactorySymbol).c_str()));
    if (!factory)
        problem_ = "has no engine factory";
    return factory;
}
