// One composition point seen on screen: through the composition's camera, or through the
// effect's own perspective about the frame centre when there is none. The particles' projection
// and the corners of the solid planes share it.
#pragma once
#include <cmath>
#include <cstdint>
#include "params/CameraView.h"
#include "params/Points.h"
#include "params/RenderSettings.h"

constexpr float PROJECTION_HALF_ANGLE = 0.008726647f;  // pi / 360: the tangent is of half the view angle
constexpr float PROJECTION_MIN_VIEW_ANGLE = 0.5f;      // degrees; below this the view is orthographic
constexpr float PROJECTION_NEAR_FLOOR = 0.05f;         // of the focal length: at most 20 times larger
constexpr float PROJECTION_MIN_DEPTH = 0.1f;           // camera-space depth of the nearest drawn point

// What the projection needs of the camera or of the effect's own perspective, once per frame.
struct Viewer {
    const CameraView* camera;
    float planeDistance;  // with a camera
    float view[3][3];     // the view matrix's upper 3 x 3 part, single precision
    float focal;          // without a camera; 0 for the orthographic view
    float halfW, halfH;
};

inline Viewer MakeViewer(const CameraView& camera, const RenderSettings& settings)
{
    Viewer v{};
    v.camera = &camera;
    v.planeDistance = (float)camera.imagePlaneDistance;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) v.view[r][c] = (float)camera.viewMatrix[r][c];
    v.halfW = (float)settings.fullWidth * 0.5f;
    v.halfH = (float)settings.fullHeight * 0.5f;
    if (settings.viewAngle >= PROJECTION_MIN_VIEW_ANGLE) {
        const int32_t longer = settings.fullWidth > settings.fullHeight ? settings.fullWidth : settings.fullHeight;
        v.focal = (float)longer * 0.5f / std::tan(settings.viewAngle * PROJECTION_HALF_ANGLE);
    }
    return v;
}

// Points farther back shrink toward the centre, nearer ones grow up to the floor.
inline float PerspectiveScale(const Viewer& v, float z)
{
    if (v.focal == 0.0f) return 1.0f;
    return v.focal / std::fmax(v.focal + z, PROJECTION_NEAR_FLOOR * v.focal);
}

inline Point3 ToCamera(const CameraView& c, float x, float y, float z)
{
    const double(&m)[4][4] = c.viewMatrix;
    return Point3{(float)(x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0]),
                  (float)(x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1]),
                  (float)(x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2])};
}

// A point on screen with its scale; depth is camera-space Z, or z without a camera.
struct ScreenPoint {
    float sx, sy, depth, scale;
};

inline ScreenPoint CameraPoint(const Viewer& v, Point3 c)
{
    const float s = v.planeDistance / c.z;
    return ScreenPoint{s * c.x + v.camera->centerX, s * c.y + v.camera->centerY, c.z, s};
}

inline ScreenPoint OwnPoint(const Viewer& v, float x, float y, float z)
{
    const float s = PerspectiveScale(v, z);
    return ScreenPoint{(x - v.halfW) * s + v.halfW, (y - v.halfH) * s + v.halfH, z, s};
}

// Trail points and plane corners near or behind the camera are held at the nearest depth.
inline ScreenPoint ClampedPoint(const Viewer& v, float x, float y, float z)
{
    if (!v.camera->hasCamera) return OwnPoint(v, x, y, z);
    Point3 c = ToCamera(*v.camera, x, y, z);
    c.z = std::fmax(c.z, PROJECTION_MIN_DEPTH);
    return CameraPoint(v, c);
}

// A composition point in output pixels.
Point2 ProjectPoint(const Point3& point, const CameraView& camera, const RenderSettings& settings);
