// Project files from arbitrary text: each is loaded and bound to a started effect, or refused with
// an error naming the file, never a crash, a leak or a record left held.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include "ScratchFolder.h"
#include "app/hosting/Host.h"
#include "app/hosting/HostError.h"
#include "app/hosting/Ledger.h"
#include "app/project/Project.h"
#include "app/project/ProjectError.h"
#include "app/project/ProjectSession.h"

using namespace hostapp;

namespace fs = std::filesystem;

namespace {

// A folder holding every example's images, so that the layers of the seeds find their files.
const fs::path& Folder()
{
    static const ScratchFolder folder("ProjectLoaderFuzz");
    return folder.path;
}

Host& StartedHost()
{
    static Host* host = [] {
        auto* started = new Host;
        StartPlugin(*started, MORVIX_TEST_PLUGIN);
        return started;
    }();
    return *host;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    for (const auto& example : fs::directory_iterator(fs::path(MORVIX_SOURCE_DIR) / "examples"))
        for (const auto& file : fs::directory_iterator(example.path()))
            if (file.path().extension() == ".png")
                fs::copy_file(file.path(), Folder() / file.path().filename(), fs::copy_options::skip_existing);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fs::path file = Folder() / "project.json";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Host& host = StartedHost();
    try {
        ProjectSession session(host, LoadProject(file), {});
    } catch (const ProjectError&) {
    } catch (const HostError&) {
    }
    RequireNothingOutstanding(host, "a project");
    return 0;
}
