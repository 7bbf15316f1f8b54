// The custom layer's length: the effect layer's own length until the project is asked.
#include "raster/LayerFrameDuration.h"

int32_t CustomLayerDuration(PF_InData* in_data)
{
    const int32_t duration = in_data->total_time;
    return duration < 1 ? 1 : duration;
}
