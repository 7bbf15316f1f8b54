// Small project folders written at test time: JSON, images, and a started host.
#pragma once
#include <filesystem>
#include <string>
#include <vector>
#include <OpenImageIO/imageio.h>
#include "app/hosting/Host.h"

// A fresh folder under the system's temporary folder, removed at the end of the test.
struct ProjectFolder {
    std::filesystem::path dir;

    ProjectFolder()
    {
        static int counter = 0;
        dir = std::filesystem::temp_directory_path() /
              ("morvix_project_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(dir);
    }
    ~ProjectFolder() { std::filesystem::remove_all(dir); }

    std::string Write(const std::string& name, const std::string& text) const
    {
        const std::string path = (dir / name).string();
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        return path;
    }

    // values interleaved per pixel as the file stores them (RGBA order for 4 channels).
    template <typename T>
    std::string WriteImage(const std::string& name, int width, int height, int channels, OIIO::TypeDesc type,
                           const std::vector<T>& values, bool straight = true) const
    {
        const std::string path = (dir / name).string();
        auto out = OIIO::ImageOutput::create(path);
        OIIO::ImageSpec spec(width, height, channels, type);
        if (straight) spec.attribute("oiio:UnassociatedAlpha", 1);
        out->open(path, spec);
        out->write_image(type, values.data());
        out->close();
        return path;
    }
};

// A host with the built plug-in loaded, set up and its parameters defined.
inline void StartTestPlugin(hostapp::Host& host) { hostapp::StartPlugin(host, MORVIX_TEST_PLUGIN); }
