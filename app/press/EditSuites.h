// The host's project-editing calls, acting on the project bound editable for a button press
// (BindCustomLayerProject): "AEGP Comp Suite" 25 and the members of the layer, item and stream
// suites that read or change the project, with the streams of sliders, angles and null layers'
// transforms. Every call can be spoiled through HostFaults::callFault.
#pragma once
#include <optional>
#include <string>
#include "AE_GeneralPlug.h"
#include "app/hosting/Host.h"
#include "app/output/RenderSuites.h"

namespace hostapp {

struct ProjectSession;

// Registers "AEGP Comp Suite" 25.
void RegisterEditSuites(Host& host);

// Members of "AEGP Layer Suite" 15, "AEGP Item Suite" 14 and "AEGP Stream Suite" 11.
A_Err HostSetLayerFlag(AEGP_LayerH layerH, AEGP_LayerFlags single_flag, A_Boolean valueB);
A_Err HostGetItemDimensions(AEGP_ItemH itemH, A_long* widthPL, A_long* heightPL);
A_Err HostSetStreamValue(AEGP_PluginID aegp_plugin_id, AEGP_StreamRefH streamH, AEGP_StreamValue2* valueP);
A_Err HostSetExpressionState(AEGP_PluginID aegp_plugin_id, AEGP_StreamRefH streamH, A_Boolean enabledB);
A_Err HostSetExpression(AEGP_PluginID aegp_plugin_id, AEGP_StreamRefH streamH, const A_UTF16Char* expressionP);

// The stream of a slider or angle parameter (its value in the slider's units or in degrees), or
// nothing for a parameter of another kind.
std::optional<HostStream> NumberParamStream(Host& host, ProjectSession& session, PF_ParamIndex index);
// A null layer's position, scale or rotation stream (AEGP_LayerStream_ROTATION is the Z
// rotation), or nothing for any other layer or stream.
std::optional<HostStream> NullLayerStream(Host& host, AEGP_LayerH layer, AEGP_LayerStream which);

// The name of the bound project's layer behind a handle, "" when it names none.
std::string LayerNameOf(Host& host, AEGP_LayerH layer);

// UTF-16 text as UTF-8; unpaired surrogates become U+FFFD.
std::string Utf8FromUtf16(const A_UTF16Char* text);

}  // namespace hostapp
