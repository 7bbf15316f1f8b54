// Edits a host makes to a loaded project through its project suites. Each changes the session's
// project and the entry it saves together, so that loading the saved file gives back what the
// session holds; each notes itself in session.changes. An edit the project cannot hold throws
// ProjectError and changes nothing.
#pragma once
#include <string>
#include <vector>
#include "app/project/LayerTransform.h"
#include "app/project/ProjectSession.h"

namespace hostapp {

// A property that takes an expression: a slider or angle parameter (param >= 0), or a transform
// property of a null layer.
struct PropertyRef {
    int param = -1;
    int layer = -1;
    TransformProperty property = TRANSFORM_POSITION;
};

// "\"A Position X\"" or "layer \"Morvix A Ctrl\" position", for messages and the change list.
std::string PropertyName(const ProjectSession& session, const PropertyRef& property);

// A new null layer named name on top of the others (index 0: every other layer moves down one),
// in its transform's defaults. A name may repeat among nulls only.
void AddNullLayer(ProjectSession& session, const std::string& name);

// The null layer's 3D switch.
void SetLayerThreeD(ProjectSession& session, int layer, bool threeD);

// The constant value of a null's transform property (three numbers, or one for an angle);
// refused where the property has keys.
void SetTransformValue(ProjectSession& session, int layer, TransformProperty property, const std::vector<double>& value);

// The property's expression text (enabled, as a host enables an expression typed in); empty text
// removes the expression and leaves the property's own value.
void SetExpression(ProjectSession& session, const PropertyRef& property, const std::string& text);
// Switches an existing expression on or off.
void SetExpressionEnabled(ProjectSession& session, const PropertyRef& property, bool enabled);

// The parameter's entry as the project writes it: a value, {"keys": ...}, an expression entry, or
// null where the project leaves it at its default.
nlohmann::json ParamEntry(const ProjectSession& session, int param);

// A parameter's value at a time, as a host's Effect Controls set it: on an animated parameter the
// key within half a frame of the time takes the value (keeping its time and easing) or a new key
// is added there; otherwise the value replaces the constant. An expression stays as it was.
// value is written as a project writes it; one the parameter cannot hold throws ProjectError and
// changes nothing.
void SetParamValueAt(ProjectSession& session, int param, double seconds, const nlohmann::json& value);

// A curve or gradient parameter's value at a time, from its stored form, as SetParamValueAt sets
// it; the key keeps the stored form whole, with what it holds past its count.
void SetRecordValue(ProjectSession& session, int index, double seconds, const std::vector<uint8_t>& flat);

}  // namespace hostapp
