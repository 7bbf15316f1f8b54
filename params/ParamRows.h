// The rows of the effect's parameters, in host order, and the small builders that spell them.
// Included by params/ParamTable.h only: the table is a constant that every reader sees whole,
// so that the snapshot's reads compile to one plain copy per field.
#pragma once
#include "params/RecordKinds.h"

namespace param_rows {

// Group starts collapsed in the Effect Controls panel.
constexpr bool COLLAPSED = true;
// Names the last argument of the slider builders, so that a row does not end in a bare true. It
// does not choose the unit: each row that passes it also asks .In for HUNDREDTHS.
constexpr bool PERCENT = true;
// The host reports every change of a supervised parameter to the effect.
constexpr PF_ParamFlags SUPERVISED = PF_ParamFlag_SUPERVISE;
// The effect draws these controls itself; the host does not erase them first.
constexpr PF_ParamUIFlags OWN_CONTROL = PF_PUI_CONTROL | PF_PUI_DONT_ERASE_CONTROL;
// In pixels, for the two curve rows, "Scale over Life" and "Opacity over Life".
constexpr A_short CURVE_UI_HEIGHT = 140;
constexpr A_short GRADIENT_UI_HEIGHT = 40;
// Shared by curve and gradient rows: Record sets it itself and takes only the height from its
// caller.
constexpr A_short CUSTOM_UI_WIDTH = 200;

// Opens a group that holds the rows up to its GroupEnd. Start and end are two parameters with an
// index each, so both must be in the table; here each group closes before the next one opens.
constexpr ParamRow GroupStart(PF_ParamIndex index, const char* name, bool collapsed = false)
{
    // A field left out of the braces keeps its default in ParamRow, here and in the builders
    // below, so each builder names only what its control uses. C++20 wants the names in the order
    // ParamRow declares them.
    return {.index = index, .name = name, .type = PF_Param_GROUP_START,
            .flags = collapsed ? PF_ParamFlag_START_COLLAPSED : 0};
}

constexpr ParamRow GroupEnd(PF_ParamIndex index) { return {.index = index, .name = "", .type = PF_Param_GROUP_END}; }

// PF_LayerDefault_MYSELF starts on the layer that carries the effect, as "Source Layer (A)" does;
// PF_LayerDefault_NONE leaves the other two layer rows unchosen.
constexpr ParamRow Layer(PF_ParamIndex index, const char* name, A_long dephault)
{
    // The cast has to be written out: braces do not accept an integer variable for a
    // floating-point field.
    return {.index = index, .name = name, .type = PF_Param_LAYER, .dephault = (float)dephault};
}

// A slider whose typed values may go beyond the slider's ends.
constexpr ParamRow WideSlider(PF_ParamIndex index, const char* name, float validMin, float validMax, float sliderMin,
                              float sliderMax, float dephault, A_short precision, bool percent = false)
{
    // The valid ends come first, then the slider's. "Density" passes 100, 200000, 100, 100000:
    // dragging stops at 100000, while a typed number may reach 200000. All four are floats, so
    // swapped arguments still compile; in each row the slider range must stay within the valid
    // one.
    return {.index = index, .name = name, .type = PF_Param_FLOAT_SLIDER, .validMin = validMin,
            .validMax = validMax, .sliderMin = sliderMin, .sliderMax = sliderMax, .dephault = dephault,
            .precision = precision, .percent = percent};
}

// precision counts the decimals shown: 0 for the two seeds, 1 for the other Slider rows. Leaving
// it out before PERCENT would still compile, with the bool taken as a precision of 1.
constexpr ParamRow Slider(PF_ParamIndex index, const char* name, float min, float max, float dephault,
                          A_short precision, bool percent = false)
{
    // Each end is passed twice, so nothing beyond the slider can be typed: "Size" gets 0.5 to 100
    // for both ranges.
    return WideSlider(index, name, min, max, min, max, dephault, precision, percent);
}

// Takes no range, since the host's angle control turns without limit. The table picks the unit
// through .In. Angles that need ends, such as "Spin X" with -720 to 720, are Slider rows read
// AS_IS.
constexpr ParamRow Angle(PF_ParamIndex index, const char* name)
{
    return {.index = index, .name = name, .type = PF_Param_ANGLE};
}

// Only "Round Cap" starts on. Only "Depth of Field" passes flags: it is SUPERVISED, so the effect
// hears when it is switched.
constexpr ParamRow Checkbox(PF_ParamIndex index, const char* name, bool on, PF_ParamFlags flags = 0)
{
    return {.index = index, .name = name, .type = PF_Param_CHECKBOX, .dephault = on ? 1.0f : 0.0f, .flags = flags};
}

// A bar separates the entries of choices, and dephault counts from 1: the 2 for "Shape" means
// "Soft Circle", the 2 for "Color Mode" means "From Emitter". The host saves the number and not
// the words, so inserting or reordering entries changes what saved projects mean.
constexpr ParamRow Popup(PF_ParamIndex index, const char* name, const char* choices, int dephault = 1)
{
    return {.index = index, .name = name, .type = PF_Param_POPUP, .dephault = (float)dephault, .choices = choices};
}

// The host sees curves and gradients alike as arbitrary data. It hands refcon back as refconPV,
// from which HandleArbitraryCallback tells the record kind, so a wrong refcon makes a default of
// the wrong kind.
constexpr ParamRow Record(PF_ParamIndex index, const char* name, A_long refcon, A_short uiHeight)
{
    // No default is named, because dephault is a plain number; the starting records come from
    // DefaultGradient and DefaultCurve.
    return {.index = index, .name = name, .type = PF_Param_ARBITRARY_DATA, .flags = SUPERVISED,
            .uiFlags = OWN_CONTROL, .uiWidth = CUSTOM_UI_WIDTH, .uiHeight = uiHeight, .refcon = refcon};
}

// A button has no value to read, so it needs SUPERVISED for the effect to learn of a press.
constexpr ParamRow Button(PF_ParamIndex index, const char* name, const char* label)
{
    // choices carries the text on the button itself, "Create Nulls", as one entry and not a list.
    return {.index = index, .name = name, .type = PF_Param_BUTTON, .flags = SUPERVISED, .choices = label};
}

// For "Variation A By" and "Variation B By". "Stagger By" spells out the same five in the same
// order and adds "Alpha", so 1 to 5 mean the same channel in all three; a change of order here has
// to be made there too.
constexpr const char* CHANNEL_CHOICES = "Brightness|Saturation|Red|Green|Blue";

using enum RenderUnit;

// The rows stand in host order, so a row moves only together with its index. More rows than
// PARAM_DECLARED_COUNT do not compile, but fewer do, and leave default rows at the end. .In gives
// the unit a value is read in and the settings field it belongs to; group, layer and button rows
// have none. Being inline, the table is one object however many files include it.
inline constexpr std::array<ParamRow, PARAM_DECLARED_COUNT> PARAM_TABLE = {{
    GroupStart(PARAM_GROUP_MORVIX, "Morvix"),
    Layer(PARAM_SOURCE_LAYER, "Source Layer (A)", PF_LayerDefault_MYSELF),
    Layer(PARAM_TARGET_LAYER, "Target Layer (B)", PF_LayerDefault_NONE),
    Slider(PARAM_TRANSFORM, "Transform", 0, 100, 0, 1, PERCENT).In(HUNDREDTHS, SETTINGS_FIELD(transform)),
    Slider(PARAM_SEED, "Seed", 0, 10000, 0, 0).In(WHOLE_NUMBER, SETTINGS_FIELD(seed)),
    GroupEnd(PARAM_GROUP_MORVIX_END),

    GroupStart(PARAM_GROUP_SOLID, "Solid Endpoints", COLLAPSED),
    Checkbox(PARAM_SHOW_SOLID, "Show Solid A / B", false).In(CHECKBOX, SETTINGS_FIELD(showSolid)),
    Slider(PARAM_FADE, "Fade", 0, 50, 15, 1, PERCENT).In(HUNDREDTHS, SETTINGS_FIELD(fade)),
    GroupEnd(PARAM_GROUP_SOLID_END),

    GroupStart(PARAM_GROUP_MOTION, "Motion"),
    WideSlider(PARAM_SCATTER, "Scatter", -100, 200, -100, 100, 0, 1, PERCENT).In(HUNDREDTHS, SETTINGS_FIELD(scatter)),
    Angle(PARAM_SWIRL_ANGLE, "Swirl Angle").In(DEGREES, SETTINGS_FIELD(swirl)),
    Slider(PARAM_STAGGER, "Stagger", -100, 100, 0, 1, PERCENT).In(HUNDREDTHS, SETTINGS_FIELD(stagger)),
    Popup(PARAM_STAGGER_BY, "Stagger By", "Brightness|Saturation|Red|Green|Blue|Alpha")
        .In(CHOICE, SETTINGS_FIELD(staggerBy)),
    Popup(PARAM_STAGGER_FROM, "Stagger From", "Source A|Target B").In(CHOICE, SETTINGS_FIELD(staggerFrom)),
    GroupEnd(PARAM_GROUP_MOTION_END),

    GroupStart(PARAM_GROUP_DENSITY, "Density"),
    WideSlider(PARAM_DENSITY, "Density", 100, 200000, 100, 100000, 20000, 0)
        .In(WHOLE_NUMBER, SETTINGS_FIELD(density)),
    Slider(PARAM_VARIATION_A, "Variation A", -100, 100, 0, 1, PERCENT).In(HUNDREDTHS, SETTINGS_FIELD(variationA)),
    Popup(PARAM_VARIATION_A_BY, "Variation A By", CHANNEL_CHOICES).In(CHOICE, SETTINGS_FIELD(variationABy)),
    Slider(PARAM_VARIATION_B, "Variation B", -100, 100, 0, 1, PERCENT).In(HUNDREDTHS, SETTINGS_FIELD(variationB)),
    Popup(PARAM_VARIATION_B_BY, "Variation B By", CHANNEL_CHOICES).In(CHOICE, SETTINGS_FIELD(variationBBy)),
    GroupEnd(PARAM_GROUP_DENSITY_END),

    GroupStart(PARAM_GROUP_PARTICLE, "Particle"),
    Slider(PARAM_SIZE, "Size", 0.5f, 100, 4, 1).In(AS_IS, SETTINGS_FIELD(size)),
    Slider(PARAM_SIZE_VARIATION, "Size Variation", 0, 100, 20, 1, PERCENT)
        .In(HUNDREDTHS, SETTINGS_FIELD(sizeVariation)),
    Record(PARAM_SCALE_OVER_LIFE, "Scale over Life", REFCON_SCALE_CURVE, CURVE_UI_HEIGHT)
        .In(RECORD, SETTINGS_FIELD(scaleOverLife)),
    Popup(PARAM_SHAPE, "Shape", "Circle|Soft Circle|Triangle|Square|Line|Curve Line|Arrow|Curved Arrow|Layer", 2)
        .In(SHAPE_CODE, SETTINGS_FIELD(shape)),
    WideSlider(PARAM_LINE_WIDTH, "Line Width", 0.5f, 50, 0.5f, 20, 2, 1).In(AS_IS, SETTINGS_FIELD(lineWidth)),
    Slider(PARAM_LINE_WIDTH_VARIATION, "Line Width Variation", 0, 100, 0, 1)
        .In(HUNDREDTHS, SETTINGS_FIELD(lineWidthVariation)),
    Checkbox(PARAM_ROUND_CAP, "Round Cap", true).In(CHECKBOX, SETTINGS_FIELD(roundCap)),
    Layer(PARAM_CUSTOM_LAYER, "Custom Layer", PF_LayerDefault_NONE),
    Popup(PARAM_TIME_TYPE, "Time Type",
          "Current Time|Start at Birth - Play Once|Start at Birth - Loop|Start at Birth - Stretch|"
          "Random - Still Frame|Random - Play Once|Random - Loop").In(TIME_TYPE_CODE, SETTINGS_FIELD(timeType)),
    Popup(PARAM_COLOR_MODE, "Color Mode", "Solid|From Emitter|Over Life|Random from Over Life", 2)
        .In(CHOICE, SETTINGS_FIELD(colorMode)),
    Record(PARAM_COLOR_GRADIENT, "Color Gradient", REFCON_GRADIENT, GRADIENT_UI_HEIGHT)
        .In(RECORD, SETTINGS_FIELD(gradient)),
    Slider(PARAM_HUE_VARIATION, "Hue Variation", 0, 100, 0, 1, PERCENT).In(HUNDREDTHS, SETTINGS_FIELD(hueVariation)),
    Slider(PARAM_OPACITY, "Opacity", 0, 100, 80, 1, PERCENT).In(HUNDREDTHS, SETTINGS_FIELD(opacity)),
    Slider(PARAM_OPACITY_VARIATION, "Opacity Variation", 0, 100, 0, 1, PERCENT)
        .In(HUNDREDTHS, SETTINGS_FIELD(opacityVariation)),
    Record(PARAM_OPACITY_OVER_LIFE, "Opacity over Life", REFCON_OPACITY_CURVE, CURVE_UI_HEIGHT)
        .In(RECORD, SETTINGS_FIELD(opacityOverLife)),
    Checkbox(PARAM_AUTO_ORIENT, "Auto-Orient", false).In(CHECKBOX, SETTINGS_FIELD(autoOrient)),
    Checkbox(PARAM_FACE_CAMERA, "Face Camera", false).In(CHECKBOX, SETTINGS_FIELD(faceCamera)),
    Angle(PARAM_ROTATION_X, "Rotation X").In(DEGREES, SETTINGS_FIELD(rotation[0])),
    Angle(PARAM_ROTATION_Y, "Rotation Y").In(DEGREES, SETTINGS_FIELD(rotation[1])),
    Angle(PARAM_ROTATION_Z, "Rotation Z").In(DEGREES, SETTINGS_FIELD(rotation[2])),
    Slider(PARAM_ROTATION_VAR_X, "Rotation Var X", 0, 360, 0, 1).In(AS_IS, SETTINGS_FIELD(rotationVariation[0])),
    Slider(PARAM_ROTATION_VAR_Y, "Rotation Var Y", 0, 360, 0, 1).In(AS_IS, SETTINGS_FIELD(rotationVariation[1])),
    Slider(PARAM_ROTATION_VAR_Z, "Rotation Var Z", 0, 360, 0, 1).In(AS_IS, SETTINGS_FIELD(rotationVariation[2])),
    Slider(PARAM_SPIN_X, "Spin X", -720, 720, 0, 1).In(AS_IS, SETTINGS_FIELD(spin[0])),
    Slider(PARAM_SPIN_Y, "Spin Y", -720, 720, 0, 1).In(AS_IS, SETTINGS_FIELD(spin[1])),
    Slider(PARAM_SPIN_Z, "Spin Z", -720, 720, 0, 1).In(AS_IS, SETTINGS_FIELD(spin[2])),
    Popup(PARAM_TRANSFER_MODE, "Transfer Mode", "Normal|Add|Screen|Multiply|Overlay|Soft Light|Hard Light|Color Burn")
        .In(CHOICE, SETTINGS_FIELD(transferMode)),
    GroupEnd(PARAM_GROUP_PARTICLE_END),

    GroupStart(PARAM_GROUP_TURBULENCE, "Turbulence"),
    Popup(PARAM_TURBULENCE_TYPE, "Type", "Curl|fBm|Ridged").In(CHOICE, SETTINGS_FIELD(turbulenceType)),
    Slider(PARAM_TURBULENCE_AMOUNT, "Amount", 0, 100, 0, 1, PERCENT).In(HUNDREDTHS, SETTINGS_FIELD(turbulenceAmount)),
    Slider(PARAM_Z_DEPTH, "Z Depth", 0, 100, 50, 1, PERCENT).In(HUNDREDTHS, SETTINGS_FIELD(zDepth)),
    Slider(PARAM_TURBULENCE_SCALE, "Scale", 0.1f, 50, 5, 1).In(AS_IS, SETTINGS_FIELD(turbulenceScale)),
    Slider(PARAM_TURBULENCE_SPEED, "Speed", 0, 200, 50, 1, PERCENT).In(HUNDREDTHS, SETTINGS_FIELD(turbulenceSpeed)),
    Angle(PARAM_EVOLUTION, "Evolution").In(RADIANS, SETTINGS_FIELD(evolution)),
    Slider(PARAM_TURBULENCE_SEED, "Seed", 0, 10000, 0, 0).In(WHOLE_NUMBER, SETTINGS_FIELD(turbulenceSeed)),
    GroupEnd(PARAM_GROUP_TURBULENCE_END),

    GroupStart(PARAM_GROUP_RENDER, "Render Setting"),
    Checkbox(PARAM_DEPTH_OF_FIELD, "Depth of Field", false, SUPERVISED).In(CHECKBOX, SETTINGS_FIELD(depthOfField)),
    GroupEnd(PARAM_GROUP_RENDER_END),

    GroupStart(PARAM_GROUP_CAMERA, "3D / Camera", COLLAPSED),
    WideSlider(PARAM_A_POSITION_X, "A Position X", -30000, 30000, -2000, 2000, 0, 1)
        .In(AS_IS, SETTINGS_FIELD(planeA.position[0])),
    WideSlider(PARAM_A_POSITION_Y, "A Position Y", -30000, 30000, -2000, 2000, 0, 1)
        .In(AS_IS, SETTINGS_FIELD(planeA.position[1])),
    WideSlider(PARAM_A_POSITION_Z, "A Position Z", -30000, 30000, -2000, 2000, 0, 1)
        .In(AS_IS, SETTINGS_FIELD(planeA.position[2])),
    Angle(PARAM_A_ROTATION_X, "A Rotation X").In(DEGREES, SETTINGS_FIELD(planeA.rotation[0])),
    Angle(PARAM_A_ROTATION_Y, "A Rotation Y").In(DEGREES, SETTINGS_FIELD(planeA.rotation[1])),
    Angle(PARAM_A_ROTATION_Z, "A Rotation Z").In(DEGREES, SETTINGS_FIELD(planeA.rotation[2])),
    WideSlider(PARAM_A_SCALE_X, "A Scale X", 0, 1000, 0, 400, 100, 1, PERCENT)
        .In(HUNDREDTHS, SETTINGS_FIELD(planeA.scale[0])),
    WideSlider(PARAM_A_SCALE_Y, "A Scale Y", 0, 1000, 0, 400, 100, 1, PERCENT)
        .In(HUNDREDTHS, SETTINGS_FIELD(planeA.scale[1])),
    WideSlider(PARAM_A_THICKNESS, "A Thickness", 0, 5000, 0, 1000, 100, 1)
        .In(AS_IS, SETTINGS_FIELD(planeA.thickness)),
    WideSlider(PARAM_B_POSITION_X, "B Position X", -30000, 30000, -2000, 2000, 0, 1)
        .In(AS_IS, SETTINGS_FIELD(planeB.position[0])),
    WideSlider(PARAM_B_POSITION_Y, "B Position Y", -30000, 30000, -2000, 2000, 0, 1)
        .In(AS_IS, SETTINGS_FIELD(planeB.position[1])),
    WideSlider(PARAM_B_POSITION_Z, "B Position Z", -30000, 30000, -2000, 2000, 0, 1)
        .In(AS_IS, SETTINGS_FIELD(planeB.position[2])),
    Angle(PARAM_B_ROTATION_X, "B Rotation X").In(DEGREES, SETTINGS_FIELD(planeB.rotation[0])),
    Angle(PARAM_B_ROTATION_Y, "B Rotation Y").In(DEGREES, SETTINGS_FIELD(planeB.rotation[1])),
    Angle(PARAM_B_ROTATION_Z, "B Rotation Z").In(DEGREES, SETTINGS_FIELD(planeB.rotation[2])),
    WideSlider(PARAM_B_SCALE_X, "B Scale X", 0, 1000, 0, 400, 100, 1, PERCENT)
        .In(HUNDREDTHS, SETTINGS_FIELD(planeB.scale[0])),
    WideSlider(PARAM_B_SCALE_Y, "B Scale Y", 0, 1000, 0, 400, 100, 1, PERCENT)
        .In(HUNDREDTHS, SETTINGS_FIELD(planeB.scale[1])),
    WideSlider(PARAM_B_THICKNESS, "B Thickness", 0, 5000, 0, 1000, 100, 1)
        .In(AS_IS, SETTINGS_FIELD(planeB.thickness)),
    Slider(PARAM_VIEW_ANGLE, "View Angle", 0, 120, 40, 1).In(AS_IS, SETTINGS_FIELD(viewAngle)),
    Button(PARAM_CONTROL_NULLS, "A/B Control Nulls", "Create Nulls"),
    GroupEnd(PARAM_GROUP_CAMERA_END),
}};

}  // namespace param_rows

using param_rows::PARAM_TABLE;
