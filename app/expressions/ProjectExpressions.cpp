/*
 * Works out a parameter's or a layer transform's value at a time: the keyed or own value first,
 * then, where an enabled expression exists, what the session's engine makes of it. The public
 * value functions hold the session's expression lock while the engine runs and turn an
 * ExpressionFailure into a ProjectError with place and time. An expression that reads a layer's
 * transform comes back through the comp callbacks into EvaluateTransform, which takes no lock and
 * may start a nested evaluation. The session's evaluatingTransforms list, shared by those nested
 * calls, stops circular reads.
 */
#include "app/expressions/ProjectExpressions.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include "app/expressions/ExpressionEngine.h"
#include "app/project/Keyframes.h"
#include "app/project/ProjectError.h"

namespace hostapp {

namespace {

// Angles are 16.16 fixed point in the host, so they stay within 32767 degrees either way.
constexpr double ANGLE_LIMIT_DEGREES = 32767.0;
constexpr double FIXED_ONE = 65536.0;

// "frame 12 (0.4 s)", or "0.41 s" between frames.
std::string Moment(const ProjectSession& session, double seconds)
{
    // With a timeScale of 30 and a timeStep of 1, 0.4 s gives 12 frames. The tolerance below lets
    // a product that misses a whole number by rounding error still be reported as that frame.
    const double frames = seconds * (double)session.time.timeScale / (double)session.time.timeStep;
    const double frame = std::round(frames);
    char text[64];
    if (std::fabs(frames - frame) < 1e-6)
        std::snprintf(text, sizeof text, "frame %.0f (%.9g s)", frame, seconds);
    else
        std::snprintf(text, sizeof text, "%.9g s", seconds);
    return text;
}

// Math.random() depends on the property and the time alone (FNV-1a over both).
uint64_t RandomSeed(const std::string& property, double seconds)
{
    // The hash takes the raw bytes of the double, so the same draws need a bit-identical time, and
    // renaming a layer changes the sequence of its transform expressions, whose property text
    // holds the layer's name.
    uint64_t hash = 0xCBF29CE484222325ull;
    auto mix = [&hash](const void* data, size_t size) {
        for (size_t i = 0; i < size; ++i) hash = (hash ^ static_cast<const unsigned char*>(data)[i]) * 0x100000001B3ull;
    };
    mix(property.data(), property.size());
    mix(&seconds, sizeof seconds);
    return hash;
}

std::string TransformName(const ProjectSession& session, int layer, TransformProperty property)
{
    return "layer \"" + session.project.layers[(size_t)layer].name + "\" transform." + TRANSFORM_PROPERTIES[property].name;
}

std::vector<double> EvaluateTransform(ProjectSession& session, int layer, TransformProperty property, double seconds);

// The callbacks capture references, and the scope points at the local comp, so all of this holds
// only while the engine's Evaluate call below is running.
ExpressionValue Evaluate(ProjectSession& session, const ExpressionText& expression, const std::string& property,
                         double seconds, ExpressionValue own, size_t dimension)
{
    const Project& project = session.project;
    ExpressionComp comp;
    comp.width = project.composition.width;
    comp.height = project.composition.height;
    comp.duration = project.composition.duration;
    comp.frameDuration = (double)session.time.timeStep / (double)session.time.timeScale;
    comp.findLayer = [&project](const std::string& name) {
        const int layer = FindLayer(project, name);
        if (layer < 0) throw ExpressionFailure("no layer is named \"" + name + "\"");
        // EvaluateTransform dereferences the layer's transform unchecked, so a layer without one
        // must be turned away before its id reaches the expression.
        if (!project.layers[(size_t)layer].transform)
            throw ExpressionFailure("layer \"" + name + "\" has no transform to read (only null layers have one)");
        return layer;
    };
    // Called in the middle of a running expression, at that expression's own time. The property
    // read may have an expression itself, which then runs one level deeper in the engine.
    comp.transform = [&session, seconds](int layer, int p) {
        const TransformProperty property = (TransformProperty)p;
        try {
            return ExpressionValue{EvaluateTransform(session, layer, property, seconds), TRANSFORM_PROPERTIES[p].dimension > 0};
        } catch (const ExpressionFailure& failure) {
            // Each level of nesting puts its property's name in front, so the final message shows
            // the chain of reads that led to the failure.
            throw ExpressionFailure(TransformName(session, layer, property) + ": " + failure.what());
        }
    };
    // The position in this list comes back as p in the transform callback, so the table's order
    // must match the values of TransformProperty.
    for (const TransformPropertyInfo& info : TRANSFORM_PROPERTIES) comp.transformNames.push_back(info.name);
    ExpressionScope scope{seconds, std::move(own), &comp, RandomSeed(property, seconds)};
    return session.expressions->Evaluate(expression.text, scope, dimension);
}

// Throws ExpressionFailure with the engine's message; the callers add where and when.
std::vector<double> EvaluateTransform(ProjectSession& session, int layer, TransformProperty property, double seconds)
{
    const TransformChannel& channel = session.project.layers[(size_t)layer].transform->channels[property];
    std::vector<double> own = ValueAt(channel.own, seconds);
    if (channel.expression.text.empty() || !channel.expression.enabled) return own;
    // If A reads B and B reads A, the second visit to A finds its key here and fails instead of
    // recursing. Keys are pairs, so a layer's position may still read the same layer's rotation,
    // and a property without an enabled expression has already returned above.
    auto& evaluating = session.evaluatingTransforms;
    const std::pair<int, int> key(layer, property);
    if (std::find(evaluating.begin(), evaluating.end(), key) != evaluating.end())
        throw ExpressionFailure("the expression reads its own value");
    evaluating.push_back(key);
    try {
        const size_t dimension = TRANSFORM_PROPERTIES[property].dimension;
        ExpressionValue value = Evaluate(session, channel.expression, TransformName(session, layer, property), seconds,
                                         ExpressionValue{own, dimension > 0}, dimension);
        evaluating.pop_back();
        return value.numbers;
    } catch (...) {
        // A key left behind by a failure would make every later evaluation of this property look
        // like a circular read, even within the same expression if it catches the error and reads
        // again.
        evaluating.pop_back();
        throw;
    }
}

}  // namespace

double ParamNumberAt(ProjectSession& session, const ParamTrack& track, double seconds)
{
    const double own = KeyedNumber(track.keys, seconds);
    // Without an enabled expression the keys' value goes back as it is, unclamped and without
    // taking the lock.
    if (track.expression.text.empty() || !track.expression.enabled) return own;
    std::lock_guard guard(session.expressionLock);
    const PF_ParamDef& def = session.effect.defs[(size_t)track.index];
    const bool angle = def.param_type == PF_Param_ANGLE;
    const std::string name = ProjectParamName(session.effect, track.index);
    double result = 0.0;
    try {
        // An angle keyed as 5898240 reaches the expression as 90 degrees. Dimension 0 asks for a
        // single number, so numbers[0] exists whenever the call returns.
        const ExpressionValue value =
            Evaluate(session, track.expression, "parameter " + std::to_string(track.index), seconds,
                     ExpressionValue{{angle ? own / FIXED_ONE : own}, false}, 0);
        result = value.numbers[0];
    } catch (const ExpressionFailure& failure) {
        throw ProjectError(session.project.file, JsonPlace{"", "effect.params"}.Member(name).key,
                           "the expression failed at " + Moment(session, seconds) + ": " + failure.what());
    }
    // Clamping comes before scaling: a result of 40000 degrees becomes 32767, then 2147418112,
    // which still fits a signed 32-bit fixed-point value.
    if (angle) return std::clamp(result, -ANGLE_LIMIT_DEGREES, ANGLE_LIMIT_DEGREES) * FIXED_ONE;
    return std::clamp(result, (double)def.u.fs_d.valid_min, (double)def.u.fs_d.valid_max);
}

std::vector<double> TransformValueAt(ProjectSession& session, int layer, TransformProperty property, double seconds)
{
    std::lock_guard guard(session.expressionLock);
    try {
        return EvaluateTransform(session, layer, property, seconds);
    } catch (const ExpressionFailure& failure) {
        throw ProjectError(session.project.file, TransformName(session, layer, property),
                           "the expression failed at " + Moment(session, seconds) + ": " + failure.what());
    }
}

void CheckExpressions(ProjectSession& session, A_long firstFrame, A_long lastFrame)
{
    // The values are dropped; only the throw matters. Frames form the outer loop, so the earliest
    // failing frame is the one reported, and the first failure ends the check. The last frame is
    // included, and a range with first above last checks nothing.
    for (A_long frame = firstFrame; frame <= lastFrame; ++frame)
        for (const ParamTrack& track : session.tracks)
            if (!track.expression.text.empty() && track.expression.enabled)
                ParamNumberAt(session, track, (double)FrameTime(session, frame) / (double)session.time.timeScale);
}

}  // namespace hostapp
