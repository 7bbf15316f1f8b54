/*
 * Answers questions about an ELF file through libelf, without running any of its code. Each
 * exported function opens the file in an OpenElf, locates one section with FindSection and copies
 * out what it needs before the object closes the file. Pointers that libelf hands out belong to
 * the open descriptor, so none of them may leave these functions.
 */
#include "app/hosting/ElfFile.h"
#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <functional>
#include "app/hosting/HostError.h"

namespace hostapp {

namespace {

// A file opened for libelf, closed with the object.
class OpenElf {
public:
    explicit OpenElf(const std::string& path)
    {
        // libelf requires this version handshake before elf_begin, which fails without it.
        if (elf_version(EV_CURRENT) == EV_NONE) throw HostError("libelf cannot be initialised");
        fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) throw HostError(path + ": cannot open: " + std::strerror(errno));
        elf_ = elf_begin(fd_, ELF_C_READ, nullptr);
        if (!elf_ || elf_kind(elf_) != ELF_K_ELF) {
            // A constructor that throws gets no destructor call, so the descriptor and the libelf
            // handle must be released here.
            Close();
            throw HostError(path + ": not a plug-in: not an ELF file");
        }
    }
    ~OpenElf() { Close(); }
    OpenElf(const OpenElf&) = delete;
    OpenElf& operator=(const OpenElf&) = delete;
    Elf* get() const { return elf_; }

private:
    // Copes with a half-built object, since either member may still hold its empty value. The
    // libelf handle ends first because it reads through the descriptor.
    void Close()
    {
        if (elf_) elf_end(elf_);
        if (fd_ >= 0) close(fd_);
        elf_ = nullptr;
        fd_ = -1;
    }
    int fd_ = -1;
    Elf* elf_ = nullptr;
};

// Returns the first section that match accepts, in file order, or null. Unreadable headers are
// passed over, and a name that cannot be read is offered as "" so match never sees null.
Elf_Scn* FindSection(Elf* elf, const std::function<bool(const GElf_Shdr&, const char* name)>& match)
{
    size_t namesIndex = 0;
    if (elf_getshdrstrndx(elf, &namesIndex) != 0) return nullptr;
    for (Elf_Scn* scn = elf_nextscn(elf, nullptr); scn; scn = elf_nextscn(elf, scn)) {
        GElf_Shdr header;
        if (!gelf_getshdr(scn, &header)) continue;
        const char* name = elf_strptr(elf, namesIndex, header.sh_name);
        if (match(header, name ? name : "")) return scn;
    }
    return nullptr;
}

}  // namespace

std::optional<std::vector<unsigned char>> ReadElfSection(const std::string& path, const std::string& sectionName)
{
    OpenElf file(path);
    Elf_Scn* scn = FindSection(file.get(), [&](const GElf_Shdr&, const char* name) { return sectionName == name; });
    if (!scn) return std::nullopt;
    std::vector<unsigned char> bytes;
    for (Elf_Data* data = elf_getdata(scn, nullptr); data; data = elf_getdata(scn, data)) {
        const unsigned char* begin = static_cast<const unsigned char*>(data->d_buf);
        // A section without file contents, such as .bss, has no buffer and adds nothing; the
        // result is then an empty vector, distinct from nullopt for an absent section.
        if (begin) bytes.insert(bytes.end(), begin, begin + data->d_size);
    }
    return bytes;
}

bool ElfExportsSymbol(const std::string& path, const std::string& symbolName)
{
    OpenElf file(path);
    Elf_Scn* scn = FindSection(file.get(), [](const GElf_Shdr& header, const char*) { return header.sh_type == SHT_DYNSYM; });
    GElf_Shdr header;
    // The entry size is the divisor below, so a zero must be turned away first.
    if (!scn || !gelf_getshdr(scn, &header) || header.sh_entsize == 0) return false;
    Elf_Data* data = elf_getdata(scn, nullptr);
    if (!data) return false;
    // A table of 240 bytes with 24-byte entries holds 10 symbols.
    size_t count = header.sh_size / header.sh_entsize;
    for (size_t i = 0; i < count; ++i) {
        GElf_Sym symbol;
        if (!gelf_getsym(data, static_cast<int>(i), &symbol)) continue;
        // Undefined entries are imports from other libraries, and data symbols are not callable;
        // only functions defined in this file count.
        if (symbol.st_shndx == SHN_UNDEF || GELF_ST_TYPE(symbol.st_info) != STT_FUNC) continue;
        // For a symbol table, sh_link is the index of the string table that holds its names.
        const char* name = elf_strptr(file.get(), header.sh_link, symbol.st_name);
        if (name && symbolName == name) return true;
    }
    return false;
}

}  // namespace hostapp
