/*
 * Tests the property-list decoder on the built plug-in's own bytes and on damaged versions of
 * them. DecodePipl splits the bytes into properties, IdentityFromPipl gathers these into one
 * identity, and two checks compare that identity with the enumeration and with global set-up.
 * Expected offsets follow the list's present layout, so a longer name or category would move them.
 */
#include <gtest/gtest.h>
#include <functional>
#include "app/hosting/HostError.h"
#include "app/hosting/Pipl.h"
#include "host/Identity.h"
#include "tests/HostTestSupport.h"

using namespace hostapp;

namespace {

std::string DecodeError(const std::vector<unsigned char>& bytes)
{
    try {
        // Runs both stages, because some faults show only when the properties are interpreted,
        // such as a missing property or a string count that is too large.
        IdentityFromPipl(DecodePipl(bytes));
    } catch (const HostError& error) {
        return error.what();
    }
    return "";
}

void PutLong(std::vector<unsigned char>& bytes, size_t at, uint32_t value)
{
    // Writes the lowest byte first, as the list stores its numbers: 11 becomes 11, 0, 0, 0.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

TEST(HostPipl, DecodesEveryFieldOfThePluginsList)
{
    PiplList list = DecodePipl(PluginPiplBytes());
    EXPECT_EQ(list.header, 1);
    EXPECT_EQ(list.listVersion, 0);
    ASSERT_EQ(list.properties.size(), 12u);
    EXPECT_EQ(list.properties[7].key, PIPL_KEY_INFO_FLAGS);
    EXPECT_EQ(list.properties[7].length, 2);  // padded to 4 in the bytes, not in the length
    EXPECT_EQ(list.properties[8].offset, 190u);

    PiplIdentity id = IdentityFromPipl(list);
    EXPECT_EQ(id.kind, PF_Kind_Effect);
    EXPECT_EQ(id.name, "Morvix");
    EXPECT_EQ(id.category, MORVIX_CATEGORY);
    EXPECT_EQ(id.entryPoint, MORVIX_ENTRY_POINT);
    EXPECT_EQ(id.matchName, MORVIX_MATCH_NAME);
    EXPECT_EQ(id.piplMajor, 2);
    EXPECT_EQ(id.piplMinor, 0);
    EXPECT_EQ(id.apiMajor, 13);
    EXPECT_EQ(id.apiMinor, 28);
    EXPECT_EQ(id.effectVersion, MORVIX_VERSION);
    EXPECT_EQ(id.infoFlags, 0);
    EXPECT_EQ(id.outFlags, MORVIX_OUT_FLAGS);
    EXPECT_EQ(id.outFlags2, MORVIX_OUT_FLAGS2);
    EXPECT_EQ(id.reservedInfo, 8);
}

TEST(HostPipl, MalformedListsNameWhereAndWhat)
{
    const std::vector<unsigned char> good = PluginPiplBytes();
    // The positions follow from the layout: a 2-byte header word, a 4-byte version and a 4-byte
    // count at byte 6, so the first property starts at byte 10. The name property starts at 30 and
    // its data, 8 bytes with the count first, at 46. The entry point's 12 data bytes start at 98,
    // so cutting at 100 leaves 2. The last property occupies bytes 262 to 281, so a list of 11
    // ends at 262.
    struct Case {
        const char* what;
        std::function<void(std::vector<unsigned char>&)> change;
        const char* expected;
    } cases[] = {
        {"truncated", [](auto& b) { b.resize(100); }, "at byte 98: the property data needs 12 bytes, 2 left"},
        {"trailing bytes", [](auto& b) { b.push_back(0); }, "1 bytes follow the last of 12 properties"},
        {"header word", [](auto& b) { b[0] = 2; }, "resource header word is 2, expected 1"},
        {"padding", [](auto& b) { b[188] = 7; }, "at byte 188: the padding of property 'eINF' is not zero"},
        {"vendor", [](auto& b) { b[10] = 'X'; }, "property 'kind' has vendor '8BIX', expected '8BIM'"},
        {"fewer properties", [](auto& b) { PutLong(b, 6, 11); b.resize(262); },
         "it has no property 'aeFL' (reserved info)"},
        {"counted string too long", [](auto& b) { b[46] = 9; }, "property 'name' counts 9 characters in 7 bytes"},
        {"entry point unterminated", [](auto& b) { b[108] = 'x'; b[109] = 'y'; },
         "property '8664' has no terminating zero"},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy, so the changes do not add up.
        std::vector<unsigned char> bytes = good;
        c.change(bytes);
        EXPECT_NE(DecodeError(bytes).find(c.expected), std::string::npos) << c.what << ": " << DecodeError(bytes);
    }
}

TEST(HostPipl, ChecksIdentityAgainstEnumerationAndGlobalSetup)
{
    PiplIdentity id = IdentityFromPipl(DecodePipl(PluginPiplBytes()));
    EnumerationRecord e{1, MORVIX_NAME, MORVIX_MATCH_NAME, MORVIX_CATEGORY, MORVIX_ENTRY_POINT, PF_Kind_Effect,
                        PF_PLUG_IN_VERSION, PF_PLUG_IN_SUBVERS, MORVIX_RESERVED_INFO};
    EXPECT_NO_THROW(CheckPiplAgainstEnumeration(id, e));
    e.apiMinor = PF_PLUG_IN_SUBVERS - 1;
    EXPECT_THROW(CheckPiplAgainstEnumeration(id, e), HostError);
    // Put right again so that the count of 2 is the one thing wrong; an effect must register
    // exactly once.
    e.apiMinor = PF_PLUG_IN_SUBVERS;
    e.calls = 2;
    EXPECT_THROW(CheckPiplAgainstEnumeration(id, e), HostError);

    PF_OutData out{};
    out.my_version = MORVIX_VERSION;
    out.out_flags = MORVIX_OUT_FLAGS;
    out.out_flags2 = MORVIX_OUT_FLAGS2;
    EXPECT_NO_THROW(CheckPiplAgainstGlobalSetup(id, out));
    // One more than the version in the property list, while both flag fields still agree, so the
    // message must name the version.
    out.my_version = 0x00090002;
    try {
        CheckPiplAgainstGlobalSetup(id, out);
        FAIL();
    } catch (const HostError& error) {
        EXPECT_STREQ(error.what(), "the property list and global set-up disagree on the effect version: "
                                   "property list 0x00090001, global set-up 0x00090002");
    }
}
