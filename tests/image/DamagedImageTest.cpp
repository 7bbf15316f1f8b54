#include <gtest/gtest.h>
#include <fstream>
#include <iterator>
#include "app/project/ProjectError.h"
#include "app/project/SourceImage.h"
#include "tests/ProjectFixture.h"

using namespace hostapp;

namespace {

std::string ReadError(const std::string& path)
{
    try {
        ReadSourceImage(path, PF_PixelFormat_ARGB32);
    } catch (const ProjectError& error) {
        return error.what();
    }
    return "";
}

}  // namespace

// Damaged files are refused with their path, and what the image library loses on the way out of a
// damaged file is its own (tests/lsan.supp names the one place it leaks).
TEST(DamagedImage, IsRefusedNamingTheFile)
{
    ProjectFolder folder;
    std::vector<uint8_t> values(32 * 24 * 4);
    for (size_t i = 0; i < values.size(); ++i) values[i] = (uint8_t)(i * 13);
    const std::string good = folder.WriteImage("good.png", 32, 24, 4, OIIO::TypeDesc::UINT8, values);
    std::ifstream in(good, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 100u);

    std::string spoiled = bytes;
    const size_t data = spoiled.find("IDAT");
    ASSERT_NE(data, std::string::npos);
    for (size_t i = data + 8; i < data + 24; ++i) spoiled[i] = '\xff';
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"truncated.png", bytes.substr(0, bytes.size() / 2)},
        {"spoiled.png", spoiled},
        {"header-only.png", bytes.substr(0, 8)},
        {"empty.png", ""},
    };
    for (const auto& c : cases) {
        const std::string path = folder.Write(c.name, c.bytes);
        EXPECT_NE(ReadError(path).find(path), std::string::npos) << c.name << ": " << ReadError(path);
    }
}
