// The property list the host reads from the plug-in file without running its code.
// It lives in the ELF section PF_PIPL_SECTION_NAME of Morvix.aex, 282 bytes, little-endian.
#include <cstddef>
#include <string_view>
#include "PiPL.h"
#include "host/Identity.h"

namespace {

constexpr std::size_t PROPERTY_LIST_SIZE = 282;
constexpr A_long PROPERTY_COUNT = 12;

struct PropertyListBytes {
    unsigned char bytes[PROPERTY_LIST_SIZE];
};

// Appends little-endian fields; each property's data is padded with zeros to a multiple of 4.
struct PropertyWriter {
    PropertyListBytes list{};
    std::size_t at = 0;
    std::size_t dataStart = 0;  // of the property being written

    constexpr void Byte(unsigned value) { list.bytes[at++] = (unsigned char)value; }
    constexpr void Short(A_u_long value)
    {
        Byte(value & 0xff);
        Byte((value >> 8) & 0xff);
    }
    constexpr void Long(A_u_long value)
    {
        Short(value & 0xffff);
        Short(value >> 16);
    }
    constexpr void PadToFour()
    {
        while ((at - dataStart) % 4 != 0) Byte(0);
    }
    constexpr void Header(A_long key, std::size_t dataLength)
    {
        Long(PIPL_VENDOR);
        Long(key);
        Long(0);
        Long(dataLength);
        dataStart = at;
    }
    constexpr void LongProperty(A_long key, A_u_long value)
    {
        Header(key, 4);
        Long(value);
    }
    constexpr void ShortPairProperty(A_long key, A_u_long first, A_u_long second)
    {
        Header(key, 4);
        Short(first);
        Short(second);
    }
    // The length counts the padding after a string, but not after a lone 16-bit value.
    constexpr void CountedStringProperty(A_long key, std::string_view text)
    {
        Header(key, (1 + text.size() + 3) / 4 * 4);
        Byte(text.size());
        for (char c : text) Byte(c);
        PadToFour();
    }
    constexpr void TerminatedStringProperty(A_long key, std::string_view text)
    {
        Header(key, (text.size() + 1 + 3) / 4 * 4);
        for (char c : text) Byte(c);
        Byte(0);
        PadToFour();
    }
    constexpr void ShortProperty(A_long key, A_u_long value)
    {
        Header(key, 2);
        Short(value);
        PadToFour();
    }
};

constexpr PropertyListBytes BuildPropertyList()
{
    PropertyWriter w;
    w.Short(PIPL_RESOURCE_HEADER);
    w.Long(PIPL_LIST_VERSION);
    w.Long(PROPERTY_COUNT);
    w.LongProperty(PIPL_KEY_KIND, PF_Kind_Effect);
    w.CountedStringProperty(PIPL_KEY_NAME, MORVIX_NAME);
    w.CountedStringProperty(PIPL_KEY_CATEGORY, MORVIX_CATEGORY);
    w.TerminatedStringProperty(PIPL_KEY_CODE_WIN64, MORVIX_ENTRY_POINT);
    w.ShortPairProperty(PIPL_KEY_PIPL_VERSION, PIPL_FORMAT_MAJOR, PIPL_FORMAT_MINOR);
    w.ShortPairProperty(PIPL_KEY_API_VERSION, PF_PLUG_IN_VERSION, PF_PLUG_IN_SUBVERS);
    w.LongProperty(PIPL_KEY_EFFECT_VERSION, MORVIX_VERSION);
    w.ShortProperty(PIPL_KEY_INFO_FLAGS, 0);
    w.LongProperty(PIPL_KEY_OUT_FLAGS, MORVIX_OUT_FLAGS);
    w.LongProperty(PIPL_KEY_OUT_FLAGS2, MORVIX_OUT_FLAGS2);
    w.CountedStringProperty(PIPL_KEY_MATCH_NAME, MORVIX_MATCH_NAME);
    w.LongProperty(PIPL_KEY_RESERVED_INFO, MORVIX_RESERVED_INFO);
    // Writing past the end fails constant evaluation; stopping short is caught here.
    if (w.at != PROPERTY_LIST_SIZE) throw "property list size";
    return w.list;
}

}  // namespace

// AddressSanitizer pads instrumented globals with guard bytes, which would grow the section.
#if defined(__clang__)
#define MORVIX_UNPADDED __attribute__((no_sanitize("address")))
#else
#define MORVIX_UNPADDED
#endif
MORVIX_UNPADDED __attribute__((section(PF_PIPL_SECTION_NAME), used)) constexpr PropertyListBytes PROPERTY_LIST = BuildPropertyList();
static_assert(sizeof(PROPERTY_LIST) == PROPERTY_LIST_SIZE);
