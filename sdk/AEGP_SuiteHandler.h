// A cache of host suites: each is acquired on first use and all are released
// together when the handler goes out of scope. A missing suite throws PF_Err_BAD_CALLBACK_PARAM.
#pragma once
#include "AE_EffectSuites.h"
#include "AE_GeneralPlug.h"
#include "SPBasic.h"

class AEGP_SuiteHandler {
public:
    explicit AEGP_SuiteHandler(const SPBasicSuite* basic);
    ~AEGP_SuiteHandler();
    AEGP_SuiteHandler(const AEGP_SuiteHandler&) = delete;
    AEGP_SuiteHandler& operator=(const AEGP_SuiteHandler&) = delete;

    const PF_ANSICallbacksSuite1* ANSICallbacksSuite1();
    const AEGP_UtilitySuite13* UtilitySuite13();
    const PF_WorldSuite2* WorldSuite2();
    const AEGP_PFInterfaceSuite1* PFInterfaceSuite1();
    const AEGP_StreamSuite11* StreamSuite11();
    const AEGP_LayerSuite15* LayerSuite15();
    const AEGP_ItemSuite14* ItemSuite14();
    const AEGP_EffectSuite4* EffectSuite4();
    const AEGP_CompSuite25* CompSuite25();

    // Releases every suite acquired so far; later accessors acquire afresh.
    void ReleaseAllSuites();

    enum SuiteSlot { SLOT_ANSI, SLOT_UTILITY, SLOT_WORLD, SLOT_PF_INTERFACE, SLOT_STREAM,
                     SLOT_LAYER, SLOT_ITEM, SLOT_EFFECT, SLOT_COMP, SLOT_COUNT };

private:
    const void* Acquire(SuiteSlot slot);

    const SPBasicSuite* basic_;
    const void* suites_[SLOT_COUNT] = {};
};
