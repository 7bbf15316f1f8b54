// The effect's parameters described once, as data: one row per declared parameter,
// in host order, from which the definitions handed to the host are made.
#pragma once
#include <array>
#include "AE_Effect.h"
#include "params/ParamIndex.h"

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
};

constexpr int PARAM_DECLARED_COUNT = PARAM_COUNT - 1;

extern const std::array<ParamRow, PARAM_DECLARED_COUNT> PARAM_TABLE;

// The host's definition of one row, value equal to default; arbitrary data carries defaultRecord.
PF_ParamDef MakeParamDef(const ParamRow& row, PF_Handle defaultRecord);
