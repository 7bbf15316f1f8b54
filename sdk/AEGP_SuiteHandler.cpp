/*
 * Hands out typed host suites from a lazily filled cache. An accessor passes its slot to Acquire,
 * which returns the cached pointer or fetches it by the name and version in the table, and the
 * accessor casts the result to the matching struct. Pointers stay usable until ReleaseAllSuites or
 * the destructor runs, so they must not outlive the handler.
 */
#include "AEGP_SuiteHandler.h"

namespace {

struct SuiteName {
    const char* name;
    A_long version;
};

// Indexed by AEGP_SuiteHandler::SuiteSlot.
constexpr SuiteName SUITE_NAMES[AEGP_SuiteHandler::SLOT_COUNT] = {
    {kPFANSISuite, kPFANSISuiteVersion1},
    {kAEGPUtilitySuite, kAEGPUtilitySuiteVersion13},
    {kPFWorldSuite, kPFWorldSuiteVersion2},
    {kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1},
    {kAEGPStreamSuite, kAEGPStreamSuiteVersion11},
    {kAEGPLayerSuite, kAEGPLayerSuiteVersion15},
    {kAEGPItemSuite, kAEGPItemSuiteVersion14},
    {kAEGPEffectSuite, kAEGPEffectSuiteVersion4},
    {kAEGPCompSuite, kAEGPCompSuiteVersion25},
};

}  // namespace

AEGP_SuiteHandler::AEGP_SuiteHandler(const SPBasicSuite* basic) : basic_(basic)
{
    // With a null basic suite the object is never constructed, so its destructor does not run and
    // no release is attempted.
    if (basic_ == nullptr) throw PF_Err_BAD_CALLBACK_PARAM;
}

AEGP_SuiteHandler::~AEGP_SuiteHandler() { ReleaseAllSuites(); }

void AEGP_SuiteHandler::ReleaseAllSuites()
{
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        if (suites_[slot] == nullptr) continue;
        basic_->ReleaseSuite(SUITE_NAMES[slot].name, SUITE_NAMES[slot].version);
        // Clearing the slot keeps the destructor from releasing a suite a second time after an
        // explicit ReleaseAllSuites.
        suites_[slot] = nullptr;
    }
}

const void* AEGP_SuiteHandler::Acquire(SuiteSlot slot)
{
    if (suites_[slot] != nullptr) return suites_[slot];
    const void* suite = nullptr;
    const SPErr err = basic_->AcquireSuite(SUITE_NAMES[slot].name, SUITE_NAMES[slot].version, &suite);
    // The thrown value is a plain PF_Err integer, so callers need catch (PF_Err). The slot stays
    // null, and a later call tries again.
    if (err != kSPNoError || suite == nullptr) throw PF_Err_BAD_CALLBACK_PARAM;
    suites_[slot] = suite;
    return suite;
}

// The cast is unchecked here and in the accessors below: slot, table entry and struct type must
// name the same suite version.
const PF_ANSICallbacksSuite1* AEGP_SuiteHandler::ANSICallbacksSuite1()
{
    return static_cast<const PF_ANSICallbacksSuite1*>(Acquire(SLOT_ANSI));
}
const AEGP_UtilitySuite13* AEGP_SuiteHandler::UtilitySuite13()
{
    return static_cast<const AEGP_UtilitySuite13*>(Acquire(SLOT_UTILITY));
}
const PF_WorldSuite2* AEGP_SuiteHandler::WorldSuite2()
{
    return static_cast<const PF_WorldSuite2*>(Acquire(SLOT_WORLD));
}
const AEGP_PFInterfaceSuite1* AEGP_SuiteHandler::PFInterfaceSuite1()
{
    return static_cast<const AEGP_PFInterfaceSuite1*>(Acquire(SLOT_PF_INTERFACE));
}
const AEGP_StreamSuite11* AEGP_SuiteHandler::StreamSuite11()
{
    return static_cast<const AEGP_StreamSuite11*>(Acquire(SLOT_STREAM));
}
const AEGP_LayerSuite15* AEGP_SuiteHandler::LayerSuite15()
{
    return static_cast<const AEGP_LayerSuite15*>(Acquire(SLOT_LAYER));
}
const AEGP_ItemSuite14* AEGP_SuiteHandler::ItemSuite14()
{
    return static_cast<const AEGP_ItemSuite14*>(Acquire(SLOT_ITEM));
}
const AEGP_EffectSuite4* AEGP_SuiteHandler::EffectSuite4()
{
    return static_cast<const AEGP_EffectSuite4*>(Acquire(SLOT_EFFECT));
}
const AEGP_CompSuite25* AEGP_SuiteHandler::CompSuite25()
{
    return static_cast<const AEGP_CompSuite25*>(Acquire(SLOT_COMP));
}
