/*
 * Inspects ELF files on disk without loading them: whether a file starts with the ELF magic, what
 * bytes a named section holds, and whether a function is defined in the dynamic symbol table. The
 * two libelf readers pass a lambda to WithElf, which owns the descriptor and the handle, and use
 * FindSection to pick a section by predicate. A file that cannot be opened or is not ELF throws
 * HostError, while a missing section or symbol is an ordinary answer.
 */
#include "app/host/ElfFile.h"
#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <unistd.h>
#include <cstring>
#include <fstream>
#include <functional>
#include "app/host/HostError.h"

namespace {

// Opens the file for libelf and runs body on it; closes both whatever body does.
template <class Result>
Result WithElf(const std::string& path, const std::function<Result(Elf*)>& body)
{
    // libelf requires this call before elf_begin.
    if (elf_version(EV_CURRENT) == EV_NONE) throw HostError("libelf cannot be initialised");
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw HostError(path + ": cannot open: " + std::strerror(errno));
    Elf* elf = elf_begin(fd, ELF_C_READ, nullptr);
    // elf_begin also accepts archives and unknown data, so the kind has to be checked as well.
    if (!elf || elf_kind(elf) != ELF_K_ELF) {
        if (elf) elf_end(elf);
        close(fd);
        throw HostError(path + ": not a plug-in: not an ELF file");
    }
    try {
        // The result must own its data, because elf_end releases the buffers and strings that
        // libelf handed to body.
        Result result = body(elf);
        elf_end(elf);
        close(fd);
        return result;
    } catch (...) {
        elf_end(elf);
        close(fd);
        throw;
    }
}

Elf_Scn* FindSection(Elf* elf, const std::function<bool(Elf_Scn*, const GElf_Shdr&, const char* name)>& match)
{
    // Section headers hold only offsets into a string table; this finds which section that table
    // is.
    size_t namesIndex = 0;
    if (elf_getshdrstrndx(elf, &namesIndex) != 0) return nullptr;
    for (Elf_Scn* scn = elf_nextscn(elf, nullptr); scn; scn = elf_nextscn(elf, scn)) {
        GElf_Shdr header;
        if (!gelf_getshdr(scn, &header)) continue;
        const char* name = elf_strptr(elf, namesIndex, header.sh_name);
        if (match(scn, header, name ? name : "")) return scn;
    }
    return nullptr;
}

}  // namespace

void RequireElfFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) throw HostError(path + ": cannot open: " + std::strerror(errno));
    // A file shorter than the magic fails on gcount. Nothing past these bytes is examined, so a
    // truncated ELF file still passes here.
    char magic[SELFMAG] = {};
    file.read(magic, SELFMAG);
    if (file.gcount() != SELFMAG || std::memcmp(magic, ELFMAG, SELFMAG) != 0)
        throw HostError(path + ": not a plug-in: not an ELF file");
}

std::optional<std::vector<unsigned char>> ReadElfSection(const std::string& path, const std::string& sectionName)
{
    return WithElf<std::optional<std::vector<unsigned char>>>(path, [&](Elf* elf) {
        Elf_Scn* scn = FindSection(elf, [&](Elf_Scn*, const GElf_Shdr&, const char* name) {
            return sectionName == name;
        });
        // A missing section gives an empty optional, whereas a section that exists without content
        // gives an empty vector.
        if (!scn) return std::optional<std::vector<unsigned char>>();
        std::vector<unsigned char> bytes;
        // libelf may hand out a section in several pieces, joined here in order. A section that
        // takes no space in the file, such as .bss, has a null buffer and adds nothing.
        for (Elf_Data* data = elf_getdata(scn, nullptr); data; data = elf_getdata(scn, data)) {
            const unsigned char* begin = static_cast<const unsigned char*>(data->d_buf);
            if (begin) bytes.insert(bytes.end(), begin, begin + data->d_size);
        }
        return std::optional<std::vector<unsigned char>>(std::move(bytes));
    });
}

bool ElfExportsSymbol(const std::string& path, const std::string& symbolName)
{
    return WithElf<bool>(path, [&](Elf* elf) {
        // Stripping removes the ordinary symbol table but keeps the dynamic one, which the loader
        // needs.
        Elf_Scn* scn = FindSection(elf, [](Elf_Scn*, const GElf_Shdr& header, const char*) {
            return header.sh_type == SHT_DYNSYM;
        });
        if (!scn) return false;
        GElf_Shdr header;
        gelf_getshdr(scn, &header);
        Elf_Data* data = elf_getdata(scn, nullptr);
        if (!data || header.sh_entsize == 0) return false;
        // A 240-byte table of 24-byte entries holds 10 symbols; the check above keeps a zero entry
        // size out of this division.
        size_t count = header.sh_size / header.sh_entsize;
        for (size_t i = 0; i < count; ++i) {
            GElf_Sym symbol;
            if (!gelf_getsym(data, static_cast<int>(i), &symbol)) continue;
            // Undefined entries are imports from other libraries, and a data object of the same
            // name is no match either.
            if (symbol.st_shndx == SHN_UNDEF || GELF_ST_TYPE(symbol.st_info) != STT_FUNC) continue;
            // For a dynamic symbol table, sh_link is the index of the string table with its names.
            const char* name = elf_strptr(elf, header.sh_link, symbol.st_name);
            if (name && symbolName == name) return true;
        }
        return false;
    });
}
