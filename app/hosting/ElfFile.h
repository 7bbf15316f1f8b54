// Reading an ELF file's sections and dynamic symbols without loading it.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace hostapp {

// Each throws HostError when the file cannot be read or is not ELF.
// The bytes of the named section, or nothing when the file has no such section.
std::optional<std::vector<unsigned char>> ReadElfSection(const std::string& path, const std::string& sectionName);
// Whether the file's dynamic symbol table defines the named symbol.
bool ElfExportsSymbol(const std::string& path, const std::string& symbolName);

}  // namespace hostapp
