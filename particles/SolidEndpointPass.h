// The solid planes of layers A and B, cross-faded against the particles by "Transform".
#pragma once
#include "AE_Effect.h"
#include "params/CameraView.h"
#include "params/LayerView.h"
#include "params/RenderSettings.h"
#include "particles/PlanePlacement.h"

struct PlaneOpacities {
    float a, b;
};

// A fades out over the first "Fade" of "Transform", B fades in over the last.
PlaneOpacities SolidPlaneOpacities(const RenderSettings& settings);

// Draws the layer as a plane placed as the particles' end points are, underneath what the
// output already holds; nothing when it cannot be drawn (no pixels, degenerate placement).
// The output has the layer's pixel format.
void DrawSolidPlane(const RenderSettings& settings, PF_LayerDef& output, const CameraView& camera,
                    const LayerView& layer, const PlanePlacement& placement, float opacity);

// Draws A, then B, each underneath what the output already holds, when "Show Solid A / B"
// is on, checking each layer out only when its plane is seen. A plane that cannot be drawn
// (refused checkout, no pixels, degenerate placement) is skipped silently.
void SolidEndpointPass(const RenderSettings& settings, PF_InData* in_data, PF_LayerDef* output,
                       PF_PixelFormat format, const CameraView& camera);
