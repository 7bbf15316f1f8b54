// Plane placement: rotation about x first, then y, then z.
#include "particles/PlanePlacement.h"
#include <cmath>

namespace {

PlanePlacement MakePlanePlacement(const RenderSettings& settings, const float position[3], const float rotation[3],
                                  const float scale[2], float thickness)
{
    PlanePlacement placement{};
    placement.position = Point3{position[0], position[1], position[2]};
    Point3 columns[3];
    RotationMatrix(rotation[0], rotation[1], rotation[2], columns);
    placement.axisX = columns[0];
    placement.axisY = columns[1];
    placement.axisZ = columns[2];
    placement.scaleX = scale[0];
    placement.scaleY = scale[1];
    placement.thickness = thickness;
    placement.centreX = (float)settings.fullWidth / 2.0f;
    placement.centreY = (float)settings.fullHeight / 2.0f;
    return placement;
}

}  // namespace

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

PlanePlacement PlacementA(const RenderSettings& settings)
{
    return MakePlanePlacement(settings, settings.aPosition, settings.aRotation, settings.aScale, settings.aThickness);
}

PlanePlacement PlacementB(const RenderSettings& settings)
{
    return MakePlanePlacement(settings, settings.bPosition, settings.bRotation, settings.bScale, settings.bThickness);
}

Point3 PlacePoint(const PlanePlacement& placement, float x, float y, float dz)
{
    const float dx = (x - placement.centreX) * placement.scaleX;
    const float dy = (y - placement.centreY) * placement.scaleY;
    const Point3& ax = placement.axisX;
    const Point3& ay = placement.axisY;
    const Point3& az = placement.axisZ;
    return Point3{placement.centreX + placement.position.x + dx * ax.x + dy * ay.x + dz * az.x,
                  placement.centreY + placement.position.y + dx * ax.y + dy * ay.y + dz * az.y,
                  placement.position.z + dx * ax.z + dy * ay.z + dz * az.z};
}
