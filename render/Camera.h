// The composition camera of the frame and its depth-of-field values, asked of the host.
#pragma once
#include "AE_Effect.h"
#include "AE_GeneralPlug.h"
#include "params/CameraView.h"
#include "params/RenderSettings.h"

// Without a usable camera (Premiere Pro, a missing suite or camera, a failed call) the
// view reports none; nothing here fails the render.
CameraView GetCameraView(const PF_InData* in_data, const RenderSettings& settings);

// One value of a camera stream at a composition time; 0 when any call fails.
float ReadCameraStream(const AEGP_StreamSuite11* streams, AEGP_LayerH camera, AEGP_LayerStream which,
                       const A_Time& compTime);
