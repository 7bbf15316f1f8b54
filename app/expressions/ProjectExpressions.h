// A project's expressions at a time: the values of sliders, angles and null layers' transform
// properties, each expression given the composition, the time and the property's own value.
#pragma once
#include <vector>
#include "app/project/LayerTransform.h"
#include "app/project/ProjectSession.h"

namespace hostapp {

// A slider's or angle's value at a time in the host's units (an angle in 16.16 fixed): its keys,
// then its expression, which sees and gives degrees for an angle; the result is held to the
// slider's valid range (angles to +-32767 degrees). Throws ProjectError naming the parameter,
// the frame and the engine's message when the expression fails.
double ParamNumberAt(ProjectSession& session, const ParamTrack& track, double seconds);

// A null layer's transform property at a time, its expression applied; throws ProjectError.
std::vector<double> TransformValueAt(ProjectSession& session, int layer, TransformProperty property, double seconds);

// Evaluates every enabled expression of the parameters at each frame from first to last, so that
// a failing one is reported before anything is rendered or written.
void CheckExpressions(ProjectSession& session, A_long firstFrame, A_long lastFrame);

}  // namespace hostapp
