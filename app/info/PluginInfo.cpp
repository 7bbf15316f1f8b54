/*
 * Describes a started plug-in in two steps: the host's state becomes one JSON object, and the text
 * form is printed from that object alone. Each parameter becomes a row of common fields plus those
 * its type has, and the text printer decides what to show by which keys a row contains. The
 * property list travels through the JSON as hex digits and is turned back into bytes for decoding.
 * A key renamed on one side must therefore be renamed on the other.
 */
#include "app/info/PluginInfo.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include "app/hosting/ArbValues.h"
#include "app/project/JsonRead.h"

namespace hostapp {

using nlohmann::ordered_json;

namespace {

struct FlagName {
    A_long bit;
    const char* name;
};

const FlagName OUT_FLAG_NAMES[] = {
    {PF_OutFlag_NON_PARAM_VARY, "NON_PARAM_VARY"},
    {PF_OutFlag_DISPLAY_ERROR_MESSAGE, "DISPLAY_ERROR_MESSAGE"},
    {PF_OutFlag_CUSTOM_UI, "CUSTOM_UI"},
    {PF_OutFlag_DEEP_COLOR_AWARE, "DEEP_COLOR_AWARE"},
};
const FlagName OUT_FLAG2_NAMES[] = {
    {PF_OutFlag2_I_USE_3D_CAMERA, "I_USE_3D_CAMERA"},
    {PF_OutFlag2_DEPENDS_ON_UNREFERENCED_MASKS, "DEPENDS_ON_UNREFERENCED_MASKS"},
    {PF_OutFlag2_SUPPORTS_THREADED_RENDERING, "SUPPORTS_THREADED_RENDERING"},
};

// Shows the word in hex, then the names of its set bits, then the numbers of set bits that have no
// name: a word with only an unnamed bit 5 ends in "(bit 5)".
template <size_t N>
std::string FlagsText(A_long flags, const FlagName (&names)[N])
{
    std::string text = HexWord(static_cast<A_u_long>(flags));
    A_u_long rest = static_cast<A_u_long>(flags);
    std::string sep = " (";
    for (const FlagName& name : names)
        if (rest & static_cast<A_u_long>(name.bit)) {
            text += sep + name.name;
            sep = " | ";
            rest &= ~static_cast<A_u_long>(name.bit);
        }
    for (int bit = 0; bit < 32; ++bit)
        if (rest & (1u << bit)) {
            text += sep + "bit " + std::to_string(bit);
            sep = " | ";
        }
    // With no bit set the opening bracket was never added, so none is closed.
    return flags ? text + ")" : text;
}

// The high half of a byte comes first: 0x4d gives 4 and 13, printed as 4d.
std::string HexBytes(const std::vector<A_u_char>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (A_u_char byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// Undoes HexBytes, two digits to a byte. A single digit left at the end is dropped, and std::stoi
// throws on a pair such as zz.
std::vector<A_u_char> BytesFromHex(const std::string& hex)
{
    std::vector<A_u_char> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<A_u_char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// A|B gives A and B. An empty choice between two bars is kept, one after a final bar is not, and a
// null pointer gives no choices.
std::vector<std::string> SplitChoices(const char* names)
{
    std::vector<std::string> choices;
    if (!names) return choices;
    std::string all(names), choice;
    std::istringstream stream(all);
    while (std::getline(stream, choice, '|')) choices.push_back(choice);
    return choices;
}

// PF_Fixed holds 16 fraction bits, so 5898240 is 90 degrees.
double Degrees(PF_Fixed fixed) { return fixed / 65536.0; }

void AddRange(ordered_json& row, float validMin, float validMax, float sliderMin, float sliderMax)
{
    row["validMin"] = ShortestValue(validMin);
    row["validMax"] = ShortestValue(validMax);
    row["sliderMin"] = ShortestValue(sliderMin);
    row["sliderMax"] = ShortestValue(sliderMax);
}

// Only the union member that belongs to param_type may be read, so each case keeps to its own.
// Types without a case add nothing, and their rows hold just the common fields.
void AddTypePart(Host& host, PF_ParamIndex index, const PF_ParamDef& def, ordered_json& row)
{
    const PF_ParamDefUnion& u = def.u;
    switch (def.param_type) {
    case PF_Param_LAYER:
        row["default"] = u.ld.dephault == PF_LayerDefault_MYSELF ? "own layer"
                         : u.ld.dephault == PF_LayerDefault_NONE  ? "none"
                                                                  : std::to_string(u.ld.dephault);
        break;
    case PF_Param_SLIDER:
        row["validMin"] = u.sd.valid_min;
        row["validMax"] = u.sd.valid_max;
        row["sliderMin"] = u.sd.slider_min;
        row["sliderMax"] = u.sd.slider_max;
        row["default"] = u.sd.dephault;
        break;
    case PF_Param_FLOAT_SLIDER:
        AddRange(row, u.fs_d.valid_min, u.fs_d.valid_max, u.fs_d.slider_min, u.fs_d.slider_max);
        row["default"] = ShortestValue(u.fs_d.dephault);
        row["precision"] = u.fs_d.precision;
        row["percent"] = (u.fs_d.display_flags & PF_ValueDisplayFlag_PERCENT) != 0;
        break;
    case PF_Param_ANGLE:
        // An angle without limits leaves its range at zero.
        if (u.ad.valid_min || u.ad.valid_max) {
            row["validMin"] = Degrees(u.ad.valid_min);
            row["validMax"] = Degrees(u.ad.valid_max);
        }
        row["default"] = Degrees(u.ad.dephault);
        break;
    case PF_Param_CHECKBOX: row["default"] = u.bd.dephault != 0; break;
    case PF_Param_POPUP:
        // Popup values count from 1, so a default of 2 in A|B|C means B.
        row["default"] = u.pd.dephault;
        row["choices"] = SplitChoices(u.pd.u.namesptr);
        break;
    case PF_Param_ARBITRARY_DATA:
        // Without a default value the key is left out, and ParamLine then prints no default.
        if (u.arb_d.dephault) row["default"] = PrintArbValue(host, index, u.arb_d.dephault);
        break;
    case PF_Param_BUTTON: row["label"] = u.button_d.u.namesptr ? u.button_d.u.namesptr : ""; break;
    default: break;
    }
}

ordered_json ParamRow(Host& host, PF_ParamIndex index)
{
    const PF_ParamDef& def = host.params[index];
    ordered_json row;
    row["index"] = index;
    // strnlen stops at the end of the array, so a name that fills it without a terminating zero is
    // still read within bounds.
    row["name"] = std::string(def.name, strnlen(def.name, sizeof def.name));
    row["type"] = ParamTypeName(def.param_type);
    AddTypePart(host, index, def, row);
    row["flags"] = def.flags;
    row["uiFlags"] = def.ui_flags;
    row["uiWidth"] = def.ui_width;
    row["uiHeight"] = def.ui_height;
    return row;
}

// A value as the text table shows it: numbers without needless decimals, strings bare.
std::string Cell(const ordered_json& value)
{
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_float()) {
        char text[32];
        // Six significant digits, so the text can be coarser than the JSON: 0.1234567 shows as
        // 0.123457.
        std::snprintf(text, sizeof text, "%g", value.get<double>());
        return text;
    }
    if (value.is_array()) {
        std::string text;
        for (const auto& item : value) text += (text.empty() ? "" : "|") + item.get<std::string>();
        return text;
    }
    return value.dump();
}

std::string ParamLine(const ordered_json& row)
{
    char head[80];
    std::snprintf(head, sizeof head, "%3d  %-16s %-24s", row["index"].get<int>(),
                  row["type"].get<std::string>().c_str(), ("\"" + row["name"].get<std::string>() + "\"").c_str());
    std::string line = head;
    // Angles can have a valid range but no slider range, so they take the second branch.
    if (row.contains("validMin") && row.contains("sliderMin"))
        line += " valid " + Cell(row["validMin"]) + ".." + Cell(row["validMax"]) + " slider " +
                Cell(row["sliderMin"]) + ".." + Cell(row["sliderMax"]);
    else if (row.contains("validMin"))
        line += " valid " + Cell(row["validMin"]) + ".." + Cell(row["validMax"]);
    if (row.contains("default"))
        line += " default " + Cell(row["default"]) + (row["type"] == "angle" ? " degrees" : "");
    if (row.contains("precision")) line += " precision " + Cell(row["precision"]);
    if (row.value("percent", false)) line += " percent";
    if (row.contains("choices")) line += " choices " + Cell(row["choices"]);
    if (row.contains("label")) line += " label \"" + Cell(row["label"]) + "\"";
    if (row["flags"] != 0) line += " flags " + HexWord(row["flags"].get<A_u_long>());
    if (row["uiFlags"] != 0)
        line += " ui flags " + HexWord(row["uiFlags"].get<A_u_long>()) + " size " + Cell(row["uiWidth"]) + " x " +
                Cell(row["uiHeight"]);
    return line;
}

}  // namespace

std::string ParamTypeName(PF_ParamType type)
{
    // Indexed by the type's own value, so the order must follow the PF_Param constants from
    // PF_Param_LAYER, which is 0, to PF_Param_BUTTON, 15. ParamLine compares with "angle" to add
    // the unit.
    static const char* const names[] = {"layer", "slider", "fixed slider", "angle", "checkbox", "color",
                                        "point", "popup", "custom", "no data", "float slider", "arbitrary data",
                                        "path", "group start", "group end", "button"};
    if (type >= PF_Param_LAYER && type <= PF_Param_BUTTON) return names[type];
    return "type " + std::to_string(type);
}

// The major number starts at bit 19 and the minor one fills bits 15 to 18; lower bits are not
// shown. For 0x00090001, shifting by 15 gives 18, whose low four bits are 2.
std::string VersionText(A_u_long version)
{
    return std::to_string((version >> 19) & 0x1fff) + "." + std::to_string((version >> 15) & 0xf);
}

ordered_json PluginInfoJson(Host& host)
{
    ordered_json info;
    info["name"] = host.enumeration.name;
    info["matchName"] = host.enumeration.matchName;
    info["category"] = host.enumeration.category;
    info["version"] = VersionText(host.globalOutData.my_version);
    info["outFlags"] = host.globalOutData.out_flags;
    info["outFlags2"] = host.globalOutData.out_flags2;
    info["about"] = host.aboutText;
    info["pipl"] = HexBytes(host.piplBytes);
    // Made an array at once, so that a plug-in without parameters gives [] and not null.
    ordered_json params = ordered_json::array();
    for (PF_ParamIndex i = 0; i < static_cast<PF_ParamIndex>(host.params.size()); ++i) params.push_back(ParamRow(host, i));
    info["params"] = params;
    return info;
}

std::string PluginInfoText(const ordered_json& info)
{
    std::ostringstream out;
    out << info["name"].get<std::string>() << ", match name \"" << info["matchName"].get<std::string>()
        << "\", category \"" << info["category"].get<std::string>() << "\"\n";
    out << "version    " << info["version"].get<std::string>() << "\n";
    out << "out flags  " << FlagsText(info["outFlags"].get<A_long>(), OUT_FLAG_NAMES) << "\n";
    out << "out flags2 " << FlagsText(info["outFlags2"].get<A_long>(), OUT_FLAG2_NAMES) << "\n";
    std::string about = info["about"].get<std::string>();
    // Carriage returns count as line breaks in the about text; each break is followed by two
    // spaces below, which keeps later lines indented.
    for (char& c : about)
        if (c == '\r') c = '\n';
    out << "about:\n  ";
    for (char c : about) out << c << (c == '\n' ? "  " : "");
    out << "\n";
    std::vector<A_u_char> bytes = BytesFromHex(info["pipl"].get<std::string>());
    out << "property list (" << bytes.size() << " bytes):\n";
    for (const std::string& line : DescribePipl(DecodePipl(bytes))) out << "  " << line << "\n";
    out << "parameters (" << info["params"].size() << "):\n";
    for (const auto& row : info["params"]) out << ParamLine(row) << "\n";
    return out.str();
}

}  // namespace hostapp
