#pragma once

#include "ctl/TCtlRig.h"
#include "link/TKorvelComm.h"
#include "link/TLibusbTransport.h"
#include "session/TControllerSession.h"
#include "sim/TSimController.h"

#include "TSteppedClock.h"

#include <memory>

// brevonctl's rig on the program's USB road: the session over TLibusbTransport, through the
// emulated adapter, to the simulated controller on its serial line. The link keeps its thread;
// its ticks, the controller's clock and the waits run on a stepped clock.
class TLibusbRig : public TCtlRig {
public:
    explicit TLibusbRig(TSimController& controller)
    {
        TKorvelComm::TTransports transports;
        transports.push_back(std::make_unique<TLibusbTransport>());
        FSession = std::make_unique<TControllerSession>(
            std::make_unique<TKorvelComm>(std::move(transports), TKorvelComm::TOptions { false }),
            &FClock);
        FClock.Every(TKorvelComm::kTickMs, [this] {
            FSession->Link()->Tick();
            FSession->Link()->WaitIdle();
        });
        FClock.Follow([&controller](int ms) { controller.Advance(ms); });
    }
    ~TLibusbRig() override { FSession.reset(); }
    TControllerSession& Session() override { return *FSession; }

private:
    TSteppedClock FClock;
    std::unique_ptr<TControllerSession> FSession;
};
