// Plug-in files from arbitrary bytes, as the host reads them before loading any code: the ELF
// sections and symbols, then the property list. Every file is read or refused with a HostError.
#include <unistd.h>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include "app/hosting/ElfFile.h"
#include "app/hosting/HostError.h"
#include "app/hosting/Pipl.h"
#include "PiPL.h"

using namespace hostapp;

namespace {

const std::filesystem::path& InputFile()
{
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("PiplFuzz-" + std::to_string(getpid()) + ".aex");
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        std::ofstream out(InputFile(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        ElfExportsSymbol(InputFile(), "EffectMain");
        if (auto bytes = ReadElfSection(InputFile(), PF_PIPL_SECTION_NAME)) {
            PiplList list = DecodePipl(*bytes);
            DescribePipl(list);
            IdentityFromPipl(list);
        }
    } catch (const HostError&) {
    }
    return 0;
}
