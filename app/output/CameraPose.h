// The composition camera's matrix from its position and point of interest.
#pragma once
#include "A.h"

namespace hostapp {

struct Vec3d {
    double x, y, z;
};

// Row vectors with the translation in the last row: the rows are the camera's right r,
// down d and forward f axes and its position, with f = normalize(pointOfInterest - position),
// r = normalize(cross((0, 1, 0), f)) and d = cross(f, r). A camera on its point of interest
// looks along +z; one looking straight up or down keeps r = (1, 0, 0), so the matrix is never
// singular or NaN.
A_Matrix4 CameraMatrix(const Vec3d& position, const Vec3d& pointOfInterest);

// The zoom at which the camera sees a W x H composition as the effect's own perspective
// does at its default "View Angle" of 40 degrees: max(W, H) / 2 / tan(20 degrees).
double DefaultCameraZoom(int compWidth, int compHeight);

}  // namespace hostapp
