// A started host with a small project open in a control panel at time 0, for driving the
// effect's own controls through EffectMain.
#pragma once
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include "app/panel/ControlPanel.h"
#include "params/ParamIndex.h"
#include "params/Records.h"
#include "tests/ProjectFixture.h"

// Members are destroyed in reverse order, so the panel goes before the session it was built on,
// the session before the host, and the folder last. Keep this order when adding members.
struct PanelFixture {
    ProjectFolder folder;
    std::string path;
    hostapp::Host host;
    std::unique_ptr<hostapp::ProjectSession> session;
    std::unique_ptr<hostapp::ControlPanel> panel;

    // params: more members of effect.params, each with a leading comma.
    explicit PanelFixture(const std::string& params = "", const std::function<void(hostapp::Host&)>& beforeStart = {})
    {
        path = folder.Write("panel.json", R"({"composition": {"width": 64, "height": 64, "frameRate": 30, "duration": 1},
  "layers": [], "effect": {"params": {"Transform": 50)" + params + "}}}");
        // Runs before the plugin starts, which lets a test change the host in time for setup.
        if (beforeStart) beforeStart(host);
        StartTestPlugin(host);
        session = std::make_unique<hostapp::ProjectSession>(host, hostapp::LoadProject(path),
                                                            std::vector<hostapp::ParamOverride>{});
        panel = std::make_unique<hostapp::ControlPanel>(*session, 0.0);
    }

    // Sends one event to the panel and returns its result. The defaults stand for one click at (0,
    // 0) without ctrl and without a picked colour.
    hostapp::ControlEventResult Send(hostapp::ControlEventType type, PF_ParamIndex index, int x = 0, int y = 0,
                                     A_long clicks = 1, bool ctrl = false,
                                     std::optional<hostapp::PickedColor> answer = std::nullopt)
    {
        hostapp::ControlEvent event;
        event.type = type;
        event.index = index;
        event.x = x;
        event.y = y;
        event.clicks = clicks;
        event.ctrl = ctrl;
        event.pickAnswer = answer;
        return hostapp::SendControlEvent(*panel, event);
    }

    template <typename Record>
    Record RecordOf(PF_ParamIndex index)
    {
        // Copies no more than either side holds: a shorter record leaves the rest of the struct
        // zero, a longer one is cut off. Record has to be trivially copyable for memcpy.
        const std::vector<uint8_t> bytes = hostapp::RecordBytesAt(*panel, index);
        Record record{};
        std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof record));
        return record;
    }
    GradientRecord Gradient() { return RecordOf<GradientRecord>(PARAM_COLOR_GRADIENT); }
    CurveRecord Curve(PF_ParamIndex index) { return RecordOf<CurveRecord>(index); }
};
