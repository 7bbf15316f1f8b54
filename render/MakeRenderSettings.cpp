// The per-render snapshot of the parameters, converted to render units.
#include "render/MakeRenderSettings.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "params/DefaultRecords.h"
#include "params/ParamIndex.h"
#include "params/RecordHandles.h"

namespace {

constexpr float ANGLE_TO_DEGREES = 1.0f / 65536.0f;          // 16.16 fixed-point degrees
constexpr float FIXED_ANGLE_TO_RADIANS = 2.6631614e-07f;  // 1/65536 x pi/180
constexpr float FALLBACK_FRAMES_PER_SECOND = 30.0f;

// Slider values arrive as double and are narrowed after the scaling.
float Percent(PF_ParamDef* params[], int index) { return (float)(params[index]->u.fs_d.value * 0.01); }

float Value(PF_ParamDef* params[], int index) { return (float)params[index]->u.fs_d.value; }

// Truncated toward zero; limited to the 32-bit range first so the conversion is defined.
int32_t WholeNumber(PF_ParamDef* params[], int index)
{
    const double v = params[index]->u.fs_d.value;
    if (std::isnan(v)) return 0;
    return (int32_t)std::clamp(v, (double)INT32_MIN, (double)INT32_MAX);
}

float Degrees(PF_ParamDef* params[], int index) { return (float)params[index]->u.ad.value * ANGLE_TO_DEGREES; }

int32_t Choice(PF_ParamDef* params[], int index) { return params[index]->u.pd.value; }

bool Checked(PF_ParamDef* params[], int index) { return params[index]->u.bd.value != 0; }

void Triple(PF_ParamDef* params[], int first, float (*read)(PF_ParamDef*[], int), float out[3])
{
    for (int i = 0; i < 3; ++i) out[i] = read(params, first + i);
}

// The record held by an arbitrary-data parameter, or the fallback when there is no handle
// or the host cannot lock it. A handle shorter than the record is read only as far as it reaches.
template <typename Record>
Record LockedRecord(PF_InData* in_data, PF_ParamDef* param, const Record& fallback)
{
    Record record;
    if (!ReadHandleBytes(in_data, param->u.arb_d.value, &record, sizeof(record))) return fallback;
    return record;
}

float DownsampleFactor(const PF_RationalScale& scale)
{
    return scale.den == 0 ? 1.0f : (float)scale.num / (float)scale.den;
}

// A factor of 0.001 or less leaves the size as it is.
int32_t FullSize(int32_t size, float downsample)
{
    return (int32_t)((float)size / UsableDownsample(downsample) + 0.5f);
}

// Choice 2 of "Time Type" is code 3: code 2 is not used.
int32_t TimeTypeFromChoice(int32_t choice) { return choice <= 1 ? choice : choice + 1; }

}  // namespace

void MakeRenderSettings(PF_ParamDef* params[], const PF_LayerDef* output, PF_InData* in_data,
                        RenderSettings* settings)
{
    RenderSettings& s = *settings;
    std::memset(&s, 0, sizeof(s));
    s.transform = Percent(params, PARAM_TRANSFORM);
    s.showSolid = Checked(params, PARAM_SHOW_SOLID);
    s.fade = Percent(params, PARAM_FADE);
    s.scatter = Percent(params, PARAM_SCATTER);
    s.swirl = Degrees(params, PARAM_SWIRL_ANGLE);
    s.stagger = Percent(params, PARAM_STAGGER);
    s.staggerBy = Choice(params, PARAM_STAGGER_BY);
    s.staggerFrom = Choice(params, PARAM_STAGGER_FROM);
    s.variationA = Percent(params, PARAM_VARIATION_A);
    s.variationABy = Choice(params, PARAM_VARIATION_A_BY);
    s.variationB = Percent(params, PARAM_VARIATION_B);
    s.variationBBy = Choice(params, PARAM_VARIATION_B_BY);
    s.density = WholeNumber(params, PARAM_DENSITY);
    s.seed = WholeNumber(params, PARAM_SEED);
    Triple(params, PARAM_A_POSITION_X, Value, s.aPosition);
    Triple(params, PARAM_A_ROTATION_X, Degrees, s.aRotation);
    s.aScale[0] = Percent(params, PARAM_A_SCALE_X);
    s.aScale[1] = Percent(params, PARAM_A_SCALE_Y);
    s.aThickness = Value(params, PARAM_A_THICKNESS);
    Triple(params, PARAM_B_POSITION_X, Value, s.bPosition);
    Triple(params, PARAM_B_ROTATION_X, Degrees, s.bRotation);
    s.bScale[0] = Percent(params, PARAM_B_SCALE_X);
    s.bScale[1] = Percent(params, PARAM_B_SCALE_Y);
    s.bThickness = Value(params, PARAM_B_THICKNESS);
    s.viewAngle = Value(params, PARAM_VIEW_ANGLE);
    s.turbulenceType = Choice(params, PARAM_TURBULENCE_TYPE);
    s.turbulenceAmount = Percent(params, PARAM_TURBULENCE_AMOUNT);
    s.turbulenceScale = Value(params, PARAM_TURBULENCE_SCALE);
    s.evolution = (float)params[PARAM_EVOLUTION]->u.ad.value * FIXED_ANGLE_TO_RADIANS;
    s.turbulenceSpeed = Percent(params, PARAM_TURBULENCE_SPEED);
    s.zDepth = Percent(params, PARAM_Z_DEPTH);
    s.turbulenceSeed = WholeNumber(params, PARAM_TURBULENCE_SEED);
    s.size = Value(params, PARAM_SIZE);
    s.sizeVariation = Percent(params, PARAM_SIZE_VARIATION);
    s.shape = Choice(params, PARAM_SHAPE) + 1;
    s.lineWidth = Value(params, PARAM_LINE_WIDTH);
    s.lineWidthVariation = Percent(params, PARAM_LINE_WIDTH_VARIATION);
    s.roundCap = Checked(params, PARAM_ROUND_CAP);
    s.timeType = TimeTypeFromChoice(Choice(params, PARAM_TIME_TYPE));
    s.colorMode = Choice(params, PARAM_COLOR_MODE);
    s.hueVariation = Percent(params, PARAM_HUE_VARIATION);
    s.opacity = Percent(params, PARAM_OPACITY);
    s.opacityVariation = Percent(params, PARAM_OPACITY_VARIATION);
    Triple(params, PARAM_ROTATION_X, Degrees, s.rotation);
    Triple(params, PARAM_ROTATION_VAR_X, Value, s.rotationVariation);
    Triple(params, PARAM_SPIN_X, Value, s.spin);
    s.autoOrient = Checked(params, PARAM_AUTO_ORIENT);
    s.faceCamera = Checked(params, PARAM_FACE_CAMERA);

    s.gradient = LockedRecord(in_data, params[PARAM_COLOR_GRADIENT], DefaultGradient());
    s.opacityOverLife = LockedRecord(in_data, params[PARAM_OPACITY_OVER_LIFE], DefaultCurve(CURVE_TOP_OPACITY));
    s.scaleOverLife = LockedRecord(in_data, params[PARAM_SCALE_OVER_LIFE], DefaultCurve(CURVE_TOP_SCALE));

    s.transferMode = Choice(params, PARAM_TRANSFER_MODE);
    s.depthOfField = Checked(params, PARAM_DEPTH_OF_FIELD);
    s.timeSeconds = in_data->time_scale > 0 ? (float)in_data->current_time / (float)in_data->time_scale : 0.0f;
    s.framesPerSecond = in_data->time_scale >= 1 && in_data->time_step >= 1
                            ? (float)in_data->time_scale / (float)in_data->time_step
                            : FALLBACK_FRAMES_PER_SECOND;
    s.outputWidth = output->width;
    s.outputHeight = output->height;
    s.downsampleX = DownsampleFactor(in_data->downsample_x);
    s.downsampleY = DownsampleFactor(in_data->downsample_y);
    s.fullWidth = FullSize(s.outputWidth, s.downsampleX);
    s.fullHeight = FullSize(s.outputHeight, s.downsampleY);
}
