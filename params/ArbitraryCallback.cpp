/*
 * Answers the host's requests on the two arbitrary-data records, the colour gradient and the
 * curve. HandleArbitraryCallback picks the union member that belongs to the request and passes its
 * handles to a helper, which reads a record into a stack copy, works on that and writes the result
 * out. The record kind comes from the parameter's refcon where a default is made or a record is
 * copied or interpolated, and from the block's byte size where one is stored, restored, compared
 * or printed. Nothing is kept here between calls.
 */
#include "params/ArbitraryCallback.h"
#include <cstring>
#include "params/RecordHandles.h"
#include "params/RecordInterpolate.h"
#include "params/RecordText.h"

namespace {

// The host is told this size for every record; Print still goes by the size the host passes back
// with the buffer.
constexpr A_u_long PRINT_BUFFER_SIZE = 128;

// Room for either record.
union AnyRecord {
    // Print and Interpolate choose the member by a RecordKind found beforehand, not by the
    // record's own tag.
    GradientRecord gradient;
    CurveRecord curve;
};

// The stored size of a record, told from its handle: exactly a gradient's size is a gradient.
std::size_t FlatSize(PF_InData* in_data, PF_Handle handle)
{
    // There is no block to measure, so the curve's size is the answer.
    if (handle == nullptr) return sizeof(CurveRecord);
    return RecordSize(RecordKindOfSize(HandleSize(in_data, handle)));
}

PF_Err Copy(PF_InData* in_data, const void* refconPV, PF_Handle source, PF_Handle* destination)
{
    const RecordKind kind = RecordKindOfRefcon(refconPV);
    const PF_Err err = NewDefaultRecord(in_data, kind, destination);
    if (err != PF_Err_NONE) return err;
    AnyRecord record;
    // The destination already holds a default record, so a source that cannot be read leaves a
    // usable value and the call still succeeds.
    if (ReadHandleBytes(in_data, source, &record, RecordSize(kind)))
        WriteHandleBytes(in_data, *destination, &record, RecordSize(kind));
    return PF_Err_NONE;
}

void Flatten(PF_InData* in_data, PF_Handle handle, A_u_long bufferSize, void* buffer)
{
    const std::size_t size = FlatSize(in_data, handle);
    // A buffer smaller than FlatSize's answer is left untouched rather than partly filled.
    if (bufferSize >= size) ReadHandleBytes(in_data, handle, buffer, size);
}

// A stored block shorter than its length calls for makes nothing; a longer one is cut.
PF_Err Unflatten(PF_InData* in_data, A_u_long storedSize, const void* stored, PF_Handle* handle)
{
    const std::size_t size = RecordSize(RecordKindOfSize(storedSize));
    if (storedSize < size) return PF_Err_NONE;
    return NewRecordHandle(in_data, stored, size, handle);
}

PF_Err Interpolate(PF_InData* in_data, const void* refconPV, PF_Handle left, PF_Handle right, float f,
                   PF_Handle* result)
{
    const RecordKind kind = RecordKindOfRefcon(refconPV);
    const PF_Err err = NewDefaultRecord(in_data, kind, result);
    if (err != PF_Err_NONE) return err;
    const std::size_t size = RecordSize(kind);
    AnyRecord l, r, blended;
    // If either side cannot be read, the result stays the default record made above; one side
    // alone is not used.
    if (!ReadHandleBytes(in_data, left, &l, size) || !ReadHandleBytes(in_data, right, &r, size))
        return PF_Err_NONE;
    if (kind.gradient)
        blended.gradient = InterpolateGradient(l.gradient, r.gradient, f);
    else
        blended.curve = InterpolateCurve(l.curve, r.curve, f);
    WriteHandleBytes(in_data, *result, &blended, size);
    return PF_Err_NONE;
}

// Never less or more: the records have no order.
A_long Compare(PF_InData* in_data, PF_Handle a, PF_Handle b)
{
    // The size of a alone decides how many bytes of both are read.
    const std::size_t size = FlatSize(in_data, a);
    AnyRecord ra, rb;
    // Whole records are compared byte for byte, so two that would draw alike can still differ. A
    // failed read counts as not equal.
    const bool equal = ReadHandleBytes(in_data, a, &ra, size) && ReadHandleBytes(in_data, b, &rb, size) &&
                       std::memcmp(&ra, &rb, size) == 0;
    return equal ? PF_ArbCompare_EQUAL : PF_ArbCompare_NOT_EQUAL;
}

void Print(PF_InData* in_data, PF_Handle handle, A_u_long bufferSize, A_char* buffer)
{
    const RecordKind kind = RecordKindOfSize(HandleSize(in_data, handle));
    AnyRecord record;
    if (!ReadHandleBytes(in_data, handle, &record, RecordSize(kind))) return;
    if (kind.gradient)
        PrintGradient(record.gradient, buffer, bufferSize);
    else
        PrintCurve(record.curve, buffer, bufferSize);
}

}  // namespace

PF_Err HandleArbitraryCallback(PF_InData* in_data, PF_ArbParamsExtra* extra)
{
    // A union: only the member that matches which_function may be read.
    auto& u = extra->u;
    switch (extra->which_function) {
    case PF_Arbitrary_NEW_FUNC:
        return NewDefaultRecord(in_data, RecordKindOfRefcon(u.new_func_params.refconPV), u.new_func_params.arbPH);
    case PF_Arbitrary_DISPOSE_FUNC:
        if (u.dispose_func_params.arbH != nullptr) in_data->utils->host_dispose_handle(u.dispose_func_params.arbH);
        return PF_Err_NONE;
    case PF_Arbitrary_COPY_FUNC:
        return Copy(in_data, u.copy_func_params.refconPV, u.copy_func_params.src_arbH, u.copy_func_params.dst_arbPH);
    case PF_Arbitrary_FLAT_SIZE_FUNC:
        *u.flat_size_func_params.flat_data_sizePLu = FlatSize(in_data, u.flat_size_func_params.arbH);
        return PF_Err_NONE;
    case PF_Arbitrary_FLATTEN_FUNC:
        Flatten(in_data, u.flatten_func_params.arbH, u.flatten_func_params.buf_sizeLu,
                u.flatten_func_params.flat_dataPV);
        return PF_Err_NONE;
    case PF_Arbitrary_UNFLATTEN_FUNC:
        return Unflatten(in_data, u.unflatten_func_params.buf_sizeLu, u.unflatten_func_params.flat_dataPV,
                         u.unflatten_func_params.arbPH);
    case PF_Arbitrary_INTERP_FUNC:
        return Interpolate(in_data, u.interp_func_params.refconPV, u.interp_func_params.left_arbH,
                           u.interp_func_params.right_arbH, (float)u.interp_func_params.tF,
                           u.interp_func_params.interpPH);
    case PF_Arbitrary_COMPARE_FUNC:
        *u.compare_func_params.compareP =
            Compare(in_data, u.compare_func_params.a_arbH, u.compare_func_params.b_arbH);
        return PF_Err_NONE;
    case PF_Arbitrary_PRINT_SIZE_FUNC:
        *u.print_size_func_params.print_sizePLu = PRINT_BUFFER_SIZE;
        return PF_Err_NONE;
    case PF_Arbitrary_PRINT_FUNC:
        Print(in_data, u.print_func_params.arbH, u.print_func_params.print_sizeLu, u.print_func_params.print_bufferPC);
        return PF_Err_NONE;
    case PF_Arbitrary_SCAN_FUNC:
        // The text is not parsed; the result is the default record of the refcon's kind.
        return NewDefaultRecord(in_data, RecordKindOfRefcon(u.scan_func_params.refconPV), u.scan_func_params.arbPH);
    default:
        return PF_Err_NONE;
    }
}
