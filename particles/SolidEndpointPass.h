// The solid planes of layers A and B, cross-faded against the particles by "Transform".
#pragma once
#include "AE_Effect.h"
#include "params/RenderSettings.h"
#include "render/CameraView.h"

// Draws A, then B, each underneath what the output already holds, when "Show Solid A / B"
// is on. A plane that cannot be drawn (refused checkout, no pixels, degenerate placement)
// is skipped silently.
void SolidEndpointPass(const RenderSettings& settings, PF_InData* in_data, PF_LayerDef* output,
                       PF_PixelFormat format, const CameraView& camera);
