#pragma once

#include "ctl/TCtlCommand.h"
#include "ctl/TCtlRig.h"
#include "link/TKorvelComm.h"
#include "session/TControllerSession.h"
#include "sim/TSimAdapter.h"
#include "sim/TSimController.h"
#include "sim/TSimTransport.h"

#include "TSteppedClock.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <functional>

// A rig on the simulated adapter and controller, the link without its thread, every wait on a
// stepped clock: a command runs in simulated time, a 5-second time-out costs no real time.
class TSteppedRig : public TCtlRig {
public:
    // A null adapter: no adapter is plugged in.
    TSteppedRig(std::shared_ptr<TSimAdapter> adapter, TSimController* controller)
    {
        TKorvelComm::TTransports transports;
        if (adapter) {
            auto transport = std::make_unique<TSimTransport>(adapter);
            FTransport = transport.get();
            transports.push_back(std::move(transport));
        }
        auto link = std::make_unique<TKorvelComm>(std::move(transports),
                                                  TKorvelComm::TOptions { false, false });
        FSession = std::make_unique<TControllerSession>(std::move(link), &FClock);
        FClock.Every(TKorvelComm::kTickMs, [this] {
            FSession->Link()->Tick();
            FSession->Link()->WaitIdle();
        });
        if (controller)
            FClock.Follow([controller](int ms) { controller->Advance(ms); });
    }
    ~TSteppedRig() override { FSession.reset(); }
    TControllerSession& Session() override { return *FSession; }
    TSteppedClock& Clock() { return FClock; }
    const TSteppedClock& Clock() const { return FClock; }
    // The adapter's way in, to unplug it; null when none is plugged in.
    TSimTransport* Transport() const { return FTransport; }

private:
    TSteppedClock FClock; // first made, last gone: the session waits on it
    TSimTransport* FTransport = nullptr;
    std::unique_ptr<TControllerSession> FSession;
};

struct TCtlRun {
    int code = -1;
    QString out;
    QString err;
    int64_t simulatedMs = 0; // how long the run took on the rig's clock
    bool rigMade = false;    // the command got as far as the adapter
};

class CtlFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        adapter = std::make_shared<TSimAdapter>();
        controller = std::make_unique<TSimController>(adapter);
    }

    // Runs brevonctl with `args`; its standard output goes to run.out, or to `outDevice`
    // when one is given (a file that fails, a closed pipe).
    TCtlRun Run(QStringList args, bool plugged = true, QIODevice* outDevice = nullptr)
    {
        args.prepend(QStringLiteral("brevonctl"));
        TCtlRun run;
        QTextStream out(&run.out);
        if (outDevice)
            out.setDevice(outDevice);
        QTextStream err(&run.err);
        TSteppedRig* made = nullptr;
        {
            TCtlCommand command(
                [&](bool) {
                    auto rig = std::make_unique<TSteppedRig>(plugged ? adapter : nullptr,
                                                             controller.get());
                    made = rig.get();
                    if (onRig)
                        onRig(*rig);
                    return rig;
                },
                out, err);
            // The user's own history stays out of the tests.
            command.SetDefaultHistory([this](bool) { return Path(QStringLiteral("data/history.sqlite")); });
            command.SetSettingsFile(Path(QStringLiteral("Brevon.conf")));
            run.code = command.Run(args);
            run.rigMade = made != nullptr;
            if (made)
                run.simulatedMs = made->Clock().NowMs();
        }
        out.flush();
        err.flush();
        return run;
    }

    QString Path(const QString& name) const { return dir.filePath(name); }

    QString WriteFile(const QString& name, const QByteArray& bytes) const
    {
        QFile file(Path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    QString WriteSetFile(const QString& name, const CtrlSet& set) const
    {
        const CtrlSet::TBytes b = set.ToBytes();
        return WriteFile(name, QByteArray(reinterpret_cast<const char*>(b.data()), int(b.size())));
    }

    CtrlSet Held() const { return CtrlSet::FromBytes(controller->ControlSet().data()); }
    static CtrlSet Default()
    {
        return CtrlSet::FromBytes(TSimController::DefaultControlSet().data());
    }
    // The default set with three settings tuned: what a write puts in the controller.
    static CtrlSet Tuned()
    {
        CtrlSet set = Default();
        set.AperturaPos = 321;
        set.SondaRica = 230;
        set.CutOffHRpm = 4100;
        return set;
    }

    QTemporaryDir dir;
    // Called with the rig a run makes, before the command uses it: to plan faults on its clock.
    std::function<void(TSteppedRig&)> onRig;
    std::shared_ptr<TSimAdapter> adapter;
    std::unique_ptr<TSimController> controller;
};
