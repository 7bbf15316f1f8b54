// Plug-in files from arbitrary bytes, as the host reads them before loading any code: the ELF
// sections and symbols, then the property list. Every file is read or refused with a HostError.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include "ScratchFolder.h"
#include "app/hosting/ElfFile.h"
#include "app/hosting/HostError.h"
#include "app/hosting/Pipl.h"
#include "PiPL.h"

using namespace hostapp;

namespace {

const std::filesystem::path& InputFile()
{
    static const ScratchFolder folder("PiplFuzz");
    static const std::filesystem::path file = folder.path / "input.aex";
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
