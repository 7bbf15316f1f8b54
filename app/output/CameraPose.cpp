// The composition camera's matrix from its position and point of interest.
#include "app/output/CameraPose.h"
#include <algorithm>
#include <cmath>

namespace hostapp {

namespace {

// Shorter than this, a direction is taken as no direction at all.
constexpr double CAMERA_MIN_LENGTH = 1e-9;

Vec3d Cross(const Vec3d& a, const Vec3d& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double Length(const Vec3d& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// v scaled to length 1, or fallback when v has no direction.
Vec3d NormalizeOr(const Vec3d& v, const Vec3d& fallback)
{
    double length = Length(v);
    if (!(length > CAMERA_MIN_LENGTH)) return fallback;
    return {v.x / length, v.y / length, v.z / length};
}

void SetRow(A_Matrix4& m, int row, const Vec3d& v, double w)
{
    m.mat[row][0] = v.x, m.mat[row][1] = v.y, m.mat[row][2] = v.z, m.mat[row][3] = w;
}

}  // namespace

A_Matrix4 CameraMatrix(const Vec3d& position, const Vec3d& pointOfInterest)
{
    Vec3d toTarget{pointOfInterest.x - position.x, pointOfInterest.y - position.y, pointOfInterest.z - position.z};
    Vec3d f = NormalizeOr(toTarget, {0.0, 0.0, 1.0});
    Vec3d r = NormalizeOr(Cross({0.0, 1.0, 0.0}, f), {1.0, 0.0, 0.0});
    Vec3d d = Cross(f, r);
    A_Matrix4 m{};
    SetRow(m, 0, r, 0.0);
    SetRow(m, 1, d, 0.0);
    SetRow(m, 2, f, 0.0);
    SetRow(m, 3, position, 1.0);
    return m;
}

double DefaultCameraZoom(int compWidth, int compHeight)
{
    return std::max(compWidth, compHeight) * 0.5 / std::tan(20.0 * M_PI / 180.0);
}

}  // namespace hostapp
