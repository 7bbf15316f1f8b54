/*
 * Tests loading a plug-in file and the comparison of its property list with what the plug-in says
 * about itself. Changed copies are made in a scratch folder by altering single bytes of the built
 * list or removing it. Identity is compared while loading, but flags only during global set-up, so
 * the two kinds of mismatch appear at different calls.
 */
#include <gtest/gtest.h>
#include "app/hosting/Host.h"
#include "app/hosting/HostError.h"
#include "host/Identity.h"
#include "tests/HostTestSupport.h"

using namespace hostapp;

namespace {

std::string LoadError(const std::string& path)
{
    Host host;
    try {
        LoadPlugin(host, path);
    } catch (const HostError& error) {
        return error.what();
    }
    // Empty means the file loaded, which no expected message in these tests matches.
    return "";
}

// Offset of the first data byte of the property with the given key in the built list.
size_t DataOffset(const std::vector<unsigned char>& bytes, const char (&key)[5])
{
    PiplList list = DecodePipl(bytes);
    // A property starts with four 4-byte fields, vendor, key, id and length, so its data begins 16
    // bytes after its offset.
    for (const PiplProperty& p : list.properties)
        if (p.key == PF_FourCC(key)) return p.offset + 16;
    ADD_FAILURE() << "no property " << key;
    return 0;
}

}  // namespace

TEST(HostLoader, RejectsFilesThatAreNotPlugins)
{
    ScratchFolder folder;
    WriteFile(folder.path / "notes.txt", {'h', 'e', 'l', 'l', 'o', '\n'});
    struct Case {
        std::string path;
        std::string expected;
    } cases[] = {
        {"", "no plug-in file given (expected the path of a plug-in file)"},
        {(folder.path / "missing.aex").string(), "missing.aex: no such file"},
        {(folder.path / "notes.txt").string(), "notes.txt: not a plug-in: not an ELF file"},
        {"/bin/true", "/bin/true: not a plug-in: it exports no EffectMain entry point"},
        {PluginWithPipl(folder, {}), "Changed.aex: not a plug-in: it has no property list (section .pipl)"},
    };
    for (const Case& c : cases) EXPECT_NE(LoadError(c.path).find(c.expected), std::string::npos) << LoadError(c.path);
}

TEST(HostLoader, LoadsThePluginAndRecordsItsEnumeration)
{
    Host host;
    LoadPlugin(host, MORVIX_TEST_PLUGIN);
    EXPECT_EQ(host.enumeration.calls, 1);
    EXPECT_EQ(host.enumeration.matchName, MORVIX_MATCH_NAME);
    EXPECT_EQ(host.enumeration.kind, PF_Kind_Effect);
    EXPECT_EQ(host.piplBytes.size(), 282u);
    EXPECT_EQ(host.piplIdentity.entryPoint, MORVIX_ENTRY_POINT);
}

TEST(HostLoader, PropertyListDisagreeingWithTheEnumerationNamesFieldAndValues)
{
    ScratchFolder folder;
    std::vector<unsigned char> bytes = PluginPiplBytes();
    // The name is a counted string: byte 0 holds the length 6 and bytes 1 to 6 hold M, o, r, v, i,
    // x. Byte 5 is therefore the i, and the name becomes Morvjx with its length unchanged.
    bytes[DataOffset(bytes, "name") + 5] = 'j';
    // Cuts off the scratch folder's path and the slash after it, since the folder's name differs
    // from run to run.
    EXPECT_EQ(LoadError(PluginWithPipl(folder, bytes)).substr(folder.path.string().size() + 1),
              "Changed.aex: the property list and enumeration disagree on the name: property list \"Morvjx\", "
              "enumeration \"Morvix\"");
}

TEST(HostLoader, PropertyListFlagsDisagreeingWithGlobalSetupAreReported)
{
    ScratchFolder folder;
    std::vector<unsigned char> bytes = PluginPiplBytes();
    bytes[DataOffset(bytes, "eGL2")] ^= 0x01;  // bit 0 of out_flags2, which the effect does not set
    Host host;
    // Loading succeeds despite the changed flag, because the flags are not compared until global
    // set-up has reported its own.
    LoadPlugin(host, PluginWithPipl(folder, bytes));
    try {
        GlobalSetup(host);
        FAIL() << "the changed flag went unnoticed";
    } catch (const HostError& error) {
        EXPECT_STREQ(error.what(), "the property list and global set-up disagree on the global out flags 2: "
                                   "property list 0x08080003, global set-up 0x08080002");
    }
    EXPECT_TRUE(host.globallySetUp);  // so the set-down is still sent
}
