/*
 * Binds a project to a running effect and owns the record handles the effect makes for it. The
 * constructor copies the effect's definitions, checks the project's values against them with
 * BindParams, derives the frame timing, then makes handles for the arbitrary-data parameters.
 * Those handles stay in recordHandles, by parameter index, until RemakeRecordHandles replaces them
 * or the destructor disposes them.
 */
#include "app/project/ProjectSession.h"
#include <algorithm>
#include <cmath>
#include "app/expressions/ExpressionEngine.h"
#include "app/hosting/ArbValues.h"
#include "app/project/ProjectError.h"

namespace hostapp {

namespace {

EffectParams LearnEffectParams(Host& host)
{
    EffectParams effect;
    effect.defs = host.params;
    // Sized like defs so that one index serves both; a parameter without an arbitrary-data default
    // keeps an empty entry.
    effect.flatDefaults.resize(host.params.size());
    for (size_t i = 0; i < host.params.size(); ++i) {
        const PF_ParamDef& def = host.params[i];
        if (def.param_type == PF_Param_ARBITRARY_DATA && def.u.arb_d.dephault)
            effect.flatDefaults[i] = FlattenArbValue(host, (PF_ParamIndex)i, def.u.arb_d.dephault);
    }
    return effect;
}

void DisposeRecords(ProjectSession& session)
{
    for (auto& [index, handles] : session.recordHandles)
        for (PF_ArbitraryH handle : handles)
            if (handle) DisposeRecordQuietly(session.host, index, handle);
    session.recordHandles.clear();
}

// The host's current value of an arbitrary-data parameter: one handle per key, each made by the
// effect from the stored form, or a copy of the effect's default.
void MakeRecordHandles(ProjectSession& session, PF_ParamIndex index)
{
    std::vector<PF_ArbitraryH>& handles = session.recordHandles[index];
    const PF_ParamDef& def = session.effect.defs[(size_t)index];
    const ParamTrack* track = FindTrack(session, index);
    if (!track) {
        handles.push_back(def.u.arb_d.dephault ? CopyArbValue(session.host, index, def.u.arb_d.dephault)
                                               : NewArbValue(session.host, index));
        return;
    }
    for (const ParamKey& key : track->keys) {
        // Stored before the null test, so when a later key fails the earlier handles are already
        // in the map for disposal. This is also why the disposing loops skip null.
        handles.push_back(UnflattenArbValue(session.host, index, key.record));
        if (!handles.back())
            throw ProjectError(session.project.file, std::string("effect.params[\"") + def.name + "\"]",
                               "the effect made no record of this value");
    }
}

}  // namespace

ProjectSession::ProjectSession(Host& host_, Project project_, const std::vector<ParamOverride>& overrides)
    : host(host_), project(std::move(project_)), expressions(std::make_unique<ExpressionEngine>())
{
    effect = LearnEffectParams(host);
    tracks = BindParams(project, effect, overrides);
    time = TimeBaseFor(project.composition.frameRate);
    totalTime = (A_long)std::llround(project.composition.duration * (double)time.timeScale);
    // Rounds up, so a frame that begins inside the duration counts even if it ends after it: one
    // second at 29.97 is 30000 units in steps of 1001, giving 30 frames.
    frameCount = std::max<A_long>(1, (totalTime + time.timeStep - 1) / time.timeStep);  // frame 0 always exists
    try {
        for (size_t i = 0; i < effect.defs.size(); ++i)
            if (effect.defs[i].param_type == PF_Param_ARBITRARY_DATA) MakeRecordHandles(*this, (PF_ParamIndex)i);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so handles made so
        // far are disposed here.
        DisposeRecords(*this);
        throw;
    }
}

ProjectSession::~ProjectSession() { DisposeRecords(*this); }

void DisposeRecordQuietly(Host& host, PF_ParamIndex index, PF_ArbitraryH handle) noexcept
{
    try {
        DisposeArbValue(host, index, handle);
    } catch (const std::exception&) {
    }
}

void RemakeRecordHandles(ProjectSession& session, PF_ParamIndex index)
{
    auto found = session.recordHandles.find(index);
    if (found != session.recordHandles.end()) {
        for (PF_ArbitraryH handle : found->second)
            if (handle) DisposeRecordQuietly(session.host, index, handle);
        // MakeRecordHandles appends to the list at this index, so the old entry must go first or
        // disposed handles would stay in front of the new ones.
        session.recordHandles.erase(found);
    }
    MakeRecordHandles(session, index);
}

const ParamTrack* FindTrack(const ProjectSession& session, PF_ParamIndex index)
{
    // The result points into session.tracks and is valid only until that vector is changed.
    for (const ParamTrack& track : session.tracks)
        if (track.index == index) return &track;
    return nullptr;
}

A_long FrameTime(const ProjectSession& session, A_long frame) { return frame * session.time.timeStep; }

A_long SecondsTime(const ProjectSession& session, double seconds)
{
    return (A_long)std::llround(seconds * (double)session.time.timeScale);
}

}  // namespace hostapp
