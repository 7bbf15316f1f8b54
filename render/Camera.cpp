/*
 * Asks the host for the effect's camera at the current frame and fills a CameraView in two stages.
 * GetCameraView converts the effect's time to composition time, then fetches the camera and its
 * matrix at that time; a failure on the way returns the view before hasCamera is set. Depth of
 * field is read last, through ReadCameraStream, and only if the settings ask for it.
 */
#include "render/Camera.h"
#include "AE_PluginData.h"
#include "params/Globals.h"
#include "render/CameraMatrix.h"
#include "render/OptionalSuite.h"

namespace {

void ReadDepthOfField(const SPBasicSuite* basic, AEGP_LayerH camera, const A_Time& compTime, CameraView* view)
{
    OptionalSuite<AEGP_StreamSuite11> streams(basic, kAEGPStreamSuite, kAEGPStreamSuiteVersion11);
    if (!streams) return;
    view->dofActive = ReadCameraStream(streams.get(), camera, AEGP_LayerStream_DEPTH_OF_FIELD, compTime) > 0.5f;
    if (!view->dofActive) return;
    // A failed read leaves 0 here, and CircleOfConfusion then gives no blur: it needs a focus
    // distance above 1 and an aperture and zoom above 0.
    view->focusDistance = ReadCameraStream(streams.get(), camera, AEGP_LayerStream_FOCUS_DISTANCE, compTime);
    view->aperture = ReadCameraStream(streams.get(), camera, AEGP_LayerStream_APERTURE, compTime);
    view->zoom = ReadCameraStream(streams.get(), camera, AEGP_LayerStream_ZOOM, compTime);
}

}  // namespace

float ReadCameraStream(const AEGP_StreamSuite11* streams, AEGP_LayerH camera, AEGP_LayerStream which,
                       const A_Time& compTime)
{
    AEGP_StreamRefH stream = nullptr;
    if (streams->AEGP_GetNewLayerStream(g_pluginId, camera, which, &stream) != A_Err_NONE || !stream) return 0.0f;
    float value = 0.0f;
    AEGP_StreamValue2 streamValue{};
    if (streams->AEGP_GetNewStreamValue(g_pluginId, stream, AEGP_LTimeMode_CompTime, &compTime, true, &streamValue) ==
        A_Err_NONE) {
        // The number is taken out before its holder is disposed; the stream itself is disposed
        // whether or not the value could be read.
        value = (float)streamValue.val.one_d;
        streams->AEGP_DisposeStreamValue(&streamValue);
    }
    streams->AEGP_DisposeStream(stream);
    return value;
}

CameraView GetCameraView(const PF_InData* in_data, const RenderSettings& settings)
{
    CameraView view{};
    if (in_data->appl_id == PF_AppID_PremierePro) return view;
    OptionalSuite<AEGP_PFInterfaceSuite1> pf(in_data->pica_basicP, kAEGPPFInterfaceSuite,
                                             kAEGPPFInterfaceSuiteVersion1);
    if (!pf) return view;
    A_Time compTime{};
    AEGP_LayerH camera = nullptr;
    if (pf->AEGP_ConvertEffectToCompTime(in_data->effect_ref, in_data->current_time, in_data->time_scale, &compTime) !=
            A_Err_NONE ||
        pf->AEGP_GetEffectCamera(in_data->effect_ref, &compTime, &camera) != A_Err_NONE || !camera)
        return view;
    A_Matrix4 matrix{};
    A_FpLong planeDistance = 0.0;
    A_short planeWidth = 0, planeHeight = 0;
    // Written as !(distance > 0), the test also refuses NaN.
    if (pf->AEGP_GetEffectCameraMatrix(in_data->effect_ref, &compTime, &matrix, &planeDistance, &planeWidth,
                                       &planeHeight) != A_Err_NONE ||
        !(planeDistance > 0.0) || planeWidth <= 0 || planeHeight <= 0)
        return view;
    // The host's matrix places the camera in the composition; projection needs the opposite
    // direction, from composition to camera.
    InvertMatrix4(matrix.mat, view.viewMatrix);
    view.imagePlaneDistance = planeDistance;
    // A plane 1920 wide and 1080 high gives the centre (960, 540).
    view.centerX = (float)planeWidth * 0.5f;
    view.centerY = (float)planeHeight * 0.5f;
    view.hasCamera = true;
    if (settings.depthOfField && g_pluginId != 0) ReadDepthOfField(in_data->pica_basicP, camera, compTime, &view);
    return view;
}
