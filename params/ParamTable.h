// The effect's parameters described once, as data: one row per declared parameter,
// in host order, from which the definitions handed to the host are made.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include "AE_Effect.h"
#include "params/ParamIndex.h"
#include "params/RenderSettings.h"

// How a parameter's value becomes its field of RenderSettings.
enum class RenderUnit : uint8_t {
    NONE,            // not in the record: groups, layers, the button
    AS_IS,           // slider value as a float
    HUNDREDTHS,      // slider value times 0.01 (the percent sliders, and "Line Width Variation")
    WHOLE_NUMBER,    // slider value truncated toward zero, as a 32-bit int
    DEGREES,         // 16.16 fixed-point angle, as degrees
    RADIANS,         // 16.16 fixed-point angle, as radians
    CHOICE,          // popup choice number as is
    SHAPE_CODE,      // popup choice number plus 1
    TIME_TYPE_CODE,  // "Time Type" choice: 1 stays 1, 2 to 7 become 3 to 8
    CHECKBOX,        // non-zero, as a bool
    RECORD,          // arbitrary data copied whole from its handle
};

struct ParamRow {
    PF_ParamIndex index = 0;
    const char* name = "";
    PF_ParamType type = PF_Param_RESERVED;
    float validMin = 0, validMax = 0;
    float sliderMin = 0, sliderMax = 0;
    float dephault = 0;  // sliders, checkboxes (0 or 1), popups (from 1), layers (PF_LayerDefault_*)
    A_short precision = 0;
    bool percent = false;
    PF_ParamFlags flags = 0;
    PF_ParamUIFlags uiFlags = PF_PUI_NONE;
    A_short uiWidth = 0, uiHeight = 0;
    const char* choices = nullptr;  // popups: choices separated by '|'; buttons: the label
    A_long refcon = 0;              // arbitrary data: which record it holds (REFCON_*)
    RenderUnit unit = RenderUnit::NONE;
    uint16_t field = 0;  // byte offset of the value in RenderSettings

    constexpr ParamRow In(RenderUnit into, size_t offset) const
    {
        ParamRow row = *this;
        row.unit = into;
        row.field = (uint16_t)offset;
        return row;
    }
};

// The byte offset of a RenderSettings field, for ParamRow::In.
#define SETTINGS_FIELD(member) offsetof(RenderSettings, member)

constexpr int PARAM_DECLARED_COUNT = PARAM_COUNT - 1;

#include "params/ParamRows.h"

// The host's definition of one row, value equal to default; arbitrary data carries defaultRecord.
PF_ParamDef MakeParamDef(const ParamRow& row, PF_Handle defaultRecord);
