/*
 * Projects a composition point at full resolution, then scales it to output pixels by the usable
 * downsample factors.
 */
#include "params/ScreenPoint.h"

Point2 ProjectPoint(const Point3& point, const CameraView& camera, const RenderSettings& settings)
{
    const Viewer v = MakeViewer(camera, settings);
    const ScreenPoint s = ClampedPoint(v, point.x, point.y, point.z);
    return Point2{s.sx * UsableDownsample(settings.downsampleX), s.sy * UsableDownsample(settings.downsampleY)};
}
