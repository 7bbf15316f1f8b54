/*
 * Decodes a plugin's property list from bytes, reads the plugin's identity from it and compares
 * that with what the plugin reports when it runs. DecodePipl checks the layout and keeps each
 * property's raw data; IdentityFromPipl then interprets the properties by key and insists that the
 * required ones occur exactly once. The two check functions compare the identity with the
 * enumeration record and the global set-up output. DescribePipl works from the decoded list alone
 * and puts a decoding problem into its text, where the other steps throw a HostError.
 */
#include "app/hosting/Pipl.h"
#include <cstdio>
#include <functional>
#include <map>
#include "app/hosting/HostError.h"

namespace hostapp {

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The first byte is the lowest: 0x34 0x12 reads as 0x1234. Bytes past the end of data count as
// zero, so callers check the length first, through Need or RequireLength.
A_u_long LittleEndian(std::span<const A_u_char> data, size_t at, size_t count)
{
    A_u_long value = 0;
    for (size_t i = 0; i < count && at + i < data.size(); ++i) value |= A_u_long(data[at + i]) << (8 * i);
    return value;
}

// Little-endian reads with the offset checked against the list's end.
struct PiplReader {
    std::span<const A_u_char> bytes;
    // Stays at or below bytes.size(), because it moves on only after Need has passed; the
    // subtraction in Need's message relies on that.
    size_t offset = 0;

    void Need(size_t count, const char* field) const
    {
        // Reaching the end exactly is allowed: with 10 bytes and offset 8, a need of 2 passes and
        // a need of 4 throws with 2 left.
        if (offset + count > bytes.size())
            throw HostError("property list: at byte " + std::to_string(offset) + ": the " + field + " needs " +
                            std::to_string(count) + " bytes, " + std::to_string(bytes.size() - offset) + " left");
    }
    A_u_long Read(size_t count, const char* field)
    {
        Need(count, field);
        const A_u_long value = LittleEndian(bytes, offset, count);
        offset += count;
        return value;
    }
    A_long Long(const char* field) { return static_cast<A_long>(Read(4, field)); }
    A_short Short(const char* field) { return static_cast<A_short>(Read(2, field)); }
};

std::string PropertyName(const PiplProperty& property) { return "property '" + FourCCText(property.key) + "'"; }

// Fixed-size properties must match exactly, as LittleEndian would fill up a short one with zeros
// and ignore extra bytes.
void RequireLength(const PiplProperty& property, A_long length)
{
    if (property.length != length)
        throw HostError("property list: " + PropertyName(property) + " has length " +
                        std::to_string(property.length) + ", expected " + std::to_string(length));
}

// The first byte gives the number of characters. Data 3 'F' 'o' 'o' yields Foo; a first byte of 4
// there throws, since 3 bytes follow. Bytes after the counted ones are ignored.
std::string CountedString(const PiplProperty& property)
{
    if (property.data.empty())
        throw HostError("property list: " + PropertyName(property) + " is empty, expected a counted string");
    size_t count = property.data[0];
    if (count + 1 > property.data.size())
        throw HostError("property list: " + PropertyName(property) + " counts " + std::to_string(count) +
                        " characters in " + std::to_string(property.data.size() - 1) + " bytes");
    return std::string(property.data.begin() + 1, property.data.begin() + 1 + count);
}

// Takes the text up to the first zero and ignores what follows it; data without a zero, empty data
// included, throws.
std::string TerminatedString(const PiplProperty& property)
{
    for (size_t i = 0; i < property.data.size(); ++i)
        if (property.data[i] == 0) return std::string(property.data.begin(), property.data.begin() + i);
    throw HostError("property list: " + PropertyName(property) + " has no terminating zero");
}

A_long LongValue(const PiplProperty& property)
{
    RequireLength(property, 4);
    return static_cast<A_long>(LittleEndian(property.data, 0, 4));
}

// The first value is in the lower two bytes: 0D 00 02 00 gives 13 and 2.
void ShortPair(const PiplProperty& property, A_short& first, A_short& second)
{
    RequireLength(property, 4);
    first = static_cast<A_short>(LittleEndian(property.data, 0, 2));
    second = static_cast<A_short>(LittleEndian(property.data, 2, 2));
}

// How each known property's data reads, for the description.
std::string PropertyValueText(const PiplProperty& p)
{
    // The readers below throw on malformed data; catching that here lets DescribePipl go on to the
    // remaining properties.
    try {
        A_short a = 0, b = 0;
        if (p.key == PIPL_KEY_KIND) return "'" + FourCCText(LongValue(p)) + "'";
        if (p.key == PIPL_KEY_NAME || p.key == PIPL_KEY_CATEGORY || p.key == PIPL_KEY_MATCH_NAME)
            return "counted string " + Quoted(CountedString(p));
        if (p.key == PIPL_KEY_CODE_WIN64) return "entry point " + Quoted(TerminatedString(p));
        if (p.key == PIPL_KEY_PIPL_VERSION || p.key == PIPL_KEY_API_VERSION) {
            ShortPair(p, a, b);
            return std::to_string(a) + "." + std::to_string(b);
        }
        if (p.key == PIPL_KEY_INFO_FLAGS) {
            RequireLength(p, 2);
            return HexWord(LittleEndian(p.data, 0, 2));
        }
        if (p.key == PIPL_KEY_RESERVED_INFO) return std::to_string(LongValue(p));
        if (p.key == PIPL_KEY_EFFECT_VERSION || p.key == PIPL_KEY_OUT_FLAGS || p.key == PIPL_KEY_OUT_FLAGS2)
            return HexWord(static_cast<A_u_long>(LongValue(p)));
    } catch (const HostError& error) {
        return std::string("undecodable: ") + error.what();
    }
    return std::to_string(p.data.size()) + " bytes of unknown meaning";
}

const char* PropertyMeaning(A_long key)
{
    // IdentityFromPipl takes the name of a missing property from here, so a key it requires needs
    // an entry or the message says unknown.
    static const std::map<A_long, const char*> meanings = {
        {PIPL_KEY_KIND, "kind"},
        {PIPL_KEY_NAME, "name"},
        {PIPL_KEY_CATEGORY, "category"},
        {PIPL_KEY_CODE_WIN64, "code entry"},
        {PIPL_KEY_PIPL_VERSION, "property list version"},
        {PIPL_KEY_API_VERSION, "effect API version"},
        {PIPL_KEY_EFFECT_VERSION, "effect version"},
        {PIPL_KEY_INFO_FLAGS, "info flags"},
        {PIPL_KEY_OUT_FLAGS, "global out flags"},
        {PIPL_KEY_OUT_FLAGS2, "global out flags 2"},
        {PIPL_KEY_MATCH_NAME, "match name"},
        {PIPL_KEY_RESERVED_INFO, "reserved info"},
    };
    auto found = meanings.find(key);
    return found == meanings.end() ? "unknown" : found->second;
}

// Throws without comparing; callers find the difference first and pass both values as text.
void Disagreement(const char* source, const std::string& field, const std::string& piplValue,
                  const std::string& otherValue)
{
    throw HostError(std::string("the property list and ") + source + " disagree on the " + field +
                    ": property list " + piplValue + ", " + source + " " + otherValue);
}

void CompareText(const char* source, const char* field, const std::string& pipl, const std::string& other)
{
    if (pipl != other) Disagreement(source, field, Quoted(pipl), Quoted(other));
}

void CompareNumber(const char* source, const char* field, A_long pipl, A_long other)
{
    if (pipl != other) Disagreement(source, field, std::to_string(pipl), std::to_string(other));
}

void CompareFlags(const char* source, const char* field, A_u_long pipl, A_u_long other)
{
    if (pipl != other) Disagreement(source, field, HexWord(pipl), HexWord(other));
}

}  // namespace

std::string HexWord(A_u_long value)
{
    char text[16];
    // Ten characters and the terminating zero fit in 16 bytes. 255 gives 0x000000FF.
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

// Goes from the highest byte to the lowest and escapes bytes outside 0x20 to 0x7E: 0x41420001
// gives AB\x00\x01.
std::string FourCCText(A_long code)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        unsigned char c = static_cast<unsigned char>(static_cast<A_u_long>(code) >> shift);
        if (c >= 0x20 && c < 0x7f) {
            text += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            text += escaped;
        }
    }
    return text;
}

// A 10-byte head (2 for the header word, 4 for the version, 4 for the count) comes first, then per
// property 16 bytes of fields and the padded data. Properties are kept in order, including
// repeated ones and those with unknown keys; judging these is left to IdentityFromPipl.
PiplList DecodePipl(std::span<const A_u_char> bytes)
{
    PiplReader reader{bytes};
    PiplList list;
    list.header = reader.Short("resource header word");
    if (list.header != PIPL_RESOURCE_HEADER)
        throw HostError("property list: resource header word is " + std::to_string(list.header) + ", expected " +
                        std::to_string(PIPL_RESOURCE_HEADER));
    list.listVersion = reader.Long("list version");
    if (list.listVersion != PIPL_LIST_VERSION)
        throw HostError("property list: list version is " + std::to_string(list.listVersion) + ", expected " +
                        std::to_string(PIPL_LIST_VERSION));
    A_long count = reader.Long("property count");
    if (count < 0) throw HostError("property list: property count is " + std::to_string(count) + ", expected 0 or more");
    // No memory is reserved from count, so a count too large for the bytes ends in a HostError
    // from Need.
    for (A_long i = 0; i < count; ++i) {
        PiplProperty property;
        // Where the property's fields begin, not its data; DescribePipl prints it.
        property.offset = reader.offset;
        property.vendor = reader.Long("vendor code");
        property.key = reader.Long("property key");
        property.id = reader.Long("property id");
        property.length = reader.Long("data length");
        // Must come before the conversion to size_t, which would turn a negative length into a
        // huge one.
        if (property.length < 0)
            throw HostError("property list: " + PropertyName(property) + " has length " +
                            std::to_string(property.length) + ", expected 0 or more");
        // Rounds up to a multiple of 4: 5 becomes 8, while 8 and 0 stay as they are. The first
        // property starts at byte 10, so with 5 data bytes the next starts at 10 + 16 + 8 = 34.
        size_t padded = (static_cast<size_t>(property.length) + 3) & ~size_t(3);
        // Covers data and padding at once, so the assign and the loop below stay within bytes.
        reader.Need(padded, "property data");
        property.data.assign(bytes.begin() + reader.offset, bytes.begin() + reader.offset + property.length);
        for (size_t pad = property.length; pad < padded; ++pad)
            if (bytes[reader.offset + pad] != 0)
                throw HostError("property list: at byte " + std::to_string(reader.offset + pad) + ": the padding of " +
                                PropertyName(property) + " is not zero");
        // Moved on only now, since the lines above address data and padding relative to the
        // offset.
        reader.offset += padded;
        list.properties.push_back(std::move(property));
    }
    // Catches a count smaller than the number of properties present.
    if (reader.offset != bytes.size())
        throw HostError("property list: " + std::to_string(bytes.size() - reader.offset) +
                        " bytes follow the last of " + std::to_string(count) + " properties");
    return list;
}

PiplIdentity IdentityFromPipl(const PiplList& list)
{
    PiplIdentity id;
    // The lambdas write into id by reference. The map's keys are also the list of required
    // properties, so adding an entry makes that property compulsory.
    const std::map<A_long, std::function<void(const PiplProperty&)>> readers = {
        {PIPL_KEY_KIND, [&](const PiplProperty& p) { id.kind = LongValue(p); }},
        {PIPL_KEY_NAME, [&](const PiplProperty& p) { id.name = CountedString(p); }},
        {PIPL_KEY_CATEGORY, [&](const PiplProperty& p) { id.category = CountedString(p); }},
        {PIPL_KEY_CODE_WIN64, [&](const PiplProperty& p) { id.entryPoint = TerminatedString(p); }},
        {PIPL_KEY_PIPL_VERSION, [&](const PiplProperty& p) { ShortPair(p, id.piplMajor, id.piplMinor); }},
        {PIPL_KEY_API_VERSION, [&](const PiplProperty& p) { ShortPair(p, id.apiMajor, id.apiMinor); }},
        {PIPL_KEY_EFFECT_VERSION, [&](const PiplProperty& p) { id.effectVersion = static_cast<A_u_long>(LongValue(p)); }},
        {PIPL_KEY_INFO_FLAGS,
         [&](const PiplProperty& p) {
             RequireLength(p, 2);
             id.infoFlags = static_cast<A_short>(LittleEndian(p.data, 0, 2));
         }},
        {PIPL_KEY_OUT_FLAGS, [&](const PiplProperty& p) { id.outFlags = LongValue(p); }},
        {PIPL_KEY_OUT_FLAGS2, [&](const PiplProperty& p) { id.outFlags2 = LongValue(p); }},
        {PIPL_KEY_MATCH_NAME, [&](const PiplProperty& p) { id.matchName = CountedString(p); }},
        {PIPL_KEY_RESERVED_INFO, [&](const PiplProperty& p) { id.reservedInfo = LongValue(p); }},
    };
    std::map<A_long, int> seen;
    for (const PiplProperty& property : list.properties) {
        // Vendor and id are checked before the key is looked up, so a property with an unknown key
        // must meet these rules too.
        if (property.vendor != PIPL_VENDOR)
            throw HostError("property list: " + PropertyName(property) + " has vendor '" +
                            FourCCText(property.vendor) + "', expected '" + FourCCText(PIPL_VENDOR) + "'");
        if (property.id != 0)
            throw HostError("property list: " + PropertyName(property) + " has id " + std::to_string(property.id) +
                            ", expected 0");
        auto reader = readers.find(property.key);
        // Unknown keys are passed over and not counted, so they may repeat.
        if (reader == readers.end()) continue;
        // Counted before reading, so a repeat throws before it can overwrite the first value.
        if (++seen[property.key] > 1) throw HostError("property list: " + PropertyName(property) + " appears twice");
        reader->second(property);
    }
    // Goes in key order, so the lowest missing key is the one named.
    for (const auto& [key, reader] : readers)
        if (!seen.count(key))
            throw HostError("property list: it has no property '" + FourCCText(key) + "' (" + PropertyMeaning(key) + ")");
    return id;
}

void CheckPiplAgainstEnumeration(const PiplIdentity& pipl, const EnumerationRecord& e)
{
    const char* source = "enumeration";
    // Checked first: with no call the record holds its initial values, and after several it holds
    // those of the last.
    if (e.calls != 1)
        throw HostError("PluginDataEntryFunction called the host's callback " + std::to_string(e.calls) +
                        " times, expected once");
    CompareText(source, "name", pipl.name, e.name);
    CompareText(source, "match name", pipl.matchName, e.matchName);
    CompareText(source, "category", pipl.category, e.category);
    CompareText(source, "entry point", pipl.entryPoint, e.entryPoint);
    if (pipl.kind != e.kind) Disagreement(source, "kind", "'" + FourCCText(pipl.kind) + "'", "'" + FourCCText(e.kind) + "'");
    CompareNumber(source, "API major version", pipl.apiMajor, e.apiMajor);
    CompareNumber(source, "API minor version", pipl.apiMinor, e.apiMinor);
    CompareNumber(source, "reserved info", pipl.reservedInfo, e.reservedInfo);
}

void CheckPiplAgainstGlobalSetup(const PiplIdentity& pipl, const PF_OutData& outData)
{
    const char* source = "global set-up";
    CompareFlags(source, "effect version", pipl.effectVersion, outData.my_version);
    // Flags must match bit for bit; the casts only suit them to CompareFlags, which prints them in
    // hexadecimal.
    CompareFlags(source, "global out flags", static_cast<A_u_long>(pipl.outFlags), static_cast<A_u_long>(outData.out_flags));
    CompareFlags(source, "global out flags 2", static_cast<A_u_long>(pipl.outFlags2),
                 static_cast<A_u_long>(outData.out_flags2));
}

std::vector<std::string> DescribePipl(const PiplList& list)
{
    std::vector<std::string> lines;
    lines.push_back("resource header " + std::to_string(list.header) + ", list version " +
                    std::to_string(list.listVersion) + ", " + std::to_string(list.properties.size()) + " properties");
    for (const PiplProperty& p : list.properties) {
        // An escaped code takes at most 4 times 4 = 16 characters, which keeps the head of the
        // line within 96 bytes.
        char head[96];
        std::snprintf(head, sizeof head, "@%-4zu '%s' '%s' id %d length %-3d ", p.offset, FourCCText(p.vendor).c_str(),
                      FourCCText(p.key).c_str(), static_cast<int>(p.id), static_cast<int>(p.length));
        lines.push_back(std::string(head) + PropertyMeaning(p.key) + ": " + PropertyValueText(p));
    }
    return lines;
}

}  // namespace hostapp
