// A controller that answers late, and one that stops talking while brevonctl monitors it: the
// --timeout bounds every wait, the search for the adapter, each answer and each pause between
// two telemetry frames.
#include "CtlFixture.h"

#include "protocol/TCommandCodes.h"

namespace {

// Every answer 2 s late, as over a slow or congested line: the runs wait as long as --timeout
// allows for each answer, and no longer.
TEST_F(CtlFixture, LateAnswersWithinTheTimeout)
{
    controller->SetFault(TSimController::fmAnswerLate);
    controller->SetAnswerDelayMs(2000);
    CtrlSet tuned = Default();
    tuned.AperturaPos = 321;
    const QString file = WriteSetFile(QStringLiteral("tuned.mem"), tuned);
    const struct {
        const char* name;
        QStringList args;
        int code;
        const char* errContains;
        CtrlSet held;
    } rows[] = {
        { "read, 30 s", { "--timeout", "30", "read" }, 0, "", Default() },
        // The default of 5 s is every exchange's limit too.
        { "read, default", { "read" }, 0, "", Default() },
        { "write and read back, 30 s", { "--timeout", "30", "write", file }, 0, "", tuned },
        // Shorter than the delay: the version never comes in time.
        { "read, 1 s", { "--timeout", "1", "read" }, 3, "No controller answered within 1 s",
          tuned },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const TCtlRun run = Run(row.args);
        EXPECT_EQ(run.code, row.code) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(row.errContains)))
            << run.err.toStdString();
        EXPECT_EQ(Held(), row.held);
        if (row.code == 0) {
            EXPECT_TRUE(run.out.isEmpty() || run.out.contains(QStringLiteral("\t200\n")))
                << run.out.toStdString();
        }
    }
}

// The monitor's frames stop: after more than the time-out without one, exit 3 with the reason
// and the rows seen until then; frames that come slower than usual but within the time-out
// are no fault.
TEST_F(CtlFixture, MonitorThatLosesTheControllerEndsWithExitThree)
{
    enum TStop { TelemetryOff, SilentLine, Unplugged, SlowTelemetry };
    const struct {
        const char* name;
        TStop stop;
        int code;
        const char* errContains;
    } rows[] = {
        { "telemetry switched off", TelemetryOff, 3,
          "The controller sent no telemetry for more than 2 s." },
        { "serial line dead", SilentLine, 3,
          "The controller sent no telemetry for more than 2 s." },
        { "adapter unplugged", Unplugged, 3,
          "The adapter is gone: no telemetry for more than 2 s." },
        { "a frame every 1.5 s", SlowTelemetry, 0, "" },
    };
    constexpr int kStopAtMs = 1500;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        controller->SetTelemetryPeriodMs(TSimController::kDefaultTelemetryPeriodMs);
        controller->SetFault(TSimController::fmNone);
        onRig = [&](TSteppedRig& rig) {
            rig.Clock().After(kStopAtMs, [&] {
                switch (row.stop) {
                case TelemetryOff:
                    controller->SetTelemetryPeriodMs(0);
                    break;
                case SilentLine:
                    controller->SetFault(TSimController::fmSilent);
                    break;
                case Unplugged:
                    rig.Transport()->SetPlugged(false);
                    break;
                case SlowTelemetry:
                    controller->SetTelemetryPeriodMs(1500);
                    break;
                }
            });
        };
        const TCtlRun run = Run({ "--timeout", "2", "monitor", "--csv", "--duration", "10" });
        EXPECT_EQ(run.code, row.code) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(row.errContains)))
            << run.err.toStdString();
        // The rows up to the stop are all there.
        EXPECT_GE(run.out.count(QLatin1Char('\n')), 4 + 15) << run.out.toStdString();
        if (row.code == 3) {
            // It ended once the time-out had passed after the last frame, not at --duration.
            EXPECT_GT(run.simulatedMs, kStopAtMs + 2000);
            EXPECT_LT(run.simulatedMs, kStopAtMs + 2000 + 300);
        } else {
            EXPECT_GE(run.simulatedMs, 10000);
        }
    }
}

} // namespace
