/*
 * Makes the files the host tests need: a scratch folder, raw bytes on disk and plug-in copies
 * whose property list is replaced or removed with the objcopy tool.
 */
#include "tests/HostTestSupport.h"
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include "app/hosting/ElfFile.h"
#include "PiPL.h"

using namespace hostapp;

ScratchFolder::ScratchFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "morvix-host-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and pattern
    // holds the real folder name afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
    path = pattern;
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ec;
    // The overload with an error code does not throw on a failed removal, which would end the
    // program inside a destructor.
    std::filesystem::remove_all(path, ec);
}

void WriteFile(const std::filesystem::path& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<unsigned char> PluginPiplBytes() { return ReadElfSection(MORVIX_TEST_PLUGIN, PF_PIPL_SECTION_NAME).value(); }

std::string PluginWithPipl(const ScratchFolder& folder, const std::vector<unsigned char>& bytes)
{
    std::filesystem::path copy = folder.path / "Changed.aex";
    std::filesystem::path section = folder.path / "pipl.bin";
    WriteFile(section, bytes);
    std::string edit = bytes.empty() ? "--remove-section=" PF_PIPL_SECTION_NAME
                                     : "--update-section " PF_PIPL_SECTION_NAME "=" + section.string();
    std::string command = "objcopy " + edit + " '" + std::string(MORVIX_TEST_PLUGIN) + "' '" + copy.string() + "'";
    // Records a failure without stopping, so the caller still receives the path. A second call
    // with the same folder overwrites the first copy.
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << "objcopy failed: " << command;
    return copy.string();
}
