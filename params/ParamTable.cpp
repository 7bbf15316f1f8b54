/*
 * Turns one table row into the parameter definition handed to the host. MakeParamDef sets what all
 * types share, then FillTypePart writes the union member that the row's type selects. Two
 * compile-time checks over PARAM_TABLE stop the build when a row is out of place or two rows fill
 * the same settings field.
 */
#include "params/ParamTable.h"
#include <cstring>

namespace {

// Saved projects address parameters by index: row i must be the parameter with host index i + 1.
constexpr bool RowsFollowHostIndices()
{
    for (int i = 0; i < PARAM_DECLARED_COUNT; ++i)
        if (PARAM_TABLE[i].index != i + 1) return false;
    return true;
}
static_assert(RowsFollowHostIndices());

// A row added with the field of another would silently overwrite it in the snapshot.
constexpr bool EachFieldFilledOnce()
{
    // Compares each pair of rows once. Rows with unit NONE are left out because their field
    // defaults to 0, which is also the offset of the first settings field.
    for (int i = 0; i < PARAM_DECLARED_COUNT; ++i)
        for (int j = i + 1; j < PARAM_DECLARED_COUNT; ++j)
            if (PARAM_TABLE[i].unit != RenderUnit::NONE && PARAM_TABLE[j].unit != RenderUnit::NONE &&
                PARAM_TABLE[i].field == PARAM_TABLE[j].field)
                return false;
    return true;
}
static_assert(EachFieldFilledOnce());

// Counts separators plus one: "A|B|C" gives 3, and an empty string still gives 1. The pointer must
// not be null.
A_short CountChoices(const char* choices)
{
    A_short count = 1;
    for (const char* c = choices; *c != '\0'; ++c)
        if (*c == '|') ++count;
    return count;
}

// Every float slider is defined with this curve tolerance.
constexpr PF_FpShort FLOAT_SLIDER_CURVE_TOLERANCE = 0.05f;

void FillTypePart(const ParamRow& row, PF_Handle defaultRecord, PF_ParamDefUnion& u)
{
    switch (row.type) {
    case PF_Param_LAYER:
        u.ld.dephault = (A_long)row.dephault;
        break;
    case PF_Param_FLOAT_SLIDER:
        u.fs_d.value = row.dephault;
        u.fs_d.valid_min = row.validMin;
        u.fs_d.valid_max = row.validMax;
        u.fs_d.slider_min = row.sliderMin;
        u.fs_d.slider_max = row.sliderMax;
        u.fs_d.dephault = row.dephault;
        u.fs_d.precision = row.precision;
        u.fs_d.display_flags = row.percent ? PF_ValueDisplayFlag_PERCENT : PF_ValueDisplayFlag_NONE;
        u.fs_d.curve_tolerance = FLOAT_SLIDER_CURVE_TOLERANCE;
        break;
    case PF_Param_CHECKBOX:
        u.bd.value = (PF_ParamValue)row.dephault;
        u.bd.dephault = (PF_Boolean)row.dephault;
        u.bd.u.nameptr = "";
        break;
    case PF_Param_POPUP:
        u.pd.value = (PF_ParamValue)row.dephault;
        u.pd.num_choices = CountChoices(row.choices);
        u.pd.dephault = (A_short)row.dephault;
        // The definition keeps the row's own pointer, so the string must outlive it.
        u.pd.u.namesptr = row.choices;
        break;
    case PF_Param_ARBITRARY_DATA:
        u.arb_d.id = (A_short)row.index;
        // Only the handle is stored, not a copy of the record; AddParam disposes of it if the host
        // refuses the parameter.
        u.arb_d.dephault = defaultRecord;
        u.arb_d.refconPV = RefconPointer(row.refcon);
        break;
    case PF_Param_BUTTON:
        u.button_d.u.namesptr = row.choices;
        break;
    default:  // groups carry nothing; angles start at 0 with no range limit
        break;
    }
}

}  // namespace

PF_ParamDef MakeParamDef(const ParamRow& row, PF_Handle defaultRecord)
{
    PF_ParamDef def;
    // Zeroing first matters because FillTypePart leaves some members, and for groups and angles
    // the whole union, unwritten.
    std::memset(&def, 0, sizeof def);
    def.uu.id = row.index;
    def.param_type = row.type;
    std::strncpy(def.name, row.name, PF_MAX_PARAM_NAME_LEN);
    def.flags = row.flags;
    def.ui_flags = row.uiFlags;
    def.ui_width = row.uiWidth;
    def.ui_height = row.uiHeight;
    FillTypePart(row, defaultRecord, def.u);
    return def;
}
