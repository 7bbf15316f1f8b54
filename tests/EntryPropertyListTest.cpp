/*
 * Compares the property list embedded in the built plug-in with one written out by hand, byte for
 * byte. ExpectedList appends little-endian numbers, reversed four-character codes and whole
 * properties to one buffer; the test fills it in file order, checks its size, then loads the
 * plug-in and compares it with the bytes the host read.
 */
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>
#include "app/hosting/Host.h"

using namespace hostapp;

namespace {

// The list as the host expects it, written field by field: codes are stored with their
// first character in the most significant byte of a little-endian word, so they read reversed.
struct ExpectedList {
    std::vector<unsigned char> bytes;

    void Short(unsigned v) { bytes.insert(bytes.end(), {(unsigned char)v, (unsigned char)(v >> 8)}); }
    void Long(unsigned v)
    {
        Short(v & 0xffff);
        Short(v >> 16);
    }
    // Writes c[3] down to c[0], so "kind" is stored as d, n, i, k. The text must have at least
    // four characters.
    void Code(const char* c)
    {
        for (int i = 3; i >= 0; --i) bytes.push_back((unsigned char)c[i]);
    }
    // The length is passed apart from the data and nothing is padded here, so callers write the
    // padding bytes themselves. For "eINF" the two differ: length 2, but 4 bytes stored.
    void Property(const char* key, unsigned length, std::initializer_list<unsigned char> data)
    {
        Code("8BIM");
        Code(key);
        Long(0);
        Long(length);
        bytes.insert(bytes.end(), data);
    }
};

}  // namespace

TEST(EntryPropertyList, SectionOfThePluginFileHoldsTheListByteForByte)
{
    ExpectedList e;
    e.Short(1);
    e.Long(0);
    e.Long(12);
    e.Property("kind", 4, {'T', 'K', 'F', 'e'});
    // A count byte, the six letters and one zero make 8 bytes, a multiple of four; the entry point
    // under "8664" has no count byte and ends in zeros instead.
    e.Property("name", 8, {6, 'M', 'o', 'r', 'v', 'i', 'x', 0});
    e.Property("catg", 12, {10, 'S', 'i', 'm', 'u', 'l', 'a', 't', 'i', 'o', 'n', 0});
    e.Property("8664", 12, {'E', 'f', 'f', 'e', 'c', 't', 'M', 'a', 'i', 'n', 0, 0});
    e.Property("ePVR", 4, {2, 0, 0, 0});
    e.Property("eSVR", 4, {13, 0, 28, 0});
    e.Property("eVER", 4, {0x01, 0x00, 0x09, 0x00});
    e.Property("eINF", 2, {0, 0, 0, 0});
    e.Property("eGLO", 4, {0x04, 0x80, 0x00, 0x02});
    e.Property("eGL2", 4, {0x02, 0x00, 0x08, 0x08});
    e.Property("eMNA", 16, {12, 'N', 'a', 'r', 'v', 'o', '_', 'M', 'o', 'r', 'v', 'i', 'x', 0, 0, 0});
    e.Property("aeFL", 4, {8, 0, 0, 0});
    // The header takes 2 + 4 + 4 = 10 bytes, twelve properties take 16 bytes each before their
    // data, and the data adds 80: 10 + 192 + 80 = 282. A slip in the hand-written list stops the
    // test here, before the plug-in is blamed.
    ASSERT_EQ(e.bytes.size(), 282u);

    Host host;
    LoadPlugin(host, MORVIX_TEST_PLUGIN);
    EXPECT_EQ(std::vector<unsigned char>(host.piplBytes.begin(), host.piplBytes.end()), e.bytes);
}
