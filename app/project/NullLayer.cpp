/*
 * Reads a null layer's entry into a ProjectLayer that carries a transform and no image.
 * LoadNullLayer checks the entry's keys, ReadLayerTransform walks the table of properties, and
 * ReadChannel turns each one into an animated value with an optional expression. Properties that
 * the entry leaves out get defaults that depend on the composition's size.
 */
#include "app/project/NullLayer.h"
#include <string>

namespace hostapp {

// Indexed by TransformProperty, so the rows must keep the order of that enum, as must the defaults
// in ReadLayerTransform.
const TransformPropertyInfo TRANSFORM_PROPERTIES[TRANSFORM_PROPERTY_COUNT] = {
    {"position", 3}, {"scale", 3}, {"xRotation", 0}, {"yRotation", 0}, {"zRotation", 0},
};

namespace {

// Far beyond any composition, and well inside what the effect's parameters take.
constexpr double TRANSFORM_LIMIT = 1e6;

// An angle comes back as a vector of one number, so angles and vectors share one channel type.
std::vector<double> ReadPropertyValue(const nlohmann::json& value, const JsonPlace& place, size_t dimension)
{
    if (dimension == 0) return {RequireNumberIn(value, place, -TRANSFORM_LIMIT, TRANSFORM_LIMIT)};
    const nlohmann::json& array = RequireArray(value, place);
    if (array.size() != dimension) place.Fail("expected three numbers [x, y, z], got " + Describe(value));
    std::vector<double> v;
    for (size_t i = 0; i < dimension; ++i) v.push_back(RequireNumberIn(array[i], place.Element(i), -TRANSFORM_LIMIT, TRANSFORM_LIMIT));
    return v;
}

// Takes a plain value, keys or an expression entry. The fallback is used only for an expression
// entry without a value of its own; the expression then still has a value beneath it.
TransformChannel ReadChannel(const nlohmann::json& value, const JsonPlace& place, size_t dimension,
                             const std::vector<double>& fallback)
{
    auto read = [dimension](const nlohmann::json& v, const JsonPlace& at) { return ReadPropertyValue(v, at, dimension); };
    TransformChannel channel;
    if (!IsExpressionEntry(value)) {
        channel.own = ReadAnimated<std::vector<double>>(value, place, true, read);
        return channel;
    }
    const ExpressionEntry entry = ReadExpressionEntry(value, place);
    channel.own = entry.own.is_null() ? Constant(fallback)
                                      : ReadAnimated<std::vector<double>>(entry.own, entry.ownPlace, true, read);
    channel.expression = entry.expression;
    return channel;
}

LayerTransform ReadLayerTransform(const nlohmann::json& transform, const JsonPlace& place, const Composition& composition)
{
    RequireObject(transform, place);
    RejectUnknownKeys(transform, place, {"position", "scale", "xRotation", "yRotation", "zRotation"});
    // In a composition of 1920 x 1080 the default position is (960, 540, 0).
    const std::vector<double> defaults[TRANSFORM_PROPERTY_COUNT] = {
        {composition.width * 0.5, composition.height * 0.5, 0.0}, {100.0, 100.0, 100.0}, {0.0}, {0.0}, {0.0}};
    LayerTransform result;
    for (int p = 0; p < TRANSFORM_PROPERTY_COUNT; ++p) {
        const TransformPropertyInfo& info = TRANSFORM_PROPERTIES[p];
        result.channels[p] = transform.contains(info.name)
                                 ? ReadChannel(transform[info.name], place.Member(info.name), info.dimension, defaults[p])
                                 : TransformChannel{Constant(defaults[p]), {}};
    }
    return result;
}

}  // namespace

bool IsNullEntry(const nlohmann::json& entry) { return entry.contains("null"); }

ProjectLayer LoadNullLayer(const nlohmann::json& entry, const LayerContext& context)
{
    RejectUnknownKeys(entry, context.place, {"name", "null", "threeD", "transform"});
    // IsNullEntry looks only for the key, so "null": false also arrives here and is refused.
    if (entry["null"] != true) context.place.Member("null").Fail("expected true for a null layer, got " + Describe(entry["null"]));
    if (entry.contains("threeD") && !entry["threeD"].is_boolean())
        context.place.Member("threeD").Fail("expected true or false, got " + Describe(entry["threeD"]));
    // An empty object stands in for a missing transform, which sends every property to its
    // default.
    const nlohmann::json transform = entry.contains("transform") ? entry["transform"] : nlohmann::json::object();
    ProjectLayer layer;
    layer.kind = "null";
    layer.transform = std::make_shared<const LayerTransform>(
        ReadLayerTransform(transform, context.place.Member("transform"), context.composition));
    return layer;
}

// No "transform" is written, so loading this entry gives the defaults of whichever composition it
// is in.
nlohmann::json NewNullEntry(const std::string& name) { return nlohmann::json{{"name", name}, {"null", true}}; }

}  // namespace hostapp
