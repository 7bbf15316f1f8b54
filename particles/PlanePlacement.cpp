// Plane placement: rotation about x first, then y, then z.
#include "particles/PlanePlacement.h"
#include <cmath>

// Builds a plane's placement once, then maps layer points through it without further trigonometry.
// MakePlanePlacement keeps the columns from RotationMatrix as the plane's axes, and PlacePoint
// sums the offsets along them. A z angle of 90 degrees, for example, turns the x axis into (0, 1,
// 0).
void RotationMatrix(float degreesX, float degreesY, float degreesZ, Point3 columns[3])
{
    const float x = degreesX * PLACEMENT_DEGREES_TO_RADIANS;
    const float y = degreesY * PLACEMENT_DEGREES_TO_RADIANS;
    const float z = degreesZ * PLACEMENT_DEGREES_TO_RADIANS;
    const float sX = std::sin(x), cX = std::cos(x);
    const float sY = std::sin(y), cY = std::cos(y);
    const float sZ = std::sin(z), cZ = std::cos(z);
    columns[0] = Point3{cY * cZ, cY * sZ, -sY};
    columns[1] = Point3{sX * sY * cZ - cX * sZ, sX * sY * sZ + cX * cZ, sX * cY};
    columns[2] = Point3{cX * sY * cZ + sX * sZ, cX * sY * sZ - sX * cZ, cX * cY};
}

PlanePlacement MakePlanePlacement(const PlaneSettings& plane, const RenderSettings& settings)
{
    PlanePlacement placement{};
    placement.position = Point3{plane.position[0], plane.position[1], plane.position[2]};
    Point3 columns[3];
    RotationMatrix(plane.rotation[0], plane.rotation[1], plane.rotation[2], columns);
    placement.axisX = columns[0];
    placement.axisY = columns[1];
    placement.axisZ = columns[2];
    placement.scaleX = plane.scale[0];
    placement.scaleY = plane.scale[1];
    placement.thickness = plane.thickness;
    // Converting before the division keeps the half pixel of odd sizes: 1081 gives 540.5.
    placement.centreX = (float)settings.fullWidth / 2.0f;
    placement.centreY = (float)settings.fullHeight / 2.0f;
    return placement;
}

Point3 PlacePoint(const PlanePlacement& placement, float x, float y, float dz)
{
    // Scale comes first, about the frame centre, then rotation, then position, so the frame centre
    // at dz = 0 moves by the position alone. dz is not scaled and runs along the turned plane's
    // normal.
    const float dx = (x - placement.centreX) * placement.scaleX;
    const float dy = (y - placement.centreY) * placement.scaleY;
    const Point3& ax = placement.axisX;
    const Point3& ay = placement.axisY;
    const Point3& az = placement.axisZ;
    return Point3{placement.centreX + placement.position.x + dx * ax.x + dy * ay.x + dz * az.x,
                  placement.centreY + placement.position.y + dx * ax.y + dy * ay.y + dz * az.y,
                  placement.position.z + dx * ax.z + dy * ay.z + dz * az.z};
}
