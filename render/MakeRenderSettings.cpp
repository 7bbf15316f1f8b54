// The per-render snapshot of the parameters, converted to render units.
#include "render/MakeRenderSettings.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "params/DefaultRecords.h"
#include "params/ParamTable.h"
#include "params/RecordHandles.h"

namespace {

constexpr float FIXED_ANGLE_TO_DEGREES = 1.0f / 65536.0f;  // 16.16 fixed-point degrees
constexpr float FIXED_ANGLE_TO_RADIANS = 2.6631614e-07f;   // 1/65536 x pi/180
constexpr float FALLBACK_FRAMES_PER_SECOND = 30.0f;

// Truncated toward zero; limited to the 32-bit range first so the conversion is defined.
int32_t WholeNumber(double v)
{
    if (std::isnan(v)) return 0;
    return (int32_t)std::clamp(v, (double)INT32_MIN, (double)INT32_MAX);
}

// Choice 2 of "Time Type" is code 3: code 2 is not used.
int32_t TimeTypeFromChoice(int32_t choice) { return choice <= 1 ? choice : choice + 1; }

// The record held by an arbitrary-data parameter, or the new record of its kind when there is no
// handle or the host cannot lock it. A handle shorter than the record is read only as far as it reaches.
void CopyRecord(PF_InData* in_data, const ParamRow& row, const PF_ParamDef& param, void* field)
{
    const RecordKind kind = RecordKindOfRefcon(RefconPointer(row.refcon));
    if (ReadHandleBytes(in_data, param.u.arb_d.value, field, RecordSize(kind))) return;
    if (kind.gradient)
        *static_cast<GradientRecord*>(field) = DefaultGradient();
    else
        *static_cast<CurveRecord*>(field) = DefaultCurve(kind.top);
}

template <typename T>
void Store(void* field, T value)
{
    std::memcpy(field, &value, sizeof value);
}

// One parameter's value, converted as its row says, into its field. Slider values arrive as
// double and are narrowed after the scaling.
void ReadParam(PF_InData* in_data, const ParamRow& row, const PF_ParamDef& param, void* field)
{
    switch (row.unit) {
    case RenderUnit::NONE: return;
    case RenderUnit::AS_IS: return Store(field, (float)param.u.fs_d.value);
    case RenderUnit::HUNDREDTHS: return Store(field, (float)(param.u.fs_d.value * 0.01));
    case RenderUnit::WHOLE_NUMBER: return Store(field, WholeNumber(param.u.fs_d.value));
    case RenderUnit::DEGREES: return Store(field, (float)param.u.ad.value * FIXED_ANGLE_TO_DEGREES);
    case RenderUnit::RADIANS: return Store(field, (float)param.u.ad.value * FIXED_ANGLE_TO_RADIANS);
    case RenderUnit::CHOICE: return Store(field, (int32_t)param.u.pd.value);
    case RenderUnit::SHAPE_CODE: return Store(field, (int32_t)param.u.pd.value + 1);
    case RenderUnit::TIME_TYPE_CODE: return Store(field, TimeTypeFromChoice(param.u.pd.value));
    case RenderUnit::CHECKBOX: return Store(field, param.u.bd.value != 0);
    case RenderUnit::RECORD: return CopyRecord(in_data, row, param, field);
    }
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

}  // namespace

void MakeRenderSettings(PF_ParamDef* params[], const PF_LayerDef* output, PF_InData* in_data,
                        RenderSettings* settings)
{
    RenderSettings& s = *settings;
    std::memset(&s, 0, sizeof(s));
    char* fields = reinterpret_cast<char*>(&s);
    for (const ParamRow& row : PARAM_TABLE)
        if (row.unit != RenderUnit::NONE) ReadParam(in_data, row, *params[row.index], fields + row.field);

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
