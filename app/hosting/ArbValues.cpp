/*
 * Turns each operation on an arbitrary-data value into one or two PF_Cmd_ARBITRARY_CALLBACK
 * commands to the effect. The exported functions choose a selector and fill its arguments in a
 * lambda; CallArbitrary adds the id and refcon, sends the command and turns an error code into a
 * HostError. Results come back through pointers to the caller's locals, which the effect writes
 * before the command returns. Operations whose length is known only to the effect ask for the size
 * first and then for the contents.
 */
#include "app/hosting/ArbValues.h"
#include <cstring>
#include "app/hosting/HostError.h"

namespace hostapp {

namespace {

// The table is indexed by the selector itself, so its order must match the numbering of the
// PF_Arbitrary_ constants: selector 2 reads "COPY". Anything outside the table becomes "unknown",
// so an error message can be built for any number.
const char* SelectorName(A_long selector)
{
    static const char* const names[] = {"NEW", "DISPOSE", "COPY", "FLAT_SIZE", "FLATTEN", "UNFLATTEN",
                                        "INTERP", "COMPARE", "PRINT_SIZE", "PRINT", "SCAN"};
    return selector >= 0 && selector <= PF_Arbitrary_SCAN_FUNC ? names[selector] : "unknown";
}

// Checks the index and the type before anything is sent, because u.arb_d is meaningful only for an
// arbitrary-data parameter. With 3 parameters defined, indexes 0 to 2 pass the range check and 3
// or -1 throws.
const PF_ParamDef& ArbDefinition(const Host& host, PF_ParamIndex index)
{
    if (index < 0 || index >= static_cast<PF_ParamIndex>(host.params.size()))
        throw HostError("parameter " + std::to_string(index) + " does not exist; the effect defined " +
                        std::to_string(host.params.size()));
    const PF_ParamDef& def = host.params[index];
    if (def.param_type != PF_Param_ARBITRARY_DATA)
        throw HostError("parameter " + std::to_string(index) + " (\"" + def.name + "\") holds no arbitrary data");
    return def;
}

// "the effect's arbitrary-data callback COPY for parameter 28", how every report names the call.
std::string CallbackName(A_long selector, PF_ParamIndex index)
{
    return std::string("the effect's arbitrary-data callback ") + SelectorName(selector) + " for parameter " +
           std::to_string(index);
}

// The extra record of one callback, with the selector, the parameter's id and its refcon; fill
// sets the selector's own arguments after the refcon.
template <class Fill>
void CallArbitrary(Host& host, PF_ParamIndex index, A_long selector, Fill fill)
{
    const PF_ParamDef& def = ArbDefinition(host, index);
    // Value-initialised, so an argument that fill does not set reaches the effect as zero or null.
    PF_ArbParamsExtra extra{};
    extra.which_function = selector;
    extra.id = def.u.arb_d.id;
    // Every selector's arguments start with the refcon, so this one write serves them all.
    extra.u.new_func_params.refconPV = def.u.arb_d.refconPV;
    // Runs after the refcon is stored because both write into the same union; a fill that assigned
    // a whole member of extra.u would wipe the refcon out.
    fill(extra);
    PF_Err err = SendCommand(host, PF_Cmd_ARBITRARY_CALLBACK, &extra);
    if (err)
        throw HostError(CallbackName(selector, index) + " (\"" + def.name + "\") failed with error " +
                        std::to_string(err));
}

// Covers an effect that returns no error yet leaves the output handle null, so callers never
// receive null as if it were a value.
PF_ArbitraryH RequireValue(PF_ArbitraryH value, A_long selector, PF_ParamIndex index)
{
    if (!value)
        throw HostError(CallbackName(selector, index) + " succeeded but made no value");
    return value;
}

}  // namespace

// The value starts null so that RequireValue can tell an effect that wrote a handle from one that
// only reported success.
PF_ArbitraryH NewArbValue(Host& host, PF_ParamIndex index)
{
    PF_ArbitraryH value = nullptr;
    CallArbitrary(host, index, PF_Arbitrary_NEW_FUNC, [&](PF_ArbParamsExtra& e) { e.u.new_func_params.arbPH = &value; });
    return RequireValue(value, PF_Arbitrary_NEW_FUNC, index);
}

// The source is passed as it is and the effect makes the duplicate, since a byte copy by the host
// could not follow whatever the contents refer to.
PF_ArbitraryH CopyArbValue(Host& host, PF_ParamIndex index, PF_ArbitraryH source)
{
    PF_ArbitraryH value = nullptr;
    CallArbitrary(host, index, PF_Arbitrary_COPY_FUNC, [&](PF_ArbParamsExtra& e) {
        e.u.copy_func_params.src_arbH = source;
        e.u.copy_func_params.dst_arbPH = &value;
    });
    return RequireValue(value, PF_Arbitrary_COPY_FUNC, index);
}

// Two commands are sent: FLAT_SIZE reports the byte count, then FLATTEN writes into a buffer of
// exactly that length. A reported size of 12 gives a 12-byte vector and a buf_sizeLu of 12; a size
// left at 0 gives an empty result, though FLATTEN is still sent.
std::vector<A_u_char> FlattenArbValue(Host& host, PF_ParamIndex index, PF_ArbitraryH value)
{
    A_u_long size = 0;
    CallArbitrary(host, index, PF_Arbitrary_FLAT_SIZE_FUNC, [&](PF_ArbParamsExtra& e) {
        e.u.flat_size_func_params.arbH = value;
        e.u.flat_size_func_params.flat_data_sizePLu = &size;
    });
    std::vector<A_u_char> flat(size);
    CallArbitrary(host, index, PF_Arbitrary_FLATTEN_FUNC, [&](PF_ArbParamsExtra& e) {
        e.u.flatten_func_params.arbH = value;
        e.u.flatten_func_params.buf_sizeLu = size;
        e.u.flatten_func_params.flat_dataPV = flat.data();
    });
    return flat;
}

// Unlike the other functions that make a value, this one skips RequireValue, so the caller must
// test the result for null. An error code from the effect still throws.
PF_ArbitraryH UnflattenArbValue(Host& host, PF_ParamIndex index, const std::vector<A_u_char>& flat)
{
    PF_ArbitraryH value = nullptr;
    CallArbitrary(host, index, PF_Arbitrary_UNFLATTEN_FUNC, [&](PF_ArbParamsExtra& e) {
        e.u.unflatten_func_params.buf_sizeLu = static_cast<A_u_long>(flat.size());
        e.u.unflatten_func_params.flat_dataPV = flat.data();
        e.u.unflatten_func_params.arbPH = &value;
    });
    return value;
}

PF_ArbitraryH InterpArbValue(Host& host, PF_ParamIndex index, PF_ArbitraryH left, PF_ArbitraryH right,
                             PF_FpLong fraction)
{
    PF_ArbitraryH value = nullptr;
    CallArbitrary(host, index, PF_Arbitrary_INTERP_FUNC, [&](PF_ArbParamsExtra& e) {
        e.u.interp_func_params.left_arbH = left;
        e.u.interp_func_params.right_arbH = right;
        e.u.interp_func_params.tF = fraction;
        e.u.interp_func_params.interpPH = &value;
    });
    return RequireValue(value, PF_Arbitrary_INTERP_FUNC, index);
}

// The result is whatever the effect writes through compareP. It starts at -1, so that number comes
// back when the effect reports success without answering.
A_long CompareArbValues(Host& host, PF_ParamIndex index, PF_ArbitraryH a, PF_ArbitraryH b)
{
    A_long result = -1;
    CallArbitrary(host, index, PF_Arbitrary_COMPARE_FUNC, [&](PF_ArbParamsExtra& e) {
        e.u.compare_func_params.a_arbH = a;
        e.u.compare_func_params.b_arbH = b;
        e.u.compare_func_params.compareP = &result;
    });
    return result;
}

std::string PrintArbValue(Host& host, PF_ParamIndex index, PF_ArbitraryH value)
{
    A_u_long size = 0;
    CallArbitrary(host, index, PF_Arbitrary_PRINT_SIZE_FUNC, [&](PF_ArbParamsExtra& e) {
        e.u.print_size_func_params.arbH = value;
        e.u.print_size_func_params.print_sizePLu = &size;
    });
    // One byte more than the effect was given, always zero, so the text ends inside the buffer.
    std::vector<A_char> text(size + 1, 0);
    CallArbitrary(host, index, PF_Arbitrary_PRINT_FUNC, [&](PF_ArbParamsExtra& e) {
        e.u.print_func_params.arbH = value;
        e.u.print_func_params.print_sizeLu = size;
        e.u.print_func_params.print_bufferPC = text.data();
    });
    // The length is bounded by the size the effect reported, and a shorter text ends at its first
    // zero. With a size of 10 and "abc" written, the string has 3 characters; with all 10 filled
    // it has 10.
    return std::string(text.data(), strnlen(text.data(), size));
}

// The command's success is not taken as proof: the host's own handle table is searched afterwards,
// and a handle still found there is recorded as misuse.
void DisposeArbValue(Host& host, PF_ParamIndex index, PF_ArbitraryH value)
{
    CallArbitrary(host, index, PF_Arbitrary_DISPOSE_FUNC,
                  [&](PF_ArbParamsExtra& e) { e.u.dispose_func_params.arbH = value; });
    if (FindHandle(host, value))
        LedgerMisuse(host, CallbackName(PF_Arbitrary_DISPOSE_FUNC, index) + " left its handle undisposed");
}

}  // namespace hostapp
