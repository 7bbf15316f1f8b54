#include "params/ParamsSetup.h"
#include "params/ParamTable.h"
#include "params/RecordHandles.h"

namespace {

// A default record the host cannot make is no error: the parameter goes in without one.
PF_Handle DefaultRecordFor(PF_InData* in_data, const ParamRow& row)
{
    if (row.type != PF_Param_ARBITRARY_DATA) return nullptr;
    PF_Handle record = nullptr;
    NewDefaultRecord(in_data, RecordKindOfRefcon(RefconPointer(row.refcon)), &record);
    return record;
}

PF_Err AddParam(PF_InData* in_data, const ParamRow& row)
{
    PF_Handle record = DefaultRecordFor(in_data, row);
    PF_ParamDef def = MakeParamDef(row, record);
    const PF_Err err = PF_ADD_PARAM(in_data, -1, &def);
    // A refused parameter leaves its default record with no owner.
    if (err != PF_Err_NONE && record != nullptr) in_data->utils->host_dispose_handle(record);
    return err;
}

}  // namespace

PF_Err ParamsSetup(PF_InData* in_data, PF_OutData* out_data)
{
    for (const ParamRow& row : PARAM_TABLE) {
        const PF_Err err = AddParam(in_data, row);
        if (err != PF_Err_NONE) return err;
    }
    out_data->num_params = PARAM_COUNT;
    PF_CustomUIInfo ui{};
    ui.events = PF_CustomEFlag_EFFECT;
    return in_data->inter.register_ui(in_data->effect_ref, &ui);
}
