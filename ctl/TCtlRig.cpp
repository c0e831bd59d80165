/*
 * Builds the session a command runs on. The hardware rig uses the USB transports. The demo rig has
 * a simulated adapter and controller answer through a simulated transport, with the simulation
 * clock stepped before each transport call and started on construction. Each rig owns its session,
 * and Hardware and Demo pick which one is made.
 */
#include "ctl/TCtlRig.h"

#include "demo/TSimClock.h"
#include "link/TKorvelComm.h"
#include "link/UsbTransports.h"
#include "session/TControllerSession.h"
#include "sim/TSimAdapter.h"
#include "sim/TSimController.h"
#include "sim/TSimTransport.h"

namespace {

class THardwareRig : public TCtlRig {
public:
    THardwareRig()
    {
        FSession = std::make_unique<TControllerSession>(
            std::make_unique<TKorvelComm>(MakeUsbTransports()));
    }
    TControllerSession& Session() override { return *FSession; }

private:
    std::unique_ptr<TControllerSession> FSession;
};

class TDemoRig : public TCtlRig {
public:
    // Members are built in declaration order. The shared adapter comes first because the
    // controller and the transport both use it, and the clock takes the controller.
    TDemoRig()
        : FAdapter(std::make_shared<TSimAdapter>())
        , FController(FAdapter)
        , FClock(FController)
    {
        TKorvelComm::TTransports transports;
        auto transport = std::make_unique<TSimTransport>(FAdapter);
        transport->SetBeforeCall(FClock.Stepper());
        transports.push_back(std::move(transport));
        FSession = std::make_unique<TControllerSession>(
            std::make_unique<TKorvelComm>(std::move(transports)));
        FClock.Start();
    }
    // The clock is stopped before the session and the simulated parts it steps are destroyed.
    ~TDemoRig() override
    {
        FClock.Stop();
        FSession.reset(); // the link goes before the controller it talks to
    }
    TControllerSession& Session() override { return *FSession; }

private:
    std::shared_ptr<TSimAdapter> FAdapter;
    TSimController FController;
    TSimClock FClock;
    std::unique_ptr<TControllerSession> FSession;
};

} // namespace

std::unique_ptr<TCtlRig> TCtlRig::Hardware()
{
    return std::make_unique<THardwareRig>();
}

std::unique_ptr<TCtlRig> TCtlRig::Demo()
{
    return std::make_unique<TDemoRig>();
}
