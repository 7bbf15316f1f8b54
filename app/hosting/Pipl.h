// The plug-in property list: decoding its bytes field by field and checking them against
// what the plug-in reports when it runs.
#pragma once
#include <span>
#include <string>
#include <vector>
#include "AE_Effect.h"
#include "PiPL.h"

namespace hostapp {

struct PiplProperty {
    A_long vendor = 0;
    A_long key = 0;
    A_long id = 0;
    A_long length = 0;
    std::vector<A_u_char> data;  // the length bytes, without the padding
    size_t offset = 0;          // of the property's vendor code within the list
};

struct PiplList {
    A_short header = 0;
    A_long listVersion = 0;
    std::vector<PiplProperty> properties;
};

// The values of the twelve properties an effect's list carries.
struct PiplIdentity {
    A_long kind = 0;
    std::string name;
    std::string category;
    std::string entryPoint;
    A_short piplMajor = 0, piplMinor = 0;
    A_short apiMajor = 0, apiMinor = 0;
    A_u_long effectVersion = 0;
    A_short infoFlags = 0;
    A_long outFlags = 0;
    A_long outFlags2 = 0;
    std::string matchName;
    A_long reservedInfo = 0;
};

// What PluginDataEntryFunction reported through the host's callback.
struct EnumerationRecord {
    int calls = 0;
    std::string name;
    std::string matchName;
    std::string category;
    std::string entryPoint;
    A_long kind = 0;
    A_long apiMajor = 0, apiMinor = 0;
    A_long reservedInfo = 0;
};

// Throws HostError naming the byte offset and the field that does not decode.
PiplList DecodePipl(std::span<const A_u_char> bytes);
// Throws HostError when a property is missing, repeated or of the wrong length.
PiplIdentity IdentityFromPipl(const PiplList& list);

// Each throws HostError naming the first field that disagrees and both values.
void CheckPiplAgainstEnumeration(const PiplIdentity& pipl, const EnumerationRecord& enumeration);
void CheckPiplAgainstGlobalSetup(const PiplIdentity& pipl, const PF_OutData& outData);

// 0x02008004: how flags and versions are shown in messages.
std::string HexWord(A_u_long value);
// "eFKT" for PF_FourCC("eFKT"); unprintable bytes as \xNN.
std::string FourCCText(A_long code);
// One line per field of the list, as `morvix info` prints it.
std::vector<std::string> DescribePipl(const PiplList& list);

}  // namespace hostapp
