// What every fuzz target shares: a message layer that only counts, and the
// reset of the engine's and the store's process-wide state between inputs.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "engine/settings.h"
#include "platform/msgbox.h"
#include "platform/resload.h"
#include "store/var.h"

class CCountingMessageLayer final : public CMessageLayer {
public:
    CCountingMessageLayer() { SetMessageLayer(this); }
    int Show(const CMessage&) override
    {
        ++m_nShown;
        return IDOK;
    }
    void Beep(unsigned) override {}

    std::size_t m_nShown = 0;
};

// Installs the counting layer and English texts once; returns the layer.
inline CCountingMessageLayer& FuzzMessages()
{
    static CCountingMessageLayer* s_pLayer = [] {
        SetResourceLanguage(ResLanguage::English);
        return new CCountingMessageLayer;
    }();
    return *s_pLayer;
}

// Back to a fresh table and both bases 10, so that one input cannot make the
// next one slower by the variables it left.
inline void ResetStore()
{
    theVariables.RemoveAllUserVariables();
    theVariables.Lookup("_result")->SetValue(0.0);
    g_nBaseIn = 10;
    g_nBaseOut = 10;
}

// A broken invariant: a report libFuzzer keeps as a crash.
[[noreturn]] inline void FuzzFail(const char* what)
{
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}
