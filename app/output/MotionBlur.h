// Motion blur as hosts make it: each frame rendered at evenly spaced moments within the shutter
// and the renders averaged. Frames stay independent, so any frame renders alone.
#pragma once
#include <vector>
#include "app/output/PremultipliedFrame.h"
#include "app/project/FrameCall.h"
#include "app/output/OutputWorld.h"

namespace hostapp {

struct Shutter {
    int samples = 1;   // renders a frame averages, 1 to 256; 1 renders the frame once
    int angle = 180;   // degrees of a frame the shutter stays open, 0 to 720
    int phase = -90;   // degrees from the frame's time to the shutter's opening, -360 to 360
};

// Throws std::invalid_argument naming the option and its range for a value outside it.
void CheckShutter(const Shutter& shutter);

// The moments a frame is rendered at: the middles of samples equal slices of the open shutter,
// on a clock fineness times finer than the composition's, so each is a whole number of ticks.
struct SubframeTimes {
    A_u_long fineness = 1;
    std::vector<A_long> times;  // in ticks of the finer clock
};

// The moments of a frame of a composition with the time base, totalTime ticks long. Throws
// std::invalid_argument when the finer clock would not fit the host's 32-bit times.
SubframeTimes SubframeTimesOf(const TimeBase& time, A_long totalTime, A_long frame, const Shutter& shutter);

// The frame through the shutter: one render per sample, averaged with colour premultiplied, in
// float, laid over the background if there is one, and written once at the render's depth.
// One sample without a background is the plain render, untouched.
OutputWorld RenderThroughShutter(ProjectSession& session, A_long frame, const RenderOptions& options,
                                 const Shutter& shutter, const Background* background);

}  // namespace hostapp
