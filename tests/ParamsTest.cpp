/*
 * Compares what the plugin hands over during parameter setup with a table written out by hand, so
 * a changed name, index, range or default shows up as a failure. The first test starts the plugin
 * normally and walks the table, then checks the three record parameters and the custom UI. The
 * others load the plugin, make the host refuse something, and run setup to see which error comes
 * back, which parameters and handles remain and whether a custom UI was registered.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "app/hosting/Host.h"
#include "params/DefaultRecords.h"
#include "params/ParamIndex.h"
#include "tests/ArbitraryBytes.h"

using namespace hostapp;

namespace {

constexpr PF_ParamType GS = PF_Param_GROUP_START, GE = PF_Param_GROUP_END, LAYER = PF_Param_LAYER,
                       FS = PF_Param_FLOAT_SLIDER, ANGLE = PF_Param_ANGLE, CHECK = PF_Param_CHECKBOX,
                       POPUP = PF_Param_POPUP, ARB = PF_Param_ARBITRARY_DATA, BUTTON = PF_Param_BUTTON;
constexpr bool PCT = true;
constexpr PF_ParamFlags COLLAPSED = 0x20, SUPERVISE = 0x40;

// One row of the table; fields a type has no use for stay at their defaults. dephault is read by
// type: a slider's value, a checkbox's 0 or 1, or a popup's choice counted from 1, so 2 for Shape
// means Soft Circle. Ranges, precision and percent are compared for sliders, and text for popups
// and buttons.
struct Expected {
    int index;
    const char* name;
    PF_ParamType type;
    float dephault = 0;
    float validMin = 0, validMax = 0, sliderMin = 0, sliderMax = 0;
    int precision = 0;
    bool percent = false;
    PF_ParamFlags flags = 0;
    const char* text = nullptr;  // popup choices or button label
};

// Both Variation popups share this list; Stagger By offers Alpha as well and spells out its own.
const char* const CHANNELS = "Brightness|Saturation|Red|Green|Blue";

// The parameter set as the host and saved projects know it.
const Expected EXPECTED[] = {
    {1, "Morvix", GS},
    {2, "Source Layer (A)", LAYER, -1},
    {3, "Target Layer (B)", LAYER, 0},
    {4, "Transform", FS, 0, 0, 100, 0, 100, 1, PCT},
    {5, "Seed", FS, 0, 0, 10000, 0, 10000, 0},
    {6, "", GE},
    {7, "Solid Endpoints", GS, 0, 0, 0, 0, 0, 0, false, COLLAPSED},
    {8, "Show Solid A / B", CHECK, 0},
    {9, "Fade", FS, 15, 0, 50, 0, 50, 1, PCT},
    {10, "", GE},
    {11, "Motion", GS},
    {12, "Scatter", FS, 0, -100, 200, -100, 100, 1, PCT},
    {13, "Swirl Angle", ANGLE},
    {14, "Stagger", FS, 0, -100, 100, -100, 100, 1, PCT},
    {15, "Stagger By", POPUP, 1, 0, 0, 0, 0, 0, false, 0, "Brightness|Saturation|Red|Green|Blue|Alpha"},
    {16, "Stagger From", POPUP, 1, 0, 0, 0, 0, 0, false, 0, "Source A|Target B"},
    {17, "", GE},
    {18, "Density", GS},
    {19, "Density", FS, 20000, 100, 200000, 100, 100000, 0},
    {20, "Variation A", FS, 0, -100, 100, -100, 100, 1, PCT},
    {21, "Variation A By", POPUP, 1, 0, 0, 0, 0, 0, false, 0, CHANNELS},
    {22, "Variation B", FS, 0, -100, 100, -100, 100, 1, PCT},
    {23, "Variation B By", POPUP, 1, 0, 0, 0, 0, 0, false, 0, CHANNELS},
    {24, "", GE},
    {25, "Particle", GS},
    {26, "Size", FS, 4, 0.5f, 100, 0.5f, 100, 1},
    {27, "Size Variation", FS, 20, 0, 100, 0, 100, 1, PCT},
    {28, "Scale over Life", ARB, 0, 0, 0, 0, 0, 0, false, SUPERVISE},
    {29, "Shape", POPUP, 2, 0, 0, 0, 0, 0, false, 0,
     "Circle|Soft Circle|Triangle|Square|Line|Curve Line|Arrow|Curved Arrow|Layer"},
    {30, "Line Width", FS, 2, 0.5f, 50, 0.5f, 20, 1},
    {31, "Line Width Variation", FS, 0, 0, 100, 0, 100, 1},
    {32, "Round Cap", CHECK, 1},
    {33, "Custom Layer", LAYER, 0},
    {34, "Time Type", POPUP, 1, 0, 0, 0, 0, 0, false, 0,
     "Current Time|Start at Birth - Play Once|Start at Birth - Loop|Start at Birth - Stretch|Random - Still Frame|"
     "Random - Play Once|Random - Loop"},
    {35, "Color Mode", POPUP, 2, 0, 0, 0, 0, 0, false, 0, "Solid|From Emitter|Over Life|Random from Over Life"},
    {36, "Color Gradient", ARB, 0, 0, 0, 0, 0, 0, false, SUPERVISE},
    {37, "Hue Variation", FS, 0, 0, 100, 0, 100, 1, PCT},
    {38, "Opacity", FS, 80, 0, 100, 0, 100, 1, PCT},
    {39, "Opacity Variation", FS, 0, 0, 100, 0, 100, 1, PCT},
    {40, "Opacity over Life", ARB, 0, 0, 0, 0, 0, 0, false, SUPERVISE},
    {41, "Auto-Orient", CHECK, 0},
    {42, "Face Camera", CHECK, 0},
    {43, "Rotation X", ANGLE},
    {44, "Rotation Y", ANGLE},
    {45, "Rotation Z", ANGLE},
    {46, "Rotation Var X", FS, 0, 0, 360, 0, 360, 1},
    {47, "Rotation Var Y", FS, 0, 0, 360, 0, 360, 1},
    {48, "Rotation Var Z", FS, 0, 0, 360, 0, 360, 1},
    {49, "Spin X", FS, 0, -720, 720, -720, 720, 1},
    {50, "Spin Y", FS, 0, -720, 720, -720, 720, 1},
    {51, "Spin Z", FS, 0, -720, 720, -720, 720, 1},
    {52, "Transfer Mode", POPUP, 1, 0, 0, 0, 0, 0, false, 0,
     "Normal|Add|Screen|Multiply|Overlay|Soft Light|Hard Light|Color Burn"},
    {53, "", GE},
    {54, "Turbulence", GS},
    {55, "Type", POPUP, 1, 0, 0, 0, 0, 0, false, 0, "Curl|fBm|Ridged"},
    {56, "Amount", FS, 0, 0, 100, 0, 100, 1, PCT},
    {57, "Z Depth", FS, 50, 0, 100, 0, 100, 1, PCT},
    {58, "Scale", FS, 5, 0.1f, 50, 0.1f, 50, 1},
    {59, "Speed", FS, 50, 0, 200, 0, 200, 1, PCT},
    {60, "Evolution", ANGLE},
    {61, "Seed", FS, 0, 0, 10000, 0, 10000, 0},
    {62, "", GE},
    {63, "Render Setting", GS},
    {64, "Depth of Field", CHECK, 0, 0, 0, 0, 0, 0, false, SUPERVISE},
    {65, "", GE},
    {66, "3D / Camera", GS, 0, 0, 0, 0, 0, 0, false, COLLAPSED},
    {67, "A Position X", FS, 0, -30000, 30000, -2000, 2000, 1},
    {68, "A Position Y", FS, 0, -30000, 30000, -2000, 2000, 1},
    {69, "A Position Z", FS, 0, -30000, 30000, -2000, 2000, 1},
    {70, "A Rotation X", ANGLE},
    {71, "A Rotation Y", ANGLE},
    {72, "A Rotation Z", ANGLE},
    {73, "A Scale X", FS, 100, 0, 1000, 0, 400, 1, PCT},
    {74, "A Scale Y", FS, 100, 0, 1000, 0, 400, 1, PCT},
    {75, "A Thickness", FS, 100, 0, 5000, 0, 1000, 1},
    {76, "B Position X", FS, 0, -30000, 30000, -2000, 2000, 1},
    {77, "B Position Y", FS, 0, -30000, 30000, -2000, 2000, 1},
    {78, "B Position Z", FS, 0, -30000, 30000, -2000, 2000, 1},
    {79, "B Rotation X", ANGLE},
    {80, "B Rotation Y", ANGLE},
    {81, "B Rotation Z", ANGLE},
    {82, "B Scale X", FS, 100, 0, 1000, 0, 400, 1, PCT},
    {83, "B Scale Y", FS, 100, 0, 1000, 0, 400, 1, PCT},
    {84, "B Thickness", FS, 100, 0, 5000, 0, 1000, 1},
    {85, "View Angle", FS, 40, 0, 120, 0, 120, 1},
    {86, "A/B Control Nulls", BUTTON, 0, 0, 0, 0, 0, 0, false, SUPERVISE, "Create Nulls"},
    {87, "", GE},
};
// Catches a row lost or added by mistake. The host's list is one longer, 88, because its entry 0
// is the input layer.
static_assert(sizeof EXPECTED / sizeof EXPECTED[0] == 87);

// The three record parameters: the constant the host hands back, the control area, the default record.
struct ExpectedRecord {
    int index;
    intptr_t refcon;
    A_short height;
    std::vector<unsigned char> bytes;
};

// The definition keeps its type-specific part in a union, so the switch reads just the member that
// belongs to the expected type. The ASSERT for the checkbox returns from this function alone, and
// the caller goes on to the next parameter.
void ExpectTypePart(const Expected& e, const PF_ParamDef& def)
{
    switch (e.type) {
    case PF_Param_LAYER:
        EXPECT_EQ(def.u.ld.dephault, (A_long)e.dephault);
        break;
    case PF_Param_FLOAT_SLIDER: {
        const PF_FloatSliderDef& fs = def.u.fs_d;
        EXPECT_EQ(fs.value, e.dephault);
        EXPECT_EQ(fs.dephault, e.dephault);
        EXPECT_EQ(fs.valid_min, e.validMin);
        EXPECT_EQ(fs.valid_max, e.validMax);
        EXPECT_EQ(fs.slider_min, e.sliderMin);
        EXPECT_EQ(fs.slider_max, e.sliderMax);
        EXPECT_EQ(fs.precision, e.precision);
        EXPECT_EQ(fs.display_flags, e.percent ? PF_ValueDisplayFlag_PERCENT : 0);
        // The last three values are the same for each slider, so they are not in the table.
        EXPECT_EQ(fs.curve_tolerance, 0.05f);
        EXPECT_EQ(fs.phase, 0.0);
        EXPECT_EQ(fs.fs_flags, 0u);
        break;
    }
    case PF_Param_ANGLE:
        EXPECT_EQ(def.u.ad.value, 0);
        EXPECT_EQ(def.u.ad.dephault, 0);
        break;
    case PF_Param_CHECKBOX:
        EXPECT_EQ(def.u.bd.value, (A_long)e.dephault);
        EXPECT_EQ(def.u.bd.dephault, (PF_Boolean)e.dephault);
        ASSERT_NE(def.u.bd.u.nameptr, nullptr);
        EXPECT_STREQ(def.u.bd.u.nameptr, "");
        break;
    case PF_Param_POPUP: {
        const std::string choices = e.text;
        EXPECT_EQ(def.u.pd.value, (A_long)e.dephault);
        EXPECT_EQ(def.u.pd.dephault, (A_short)e.dephault);
        // Bars separate the choices, so there is one more choice than bars: Curl|fBm|Ridged has
        // two bars and three choices.
        EXPECT_EQ(def.u.pd.num_choices, 1 + std::count(choices.begin(), choices.end(), '|'));
        EXPECT_STREQ(def.u.pd.u.namesptr, e.text);
        break;
    }
    case PF_Param_ARBITRARY_DATA:
        EXPECT_EQ(def.u.arb_d.id, e.index);
        // Setup gives a record parameter no current value. The default is in dephault, which the
        // calling test compares byte by byte.
        EXPECT_EQ(def.u.arb_d.value, nullptr);
        break;
    case PF_Param_BUTTON:
        EXPECT_STREQ(def.u.button_d.u.namesptr, e.text);
        break;
    // Group starts and ends have no part of their own to compare.
    default:
        break;
    }
}

// Prepares a host for a setup command sent by hand. Entry 0 is filled in beforehand as a layer, so
// the first parameter added lands at index 1. Clearing customUI lets a test tell whether this run
// registered one.
PF_InData SetupInData(Host& host)
{
    host.params.assign(1, PF_ParamDef{});
    host.params[0].param_type = PF_Param_LAYER;
    host.customUI.reset();
    return BaseInData(host);
}

PF_Err RefuseUi(PF_ProgPtr, PF_CustomUIInfo*) { return PF_Err_INVALID_CALLBACK; }

}  // namespace

TEST(Params, DefinitionsHandedToTheHostMatchTheParameterSet)
{
    Host host;
    StartPlugin(host, MORVIX_TEST_PLUGIN);  // also checks the reported count against the definitions added
    // Asserted, since the loop indexes up to 87 and would run past the end of a shorter list.
    ASSERT_EQ(host.params.size(), 88u);
    for (const Expected& e : EXPECTED) {
        SCOPED_TRACE(e.index);
        const PF_ParamDef& def = host.params[e.index];
        EXPECT_EQ(def.uu.id, e.index);
        EXPECT_EQ(def.param_type, e.type);
        EXPECT_STREQ(def.name, e.name);
        EXPECT_EQ(def.flags, e.flags);
        if (e.type != ARB) {
            EXPECT_EQ(def.ui_flags, 0);
            EXPECT_EQ(def.ui_width, 0);
            EXPECT_EQ(def.ui_height, 0);
        }
        ExpectTypePart(e, def);
    }

    // The two curves are built from different arguments, 2 for Scale over Life and 1 for Opacity
    // over Life, so each row needs its own expected bytes.
    const ExpectedRecord records[] = {
        {28, 0xC01B, 140, BytesOf(DefaultCurve(2.0f))},
        {36, 0xC01C, 40, BytesOf(DefaultGradient())},
        {40, 0xC01A, 140, BytesOf(DefaultCurve(1.0f))},
    };
    for (const ExpectedRecord& r : records) {
        SCOPED_TRACE(r.index);
        const PF_ParamDef& def = host.params[r.index];
        EXPECT_EQ(def.ui_flags, PF_PUI_CONTROL | PF_PUI_DONT_ERASE_CONTROL);
        EXPECT_EQ(def.ui_width, 200);
        EXPECT_EQ(def.ui_height, r.height);
        EXPECT_EQ(reinterpret_cast<intptr_t>(def.u.arb_d.refconPV), r.refcon);
        EXPECT_EQ(HandleBytes(host, def.u.arb_d.dephault), r.bytes);
    }

    ASSERT_TRUE(host.customUI.has_value());
    EXPECT_EQ(host.customUI->events, PF_CustomEFlag_EFFECT);
    // With events cleared in a copy, the rest of the structure must equal an all-zero one, so any
    // other field filled in by setup fails here.
    PF_CustomUIInfo sizes = *host.customUI;
    sizes.events = 0;
    const PF_CustomUIInfo none{};
    EXPECT_EQ(std::memcmp(&sizes, &none, sizeof sizes), 0);
}

TEST(Params, RefusedParameterEndsSetupAtOnceLeavingNoRecordBehind)
{
    // Records of the parameters added before the refusal stay with the host.
    struct Case {
        PF_ParamIndex refusedAt;
        int recordsKept;
    };
    // The record parameters are 28, 36 and 40. Refusing 28 must leave no handle, its own default
    // included; refusing 36 keeps the one of 28; refusing 87 comes after all three. Refusing 1
    // stops before any is reached.
    for (const Case& c : {Case{1, 0}, Case{28, 0}, Case{36, 1}, Case{87, 3}}) {
        SCOPED_TRACE(c.refusedAt);
        Host host;
        LoadPlugin(host, MORVIX_TEST_PLUGIN);
        host.faults.failAddParamAt = c.refusedAt;
        host.faults.addParamError = PF_Err_INVALID_INDEX;
        PF_InData in = SetupInData(host);
        PF_OutData out{};
        // Sent directly, so that the error code the plugin returns can be compared with the one
        // the host gave it.
        EXPECT_EQ(SendCommand(host, PF_Cmd_PARAMS_SETUP, in, out, nullptr, nullptr, nullptr), PF_Err_INVALID_INDEX);
        // Entry 0 and the parameters before the refused one remain: refusal at 36 leaves entries 0
        // to 35, which is 36 in all.
        EXPECT_EQ(host.params.size(), (size_t)c.refusedAt);
        // The count and the custom UI have to wait for the last parameter, so even a refusal at 87
        // leaves both unset.
        EXPECT_EQ(out.num_params, 0);
        EXPECT_FALSE(host.customUI.has_value());
        // Handles created and not disposed are the defaults of parameters already accepted.
        // Outstanding must not list them as left over.
        EXPECT_EQ(host.ledger.handlesCreated - host.ledger.handlesDisposed, c.recordsKept);
        EXPECT_EQ(Outstanding(host), std::vector<std::string>{});
    }
}

TEST(Params, WithoutHandlesTheRecordParametersGoInWithoutDefaults)
{
    Host host;
    LoadPlugin(host, MORVIX_TEST_PLUGIN);
    // No default record can be allocated, yet setup has to go through, with null defaults and the
    // custom UI registered as usual.
    host.faults.refuseNewHandle = true;
    ParamsSetup(host);
    for (int index : {28, 36, 40}) EXPECT_EQ(host.params[index].u.arb_d.dephault, nullptr) << index;
    EXPECT_TRUE(host.customUI.has_value());
}

// This refusal comes once the parameters are in: the error is returned, but num_params already
// holds the full count, unlike after a refused parameter, which leaves it at 0.
TEST(Params, TheAnnouncementsResultIsTheCommandsResult)
{
    Host host;
    LoadPlugin(host, MORVIX_TEST_PLUGIN);
    PF_InData in = SetupInData(host);
    in.inter.register_ui = RefuseUi;
    PF_OutData out{};
    EXPECT_EQ(SendCommand(host, PF_Cmd_PARAMS_SETUP, in, out, nullptr, nullptr, nullptr), PF_Err_INVALID_CALLBACK);
    EXPECT_EQ(out.num_params, PARAM_COUNT);
}
