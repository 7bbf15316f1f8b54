// A project bound to a started host: its parameter tracks checked against the effect's
// definitions, and the curve and gradient values held in host handles made by the effect.
#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>
#include "app/hosting/Host.h"
#include "app/project/ParamBinding.h"
#include "app/project/Project.h"
#include "app/project/TimeBase.h"

namespace hostapp {

class ExpressionEngine;

struct ProjectSession {
    ProjectSession(Host& host, Project project, const std::vector<ParamOverride>& overrides);
    ~ProjectSession();  // disposes every record handle through the effect
    ProjectSession(const ProjectSession&) = delete;
    ProjectSession& operator=(const ProjectSession&) = delete;

    Host& host;
    Project project;
    EffectParams effect;
    std::vector<ParamTrack> tracks;  // the parameters the project sets, by host index
    TimeBase time{};                 // the composition's time scale and frame step
    A_long totalTime = 0;            // the duration in time-scale units
    A_long frameCount = 0;           // frames 0 to frameCount - 1 begin within the duration (at least 1)
    // Arbitrary-data parameters: one handle per key of the track, or one copy of the default.
    std::map<PF_ParamIndex, std::vector<PF_ArbitraryH>> recordHandles;
    // Evaluates the expressions of the parameters and of the null layers' transforms.
    std::unique_ptr<ExpressionEngine> expressions;
    std::vector<std::pair<int, int>> evaluatingTransforms;  // (layer, property) now being evaluated
    // Held while an expression runs: the engine serves one evaluation at a time, and frames
    // rendered at once on several threads share it.
    std::recursive_mutex expressionLock;
    // Edits made to the project through the host's project suites, one sentence each, in order.
    std::vector<std::string> changes;
};

// Disposes a record through the effect; one the effect cannot dispose stays in the host's
// ledger, which reports it. For destructors, which must not throw.
void DisposeRecordQuietly(Host& host, PF_ParamIndex index, PF_ArbitraryH handle) noexcept;

// Remakes the record handles of an arbitrary-data parameter from its track, after the track changed.
void RemakeRecordHandles(ProjectSession& session, PF_ParamIndex index);

// The track of a parameter, or null when it keeps its default.
const ParamTrack* FindTrack(const ProjectSession& session, PF_ParamIndex index);

// The time of frame n (n x time step) and of a moment in seconds, in time-scale units.
A_long FrameTime(const ProjectSession& session, A_long frame);
A_long SecondsTime(const ProjectSession& session, double seconds);

}  // namespace hostapp
