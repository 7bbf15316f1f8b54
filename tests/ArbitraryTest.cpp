/*
 * Drives the plug-in's arbitrary-data callbacks through a simulated host and checks the curve and
 * gradient records behind the handles it gives back, byte for byte. A test puts a record into a
 * host handle, sends a selector through Call or one of the host's wrappers, and reads the result
 * with Contents. Expected records start from the same default functions the parameters use, so
 * whole records can be compared. Host faults are switched on after the input handles exist, so
 * that they strike the callback under test.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "app/hosting/ArbValues.h"
#include "app/hosting/Host.h"
#include "params/DefaultRecords.h"
#include "params/Evaluate.h"
#include "params/ParamIndex.h"
#include "tests/ArbitraryBytes.h"

using namespace hostapp;

namespace {

struct Arbitrary : ::testing::Test {
    Host host;
    void SetUp() override { StartPlugin(host, MORVIX_TEST_PLUGIN); }
    // Runs after every test body, so a test fails here if it leaves anything on the host's
    // Outstanding list.
    void TearDown() override { EXPECT_EQ(Outstanding(host), std::vector<std::string>{}); }

    // A host-side handle holding the given bytes.
    PF_Handle Put(const Bytes& bytes)
    {
        PF_Handle handle = NewHostHandle(host, bytes.size());
        std::memcpy(FindHandle(host, handle)->data, bytes.data(), bytes.size());
        return handle;
    }
    template <typename Record>
    PF_Handle PutRecord(const Record& record)
    {
        return Put(BytesOf(record));
    }
    Bytes Contents(PF_Handle handle) { return HandleBytes(host, handle); }
    // One callback with the given parameter's constant; fill sets the selector's arguments.
    template <typename Fill>
    PF_Err Call(A_long selector, PF_ParamIndex index, Fill fill)
    {
        PF_ArbParamsExtra extra{};
        extra.which_function = selector;
        extra.id = (A_short)index;
        // The refcon goes in through new_func_params for every selector, and the fills don't set
        // it. That works because refconPV sits at the same place in each member of the union.
        extra.u.new_func_params.refconPV = host.params[index].u.arb_d.refconPV;
        fill(extra.u);
        return SendCommand(host, PF_Cmd_ARBITRARY_CALLBACK, &extra);
    }
    // Flattens into a buffer of the buffer's own size.
    PF_Err FlattenInto(PF_Handle handle, Bytes& buffer)
    {
        return Call(PF_Arbitrary_FLATTEN_FUNC, PARAM_COLOR_GRADIENT, [&](auto& u) {
            u.flatten_func_params.arbH = handle;
            u.flatten_func_params.buf_sizeLu = (A_u_long)buffer.size();
            u.flatten_func_params.flat_dataPV = buffer.data();
        });
    }
    // Prints through a curve parameter even for gradient handles, so the form of the text has to
    // come from the record and not from the parameter.
    std::string PrintInto(PF_Handle handle, A_u_long size)
    {
        // The 32 extra bytes lie beyond the size the plug-in is told, so one that is no longer 'Z'
        // shows an overrun.
        std::vector<char> buffer(size + 32, 'Z');
        Call(PF_Arbitrary_PRINT_FUNC, PARAM_SCALE_OVER_LIFE, [&](auto& u) {
            u.print_func_params.arbH = handle;
            u.print_func_params.print_sizeLu = size;
            u.print_func_params.print_bufferPC = buffer.data();
        });
        for (size_t i = size; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 'Z') << "written past the buffer at " << i;
        // Bounded by size because the plug-in may write nothing: the result is then size times
        // 'Z', not a read past the end.
        return std::string(buffer.data(), strnlen(buffer.data(), size));
    }
};

struct DefaultOf {
    PF_ParamIndex index;
    Bytes bytes;
};

std::vector<DefaultOf> Defaults()
{
    // The two curve parameters differ in the argument to DefaultCurve, which affects the stored
    // record, so mixing them up shows in the bytes.
    return {{PARAM_SCALE_OVER_LIFE, BytesOf(DefaultCurve(2.0f))},
            {PARAM_COLOR_GRADIENT, BytesOf(DefaultGradient())},
            {PARAM_OPACITY_OVER_LIFE, BytesOf(DefaultCurve(1.0f))}};
}

// Starts from a default curve so that the bytes outside the count and the given points have known
// values for whole-record comparison. Takes at most CURVE_MAX_POINTS points.
CurveRecord CurveOf(std::vector<std::pair<float, float>> points, float top = 1.0f)
{
    CurveRecord curve = DefaultCurve(top);
    curve.count = (int32_t)points.size();
    for (size_t i = 0; i < points.size(); ++i) {
        curve.x[i] = points[i].first;
        curve.y[i] = points[i].second;
    }
    return curve;
}

}  // namespace

TEST_F(Arbitrary, NewAndScanMakeEachParametersDefault)
{
    for (const DefaultOf& d : Defaults()) {
        SCOPED_TRACE(d.index);
        PF_ArbitraryH made = NewArbValue(host, d.index);
        EXPECT_EQ(Contents(made), d.bytes);
        PF_ArbitraryH scanned = nullptr;
        // No text is handed over: the scan is expected to answer with the default.
        EXPECT_EQ(Call(PF_Arbitrary_SCAN_FUNC, d.index, [&](auto& u) { u.scan_func_params.arbPH = &scanned; }), 0);
        EXPECT_EQ(Contents(scanned), d.bytes);
        DisposeArbValue(host, d.index, made);
        DisposeArbValue(host, d.index, scanned);
    }
}

TEST_F(Arbitrary, CopyKeepsEveryByteAndCompareSeesEveryByte)
{
    GradientRecord gradient = DefaultGradient();
    gradient.stops[1].green = 0.25f;
    PF_Handle source = PutRecord(gradient);
    PF_ArbitraryH copy = CopyArbValue(host, PARAM_COLOR_GRADIENT, source);
    EXPECT_EQ(Contents(copy), BytesOf(gradient));
    EXPECT_EQ(CompareArbValues(host, PARAM_COLOR_GRADIENT, source, copy), PF_ArbCompare_EQUAL);

    gradient.selected = 1;  // the editor's selection is part of the value
    PF_Handle selected = PutRecord(gradient);
    EXPECT_EQ(CompareArbValues(host, PARAM_COLOR_GRADIENT, source, selected), PF_ArbCompare_NOT_EQUAL);
    EXPECT_EQ(CompareArbValues(host, PARAM_COLOR_GRADIENT, source, nullptr), PF_ArbCompare_NOT_EQUAL);

    PF_Handle curve = PutRecord(DefaultCurve(2.0f));
    EXPECT_EQ(CompareArbValues(host, PARAM_SCALE_OVER_LIFE, curve, Put(BytesOf(DefaultCurve(2.0f)))),
              PF_ArbCompare_EQUAL);
    EXPECT_EQ(CompareArbValues(host, PARAM_SCALE_OVER_LIFE, curve, Put(BytesOf(DefaultCurve(1.0f)))),
              PF_ArbCompare_NOT_EQUAL);
}

TEST_F(Arbitrary, CopyFromAShortHandleReadsOnlyWhatItHolds)
{
    Bytes shortCurve = BytesOf(CurveOf({{0, 0.5f}, {1, 0.5f}}));
    // 140 bytes is less than a curve's 268 but exactly a gradient's size. The copy still comes
    // back as a full curve, with zeros from byte 140 on.
    shortCurve.resize(140);
    PF_ArbitraryH copy = CopyArbValue(host, PARAM_OPACITY_OVER_LIFE, Put(shortCurve));
    Bytes expected = BytesOf(CurveOf({{0, 0.5f}, {1, 0.5f}}));
    std::fill(expected.begin() + 140, expected.end(), 0);
    EXPECT_EQ(Contents(copy), expected);
}

TEST_F(Arbitrary, FlatSizeFollowsTheHandlesSize)
{
    struct Case {
        PF_Handle handle;
        A_u_long size;
    };
    // All four go out with a curve parameter, yet the gradient's handle gives 140. The 200-byte
    // handle and the null handle match neither record and get the curve's 268.
    const Case cases[] = {{PutRecord(DefaultGradient()), 140},
                          {PutRecord(DefaultCurve(1.0f)), 268},
                          {Put(Bytes(200)), 268},
                          {nullptr, 268}};
    for (const Case& c : cases) {
        A_u_long size = 0;
        Call(PF_Arbitrary_FLAT_SIZE_FUNC, PARAM_SCALE_OVER_LIFE, [&](auto& u) {
            u.flat_size_func_params.arbH = c.handle;
            u.flat_size_func_params.flat_data_sizePLu = &size;
        });
        EXPECT_EQ(size, c.size);
    }
}

TEST_F(Arbitrary, FlattenWritesTheRecordOrNothingIntoASmallBuffer)
{
    const GradientRecord gradient = DefaultGradient();
    PF_Handle handle = PutRecord(gradient);
    EXPECT_EQ(FlattenArbValue(host, PARAM_COLOR_GRADIENT, handle), BytesOf(gradient));

    // One byte short of the 140 needed. The callback still returns 0, so a caller can tell only
    // from the untouched buffer.
    Bytes small(139, 0x77);
    EXPECT_EQ(FlattenInto(handle, small), 0);
    EXPECT_EQ(small, Bytes(139, 0x77));
}

TEST_F(Arbitrary, UnflattenTakesItsKindFromTheStoredLength)
{
    Bytes curve = BytesOf(CurveOf({{0, 0.2f}, {0.5f, 0.9f}, {1, 0.4f}}));
    Bytes longer = curve;
    longer.resize(300, 0xEE);
    struct Case {
        Bytes stored;
        Bytes made;  // empty: nothing made
    };
    // 140 bytes make a gradient although the parameter is a curve. 268 bytes make a curve, and of
    // 300 the first 268 are used, dropping the 0xEE tail. 200 and 100 yield no handle, which
    // Contents reads as empty.
    const Case cases[] = {{BytesOf(DefaultGradient()), BytesOf(DefaultGradient())},
                          {curve, curve},
                          {longer, curve},
                          {Bytes(200, 1), {}},
                          {Bytes(100, 1), {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.size());
        PF_ArbitraryH made = UnflattenArbValue(host, PARAM_SCALE_OVER_LIFE, c.stored);
        EXPECT_EQ(Contents(made), c.made);
    }
}

TEST_F(Arbitrary, InterpolatedGradientBlendsTheCommonStopsAndKeepsTheLeftsShape)
{
    GradientRecord left = DefaultGradient();
    left.selected = 2;
    GradientRecord right{};
    right.tag = 1;
    right.count = 5;
    right.selected = -1;
    for (int i = 0; i < 5; ++i) right.stops[i] = {i / 4.0f, 0.0f, 0.0f, 1.0f};
    PF_ArbitraryH mid = InterpArbValue(host, PARAM_COLOR_GRADIENT, PutRecord(left), PutRecord(right), 0.25);

    GradientRecord expected = left;
    // Only the three stops both gradients have are blended, by index. The position of stop 1 moves
    // from 0.5 towards 0.25: 0.5 + (0.25 - 0.5) * 0.25 = 0.4375. Count and selection stay the
    // left's 3 and 2.
    for (int i = 0; i < 3; ++i) {
        const GradientStop& l = left.stops[i];
        const GradientStop& r = right.stops[i];
        // Keep this form of the blend: a * (1 - t) + b * t can round differently, and the bytes
        // are compared exactly.
        expected.stops[i] = {l.position + (r.position - l.position) * 0.25f, l.red + (r.red - l.red) * 0.25f,
                             l.green + (r.green - l.green) * 0.25f, l.blue + (r.blue - l.blue) * 0.25f};
    }
    EXPECT_EQ(Contents(mid), BytesOf(expected));
}

TEST_F(Arbitrary, InterpolatedCurveSamplesTheRightAtTheLeftsPoints)
{
    const CurveRecord left = CurveOf({{0, 1}, {0.3f, 1}, {1, 1}}, 2.0f);
    const CurveRecord right = CurveOf({{0, 0}, {0.5f, 2}, {1, 0}}, 2.0f);
    PF_ArbitraryH mid = InterpArbValue(host, PARAM_SCALE_OVER_LIFE, PutRecord(left), PutRecord(right), 0.5);

    CurveRecord expected = left;
    // The right curve has no point at 0.3, so it is evaluated there, and its own point at 0.5
    // doesn't appear in the result. The 1.0 is the left's y at all three points.
    for (int i = 0; i < 3; ++i) expected.y[i] = 1.0f + (EvaluateCurve(right, left.x[i]) - 1.0f) * 0.5f;
    EXPECT_EQ(Contents(mid), BytesOf(expected));
}

TEST_F(Arbitrary, PrintGivesValuesOrPositionsInPercent)
{
    EXPECT_EQ(PrintArbValue(host, PARAM_COLOR_GRADIENT, PutRecord(DefaultGradient())), "0%,50%,100%");
    EXPECT_EQ(PrintArbValue(host, PARAM_SCALE_OVER_LIFE, PutRecord(DefaultCurve(2.0f))), "100,100");
    // 0.254 is 25.4 percent and prints as 25; 1.5 prints as 150, so values above one aren't
    // limited.
    EXPECT_EQ(PrintArbValue(host, PARAM_OPACITY_OVER_LIFE, PutRecord(CurveOf({{0, 0.254f}, {1, 1.5f}}))), "25,150");
    A_u_long size = 0;
    // Asked without a handle, so the 128 can't depend on the value to be printed.
    Call(PF_Arbitrary_PRINT_SIZE_FUNC, PARAM_SCALE_OVER_LIFE,
         [&](auto& u) { u.print_size_func_params.print_sizePLu = &size; });
    EXPECT_EQ(size, 128u);
}

TEST_F(Arbitrary, PrintStopsShortOfTheBuffersEndWhateverTheValues)
{
    // Before each item the curve keeps 8 bytes free, the gradient 16.
    EXPECT_EQ(PrintInto(PutRecord(DefaultCurve(1.0f)), 10), "100");
    // After "0%" 18 of the 20 bytes are left, enough for the next stop; after "0%,50%" only 14
    // are, so the third is dropped.
    EXPECT_EQ(PrintInto(PutRecord(DefaultGradient()), 20), "0%,50%");

    CurveRecord huge = DefaultCurve(1.0f);
    huge.count = CURVE_MAX_POINTS;
    for (int i = 0; i < CURVE_MAX_POINTS; ++i) huge.y[i] = 1e30f;  // 33 characters each
    // Three whole values fit in 128 bytes; the fourth would be cut short, so it is left out.
    const std::string value = "100000003318135351409612647563264";
    EXPECT_EQ(PrintInto(PutRecord(huge), 128), value + "," + value + "," + value);
    // The first value leaves 7 of the 40 bytes, below the 8 kept free. A buffer of 20 has those 8
    // but can't hold 33 characters, so nothing is printed.
    EXPECT_EQ(PrintInto(PutRecord(huge), 40), value);
    EXPECT_EQ(PrintInto(PutRecord(huge), 20), "");
}

TEST_F(Arbitrary, StoredCountsBeyondTheArraysAreReadAsFull)
{
    GradientRecord gradient = DefaultGradient();
    for (int i = 0; i < GRADIENT_MAX_STOPS; ++i) gradient.stops[i].position = i / 10.0f;
    // Far above the array size: reading stops after the eight stops there are.
    gradient.count = 1000;
    EXPECT_EQ(PrintArbValue(host, PARAM_COLOR_GRADIENT, PutRecord(gradient)), "0%,10%,20%,30%,40%,50%,60%,70%");

    CurveRecord curve = DefaultCurve(1.0f);
    for (int i = 0; i < CURVE_MAX_POINTS; ++i) {
        curve.x[i] = i / 15.0f;
        curve.y[i] = 0.5f;
    }
    curve.count = 1 << 30;
    PF_ArbitraryH mid = InterpArbValue(host, PARAM_OPACITY_OVER_LIFE, PutRecord(curve), PutRecord(curve), 0.5);
    // Reading limits the count but doesn't rewrite it: the result still holds 1 << 30. Blending
    // 0.5 with 0.5 changes nothing, so the record comes back whole.
    EXPECT_EQ(Contents(mid), BytesOf(curve));

    // A negative count is read as no points at all.
    curve.count = -5;
    EXPECT_EQ(PrintArbValue(host, PARAM_OPACITY_OVER_LIFE, PutRecord(curve)), "");
}

TEST_F(Arbitrary, ARefusedHandleFailsWithOutOfMemoryAndNoHandle)
{
    PF_Handle source = PutRecord(DefaultCurve(1.0f));
    host.faults.refuseNewHandle = true;
    const A_long selectors[] = {PF_Arbitrary_NEW_FUNC, PF_Arbitrary_COPY_FUNC, PF_Arbitrary_INTERP_FUNC,
                                PF_Arbitrary_SCAN_FUNC, PF_Arbitrary_UNFLATTEN_FUNC};
    const Bytes stored = BytesOf(DefaultCurve(1.0f));
    for (A_long selector : selectors) {
        SCOPED_TRACE(selector);
        // Never used as a handle; it makes sure that the null checked below was written by the
        // callback.
        PF_ArbitraryH made = reinterpret_cast<PF_ArbitraryH>(&source);  // anything but null
        const PF_Err err = Call(selector, PARAM_OPACITY_OVER_LIFE, [&](auto& u) {
            switch (selector) {
            case PF_Arbitrary_COPY_FUNC:
                u.copy_func_params.src_arbH = source;
                u.copy_func_params.dst_arbPH = &made;
                break;
            case PF_Arbitrary_INTERP_FUNC:
                u.interp_func_params.left_arbH = source;
                u.interp_func_params.right_arbH = source;
                u.interp_func_params.interpPH = &made;
                break;
            case PF_Arbitrary_UNFLATTEN_FUNC:
                u.unflatten_func_params.buf_sizeLu = (A_u_long)stored.size();
                u.unflatten_func_params.flat_dataPV = stored.data();
                u.unflatten_func_params.arbPH = &made;
                break;
            case PF_Arbitrary_SCAN_FUNC:
                u.scan_func_params.arbPH = &made;
                break;
            default:
                u.new_func_params.arbPH = &made;
            }
        });
        EXPECT_EQ(err, PF_Err_OUT_OF_MEMORY);
        EXPECT_EQ(made, nullptr);
    }
}

TEST_F(Arbitrary, UnlockableHandlesSkipTheirStepAndSucceed)
{
    PF_Handle gradient = PutRecord(DefaultGradient());
    host.faults.lockYieldsNothing = true;
    // Even a handle compared with itself is unequal here: without a lock its bytes can't be read,
    // and unread values don't count as equal.
    EXPECT_EQ(CompareArbValues(host, PARAM_COLOR_GRADIENT, gradient, gradient), PF_ArbCompare_NOT_EQUAL);
    EXPECT_EQ(PrintInto(gradient, 128), std::string(128, 'Z'));  // nothing written
    Bytes flat(140, 0x77);
    EXPECT_EQ(FlattenInto(gradient, flat), 0);
    EXPECT_EQ(flat, Bytes(140, 0x77));
    // Copy and interpolation still hand back a handle.
    PF_ArbitraryH copy = CopyArbValue(host, PARAM_COLOR_GRADIENT, gradient);
    PF_ArbitraryH mid = InterpArbValue(host, PARAM_COLOR_GRADIENT, gradient, gradient, 0.5);
    EXPECT_NE(copy, nullptr);
    EXPECT_NE(mid, nullptr);
}

TEST_F(Arbitrary, DisposeAndUnknownSelectors)
{
    PF_ArbitraryH made = NewArbValue(host, PARAM_COLOR_GRADIENT);
    DisposeArbValue(host, PARAM_COLOR_GRADIENT, made);  // reports a handle left behind
    EXPECT_EQ(host.ledger.handlesCreated, host.ledger.handlesDisposed + 3);  // the three defaults stay
    // An unknown selector answers 0 and not an error.
    for (A_long selector : {11, 99, -1}) EXPECT_EQ(Call(selector, PARAM_COLOR_GRADIENT, [](auto&) {}), 0);
}
