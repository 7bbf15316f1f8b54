// Where the plane of layer A or B sits in 3D: an offset, a rotation and a scale
// about the frame centre, and the plane's thickness.
#pragma once
#include "params/Angles.h"
#include "params/RenderSettings.h"
#include "particles/ParticleState.h"

struct PlanePlacement {
    Point3 position;                   // full-resolution pixels from the layer's natural place
    Point3 axisX, axisY, axisZ;        // rotation matrix columns: the images of the unit axes
    float scaleX, scaleY;              // factors (1 = 100 %)
    float thickness;                   // full-resolution pixels
    float centreX, centreY;            // frame centre the plane turns and scales about
};

// Rz(Z) x Ry(Y) x Rx(X) from angles in degrees, as its three columns.
void RotationMatrix(float degreesX, float degreesY, float degreesZ, Point3 columns[3]);

// The placement of plane A or B (settings.planeA or settings.planeB) in this frame.
PlanePlacement MakePlanePlacement(const PlaneSettings& plane, const RenderSettings& settings);

// A layer point (x, y) in full-resolution pixels, at depth offset dz from its plane.
Point3 PlacePoint(const PlanePlacement& placement, float x, float y, float dz);
