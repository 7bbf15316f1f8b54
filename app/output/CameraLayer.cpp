// Camera layers of a project, their animated fields and their value at a time.
#include "app/output/CameraLayer.h"
#include <mutex>
#include <type_traits>
#include "app/project/LayerKinds.h"

namespace hostapp {

namespace {

constexpr double CAMERA_DEFAULT_APERTURE = 25.0;
constexpr double CAMERA_MAX_DISTANCE = 1e6;

}  // namespace

// In the namespace of Vec3d, where ValueAt finds it.
static Vec3d Lerp(const Vec3d& a, const Vec3d& b, double t)
{
    // These calls take the overload for plain numbers, not this one.
    return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t)};
}

namespace {

Vec3d ReadVector(const nlohmann::json& value, const JsonPlace& place)
{
    const nlohmann::json& array = RequireArray(value, place);
    if (array.size() != 3) place.Fail("expected three numbers [x, y, z], got " + Describe(value));
    return {RequireNumberIn(array[0], place.Element(0), -CAMERA_MAX_DISTANCE, CAMERA_MAX_DISTANCE),
            RequireNumberIn(array[1], place.Element(1), -CAMERA_MAX_DISTANCE, CAMERA_MAX_DISTANCE),
            RequireNumberIn(array[2], place.Element(2), -CAMERA_MAX_DISTANCE, CAMERA_MAX_DISTANCE)};
}

// Numbers such as 0 and 1 are rejected, not converted.
bool ReadSwitch(const nlohmann::json& value, const JsonPlace& place)
{
    if (!value.is_boolean()) place.Fail("expected true or false, got " + Describe(value));
    return value.get<bool>();
}

// An absent field becomes a constant. A present one goes to ReadAnimated, with read to turn JSON
// into a T; the flag passed is false for bool, which has nothing between its two values.
template <typename T, typename Read>
Animated<T> ReadField(const nlohmann::json& camera, const JsonPlace& place, const char* name, T fallback, Read read)
{
    if (!camera.contains(name)) return Constant<T>(fallback);
    return ReadAnimated<T>(camera[name], place.Member(name), !std::is_same_v<T, bool>, read);
}

auto DistanceIn(double low)
{
    // low is copied into the lambda, which is called after DistanceIn has returned.
    return [low](const nlohmann::json& value, const JsonPlace& place) {
        return RequireNumberIn(value, place, low, CAMERA_MAX_DISTANCE);
    };
}

// The key alone decides; what it holds is checked on loading.
bool IsCameraEntry(const nlohmann::json& entry) { return entry.contains("camera"); }

ProjectLayer LoadCameraLayer(const nlohmann::json& entry, const LayerContext& context)
{
    RejectUnknownKeys(entry, context.place, {"name", "camera"});
    // The result is dropped, but reading it makes a faulty camera fail while the project loads.
    // The layer itself keeps just its kind, by which TopmostCameraLayer finds it.
    ReadCameraLayer(entry["camera"], context.place.Member("camera"), context.composition);
    ProjectLayer layer;
    layer.kind = "camera";
    return layer;
}

}  // namespace

// Zoom is read first because the default position and focus distance depend on it. In a 1920 x
// 1080 composition the default zoom is 960 / tan(20 degrees), about 2637.6, so the camera stands
// at (960, 540, -2637.6); with a zoom of 1000 it stands at z = -1000.
CameraLayer ReadCameraLayer(const nlohmann::json& camera, const JsonPlace& place, const Composition& composition)
{
    RequireObject(camera, place);
    RejectUnknownKeys(camera, place, {"position", "pointOfInterest", "zoom", "depthOfField", "focusDistance", "aperture"});
    const double zoom = DefaultCameraZoom(composition.width, composition.height);
    const double cx = composition.width * 0.5, cy = composition.height * 0.5;
    CameraLayer layer;
    layer.zoom = ReadField(camera, place, "zoom", zoom, DistanceIn(1.0));
    // An animated zoom counts with its value at 0 seconds, so its later keys move neither the
    // default position nor the default focus distance.
    const double zoomAtStart = ValueAt(layer.zoom, 0.0);
    layer.position = ReadField(camera, place, "position", Vec3d{cx, cy, -zoomAtStart}, ReadVector);
    layer.pointOfInterest = ReadField(camera, place, "pointOfInterest", Vec3d{cx, cy, 0.0}, ReadVector);
    layer.depthOfField = ReadField(camera, place, "depthOfField", false, ReadSwitch);
    layer.focusDistance = ReadField(camera, place, "focusDistance", zoomAtStart, DistanceIn(0.0));
    layer.aperture = ReadField(camera, place, "aperture", CAMERA_DEFAULT_APERTURE, DistanceIn(0.0));
    return layer;
}

CameraState CameraAt(const CameraLayer& camera, double seconds)
{
    // Values go in by the order of CameraState's fields; several are doubles, so swapping two of
    // those would still compile.
    return CameraState{ValueAt(camera.position, seconds), ValueAt(camera.pointOfInterest, seconds),
                       ValueAt(camera.zoom, seconds), ValueAt(camera.depthOfField, seconds),
                       ValueAt(camera.focusDistance, seconds), ValueAt(camera.aperture, seconds)};
}

void RegisterCameraLayerKind()
{
    static std::once_flag once;
    std::call_once(once, [] { RegisterLayerKind(LayerKind{"camera", IsCameraEntry, LoadCameraLayer}); });
}

int TopmostCameraLayer(const Project& project)
{
    for (size_t i = 0; i < project.layers.size(); ++i)
        if (project.layers[i].kind == "camera") return (int)i;
    return -1;
}

}  // namespace hostapp
