// Camera layers of a project, their animated fields and their value at a time.
#include "app/render/CameraLayer.h"
#include <mutex>
#include "app/project/Keyframes.h"
#include "app/project/LayerKinds.h"

namespace {

// Reads a project's "camera" entry into animated fields and samples them at a given time.
// ReadCameraLayer stores a field as parallel lists of times and values, with defaults for absent
// fields drawn from the composition, and CameraAt blends the two keys around the asked time. When
// a project is loaded, LoadCameraLayer runs the same reader on the entry. The readers pass a
// JsonPlace down, so that a failure can point at the exact element.
constexpr double CAMERA_DEFAULT_APERTURE = 25.0;
// Bounds vector coordinates in both directions, and is the upper limit of zoom, focus distance and
// aperture.
constexpr double CAMERA_MAX_DISTANCE = 1e6;

double Lerp(double a, double b, double t) { return a + (b - a) * t; }
Vec3d Lerp(const Vec3d& a, const Vec3d& b, double t) { return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t)}; }
// A switch holds its left key's value across the segment. Without this overload a bool would
// convert to the double version, and a blend from false to true at fraction 0.1 would give 0.1,
// which reads as true.
bool Lerp(bool a, bool, double) { return a; }

template <typename T>
T ValueAt(const Animated<T>& animated, double seconds)
{
    // Needs at least one key, and as many values as times, because the segment's indices go
    // straight into values. ReadAnimated and ReadField produce lists of that form.
    const KeySegment s = FindSegment(animated.times, seconds);
    return Lerp(animated.values[s.left], animated.values[s.right], s.fraction);
}

Vec3d ReadVector(const nlohmann::json& value, const JsonPlace& place)
{
    const nlohmann::json& array = RequireArray(value, place);
    // The three lines below index the array, so this check has to come first.
    if (array.size() != 3) place.Fail("expected three numbers [x, y, z], got " + Describe(value));
    return {RequireNumberIn(array[0], place.Element(0), -CAMERA_MAX_DISTANCE, CAMERA_MAX_DISTANCE),
            RequireNumberIn(array[1], place.Element(1), -CAMERA_MAX_DISTANCE, CAMERA_MAX_DISTANCE),
            RequireNumberIn(array[2], place.Element(2), -CAMERA_MAX_DISTANCE, CAMERA_MAX_DISTANCE)};
}

bool ReadSwitch(const nlohmann::json& value, const JsonPlace& place)
{
    if (!value.is_boolean()) place.Fail("expected true or false, got " + Describe(value));
    return value.get<bool>();
}

// A field's value, or its keys, each value read by read(value, place).
template <typename T, typename Read>
Animated<T> ReadAnimated(const nlohmann::json& value, const JsonPlace& place, Read read)
{
    // A plain value becomes one key at time 0, so constant and animated fields share the ValueAt
    // path. An object is always taken as the keyed form.
    if (!value.is_object()) return Animated<T>{{0.0}, {read(value, place)}};
    RejectUnknownKeys(value, place, {"keys"});
    const JsonPlace keysPlace = place.Member("keys");
    // Checked before value["keys"], since nlohmann's const operator[] must not be used with an
    // absent key.
    if (!value.contains("keys")) keysPlace.Fail("missing; expected [[seconds, value], ...]");
    const nlohmann::json& keys = RequireArray(value["keys"], keysPlace);
    // An empty list would leave ValueAt nothing to index.
    if (keys.empty()) keysPlace.Fail("expected at least one key [seconds, value]");
    Animated<T> animated;
    for (size_t i = 0; i < keys.size(); ++i) {
        const JsonPlace keyPlace = keysPlace.Element(i);
        const nlohmann::json& key = RequireArray(keys[i], keyPlace);
        if (key.size() != 2) keyPlace.Fail("expected [seconds, value], got " + Describe(key));
        double seconds = RequireNumber(key[0], keyPlace.Element(0));
        // Times must rise strictly: keys at 0, 2 and 2 fail at the third. Writing it as !(a > b)
        // also refuses a NaN. The first key has no predecessor and may have any time.
        if (!animated.times.empty() && !(seconds > animated.times.back()))
            keyPlace.Element(0).Fail("expected a time later than the key before, " + FormatNumber(animated.times.back()));
        animated.times.push_back(seconds);
        animated.values.push_back(read(key[1], keyPlace.Element(1)));
    }
    return animated;
}

template <typename T, typename Read>
Animated<T> ReadField(const nlohmann::json& camera, const JsonPlace& place, const char* name, T fallback, Read read)
{
    // An absent field turns into a constant and skips the reader, so the fallback isn't
    // range-checked.
    if (!camera.contains(name)) return Animated<T>{{0.0}, {fallback}};
    return ReadAnimated<T>(camera[name], place.Member(name), read);
}

auto DistanceIn(double low)
{
    // Captures low by value, as the returned reader outlives this call.
    return [low](const nlohmann::json& value, const JsonPlace& place) {
        return RequireNumberIn(value, place, low, CAMERA_MAX_DISTANCE);
    };
}

// Looks only for the key; RequireObject in ReadCameraLayer judges its value.
bool IsCameraEntry(const nlohmann::json& entry) { return entry.contains("camera"); }

ProjectLayer LoadCameraLayer(const nlohmann::json& entry, const LayerContext& context)
{
    RejectUnknownKeys(entry, context.place, {"name", "camera"});
    // Called for its checks alone: the parsed camera is dropped here, and a bad field stops the
    // load. Expects an entry that IsCameraEntry accepted, because entry["camera"] must exist.
    ReadCameraLayer(entry["camera"], context.place.Member("camera"), context.composition);
    ProjectLayer layer;
    layer.kind = "camera";
    return layer;
}

}  // namespace

CameraLayer ReadCameraLayer(const nlohmann::json& camera, const JsonPlace& place, const Composition& composition)
{
    RequireObject(camera, place);
    RejectUnknownKeys(camera, place, {"position", "pointOfInterest", "zoom", "depthOfField", "focusDistance", "aperture"});
    const double zoom = DefaultCameraZoom(composition.width, composition.height);
    const double cx = composition.width * 0.5, cy = composition.height * 0.5;
    CameraLayer layer;
    // Zoom is read first because two defaults below depend on it. Its lower bound is 1, while
    // focus distance and aperture may go down to 0.
    layer.zoom = ReadField(camera, place, "zoom", zoom, DistanceIn(1.0));
    // For an animated zoom the defaults use its value at time 0 and don't follow it afterwards. In
    // a 1920 x 1080 composition with zoom 2000, the camera stands at (960, 540, -2000), looks at
    // (960, 540, 0) and focuses at 2000.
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
    return CameraState{ValueAt(camera.position, seconds), ValueAt(camera.pointOfInterest, seconds),
                       ValueAt(camera.zoom, seconds), ValueAt(camera.depthOfField, seconds),
                       ValueAt(camera.focusDistance, seconds), ValueAt(camera.aperture, seconds)};
}

void RegisterCameraLayerKind()
{
    static std::once_flag once;
    // RunRender calls this on every run, before LoadProject; the flag keeps the kind from being
    // registered twice in one process.
    std::call_once(once, [] { RegisterLayerKind(LayerKind{"camera", IsCameraEntry, LoadCameraLayer}); });
}

int TopmostCameraLayer(const Project& project)
{
    // The lowest index wins when there are several cameras. Callers must test for -1 before using
    // the result as an index.
    for (size_t i = 0; i < project.layers.size(); ++i)
        if (project.layers[i].kind == "camera") return (int)i;
    return -1;
}
