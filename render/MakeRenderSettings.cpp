// The per-render snapshot of the parameters, converted to render units.
#include "render/MakeRenderSettings.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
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
void CopyRecord(PF_InData* in_data, A_long refcon, const PF_ParamDef& param, void* field)
{
    const RecordKind kind = RecordKindOfRefcon(RefconPointer(refcon));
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

// Row I's value, converted as the row says, into its field; the unit and the field are
// constants, so each row compiles to its own read. Slider values arrive as double and are
// narrowed after the scaling.
template <size_t I>
void ReadRow(PF_InData* in_data, PF_ParamDef* params[], char* fields)
{
    constexpr ParamRow row = PARAM_TABLE[I];
    if constexpr (row.unit == RenderUnit::NONE) return;
    const PF_ParamDef& param = *params[row.index];
    void* field = fields + row.field;
    if constexpr (row.unit == RenderUnit::AS_IS) Store(field, (float)param.u.fs_d.value);
    if constexpr (row.unit == RenderUnit::HUNDREDTHS) Store(field, (float)(param.u.fs_d.value * 0.01));
    if constexpr (row.unit == RenderUnit::WHOLE_NUMBER) Store(field, WholeNumber(param.u.fs_d.value));
    if constexpr (row.unit == RenderUnit::DEGREES) Store(field, (float)param.u.ad.value * FIXED_ANGLE_TO_DEGREES);
    if constexpr (row.unit == RenderUnit::RADIANS) Store(field, (float)param.u.ad.value * FIXED_ANGLE_TO_RADIANS);
    if constexpr (row.unit == RenderUnit::CHOICE) Store(field, (int32_t)param.u.pd.value);
    if constexpr (row.unit == RenderUnit::SHAPE_CODE) Store(field, (int32_t)param.u.pd.value + 1);
    if constexpr (row.unit == RenderUnit::TIME_TYPE_CODE) Store(field, TimeTypeFromChoice(param.u.pd.value));
    if constexpr (row.unit == RenderUnit::CHECKBOX) Store(field, param.u.bd.value != 0);
    if constexpr (row.unit == RenderUnit::RECORD) CopyRecord(in_data, row.refcon, param, field);
}

template <size_t... I>
void ReadRows(PF_InData* in_data, PF_ParamDef* params[], char* fields, std::index_sequence<I...>)
{
    (ReadRow<I>(in_data, params, fields), ...);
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
    ReadRows(in_data, params, reinterpret_cast<char*>(&s), std::make_index_sequence<PARAM_TABLE.size()>());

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
