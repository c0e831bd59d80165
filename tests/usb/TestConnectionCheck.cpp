/*
 * Runs brevonctl doctor over the USB road and checks what it reports, in JSON and in text. Each
 * row's arrange changes the testbed, the emulated adapter or the simulated controller before any
 * run. Run then builds a fresh TCtlCommand whose rig factory wraps the fixture's controller in a
 * new TLibusbRig. The test checks the exit code, the worst mark, and that one line has the wanted
 * topic, mark and text. Two more tests check the logged events with verbose off, and that a device
 * of another shape is never marked good.
 */
#include "ctl/TCtlCommand.h"
#include "ctl/TCtlRig.h"
#include "link/TKorvelComm.h"
#include "link/TLibusbTransport.h"
#include "session/TControllerSession.h"
#include "settings/TLogRing.h"
#include "settings/TLogSink.h"
#include "sim/TSimAdapter.h"
#include "sim/TSimController.h"
#include "tests/usb/TEmulatedRoadTest.h"
#include "tests/usb/TLibusbRig.h"

#include "TSteppedClock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <linux/ioctl.h>
#include <linux/usbdevice_fs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

// The connection check as brevonctl doctor prints it, on the program's USB road: the session
// over TLibusbTransport, through the emulated adapter, to the simulated controller. Each way
// an open can end gives its lines, their marks and the exit code.
namespace {


// One doctor outcome. arrange may be null, as in Answering, and then nothing is changed. code is
// the expected exit code and worst the report's worst mark.
struct TOutcomeRow {
    const char* name;
    std::function<void(TUsbTestbed&, TEmulatedAdapter&, TSimController&)> arrange;
    int code;
    const char* worst;
    // A line that must be there: its topic, its mark and a piece of its text.
    const char* topic;
    const char* mark;
    const char* says;
};

// Only the name is printed, so a failing row shows as its name and not as the bytes of the
// std::function.
void PrintTo(const TOutcomeRow& row, std::ostream* os)
{
    *os << row.name;
}

// The fixture supplies bed, adapter and controller; data holds the history database of every run.
class ConnectionCheck : public TEmulatedRoadTest, public ::testing::WithParamInterface<TOutcomeRow> {
protected:
    // brevonctl doctor with `args`: its exit code and what it printed. Each run has its own
    // link, gone before the next starts, as two runs of the program would.
    int Run(const QStringList& args, QString& out)
    {
        // Error output is collected but not handed back; callers see only out and the code.
        QString err;
        QTextStream o(&out), e(&err);
        // The factory ignores its bool. Each run gets a new TLibusbRig over the same controller,
        // so faults set on the controller outlast a run while the link does not.
        TCtlCommand command([this](bool) { return std::make_unique<TLibusbRig>(*controller); }, o, e);
        // The history database goes into data's temporary folder.
        command.SetDefaultHistory([this](bool) { return data.filePath(QStringLiteral("history.sqlite")); });
        // The extra args follow the fixed ones: {"--json"} gives "brevonctl doctor --timeout 2
        // --json".
        const int code = command.Run(QStringList { QStringLiteral("brevonctl"), QStringLiteral("doctor"),
                                                   QStringLiteral("--timeout"), QStringLiteral("2") }
                                     + args);
        // Flushed so that out holds all the printed text before the caller reads it.
        o.flush();
        return code;
    }

    QTemporaryDir data;
};

TEST_P(ConnectionCheck, TellsWhatOpeningTheAdapterGave)
{
    // When the fixture reports it skipped, the body returns at once.
    if (IsSkipped())
        return;
    const TOutcomeRow& row = GetParam();
    // The changes persist for both runs below, since they act on the shared bed, adapter and
    // controller.
    if (row.arrange)
        row.arrange(*bed, *adapter, *controller);
    QString json, text;
    // The JSON run and the text run must end with the same exit code.
    EXPECT_EQ(Run({ QStringLiteral("--json") }, json), row.code) << json.toStdString();
    const QJsonObject report = QJsonDocument::fromJson(json.toUtf8()).object();
    EXPECT_EQ(Run({}, text), row.code) << text.toStdString();
    EXPECT_EQ(report[QLatin1String("worst")].toString(), QLatin1String(row.worst));
    bool found = false;
    for (const QJsonValue& v : report[QLatin1String("checks")].toArray()) {
        const QJsonObject line = v.toObject();
        // Every line carries all four keys, whatever its mark.
        for (const char* key : { "topic", "mark", "text", "todo" })
            EXPECT_TRUE(line.contains(QLatin1String(key))) << key;
        if (line[QLatin1String("topic")].toString() == QLatin1String(row.topic)
            && line[QLatin1String("mark")].toString() == QLatin1String(row.mark)
            && line[QLatin1String("text")].toString().contains(QLatin1String(row.says))) {
            found = true;
            if (QLatin1String(row.mark) != QLatin1String("good"))
                EXPECT_FALSE(line[QLatin1String("todo")].toString().isEmpty()) << "no remedy";
        }
    }
    EXPECT_TRUE(found) << row.topic << " " << row.mark << " " << row.says << "\n"
                       << text.toStdString();
    // The text form marks the same line.
    EXPECT_TRUE(text.contains(QStringLiteral("[%1] ").arg(QLatin1String(row.mark))))
        << text.toStdString();
}

// The exit codes by row: 3 when no adapter or no controller is found, 1 for faults at usb or
// adapter, and 0 when telemetry is good.
INSTANTIATE_TEST_SUITE_P(
    Usb, ConnectionCheck,
    ::testing::Values(
        TOutcomeRow { "NonePlugged", [](TUsbTestbed& bed, TEmulatedAdapter& a, TSimController&) { bed.Unplug(a); }, 3,
                      "fault", "search", "fault", "No KORVEL-CONNECT adapter is plugged in" },
        TOutcomeRow { "Busy",
                      [](TUsbTestbed&, TEmulatedAdapter& a, TSimController&) {
                          // The interface claim fails with EBUSY, as when another program holds
                          // the interface.
                          a.RefuseIoctl(USBDEVFS_CLAIMINTERFACE, EBUSY);
                      },
                      1, "fault", "usb", "fault", "another program holds it" },
        TOutcomeRow { "CannotBeOpened",
                      [](TUsbTestbed& bed, TEmulatedAdapter& a, TSimController&) {
                          // The device node is replaced by a directory, so libusb cannot open it.
                          // Only the prefix of the LIBUSB_ERROR_ name is checked.
                          const std::string node = bed.NodeFile(a);
                          ASSERT_EQ(unlink(node.c_str()), 0);
                          ASSERT_EQ(mkdir(node.c_str(), 0755), 0);
                      },
                      1, "fault", "usb", "fault", "opening it failed (LIBUSB_ERROR_" },
        TOutcomeRow { "OldFirmware",
                      [](TUsbTestbed&, TEmulatedAdapter& a, TSimController&) {
                          // Version 0x0102 is below the 1.03 that the expected text names.
                          a.Sim().SetVersion(0x0102);
                      },
                      1,
                      "fault", "adapter", "fault", "older than 1.03" },
        TOutcomeRow { "NoController",
                      [](TUsbTestbed&, TEmulatedAdapter&, TSimController& c) {
                          // The controller stays silent, so the adapter opens but nothing answers
                          // behind it.
                          c.SetFault(TSimController::fmSilent);
                      },
                      3, "fault", "controller", "fault", "No controller answers" },
        TOutcomeRow { "Answering", nullptr, 0, "good", "telemetry", "good", "frames a second" }),
    [](const auto& info) { return std::string(info.param.name); });

// The check's events are the link's own log lines, kept with the program's default log rules
// (no --verbose): the adapter opened, and the link's status moving on as it comes up.
TEST_F(ConnectionCheck, EventsShowTheLinksStatusChangesWithoutVerbose)
{
    if (IsSkipped())
        return;
    // Verbose is turned off before the sink exists, so the events follow the default log rules.
    TLogSink::SetVerbose(false);
    QJsonArray events;
    {
        // The sink lives only for this run, and the ring is emptied so the events come from this
        // run alone.
        const TLogSink sink;
        TLogRing::Instance().Clear();
        QString json;
        ASSERT_EQ(Run({ QStringLiteral("--json") }, json), 0) << json.toStdString();
        events = QJsonDocument::fromJson(json.toUtf8()).object()[QLatin1String("events")].toArray();
    }
    // Afterwards the filter rules are reset and the ring emptied again, leaving no log state
    // behind.
    QLoggingCategory::setFilterRules(QString());
    TLogRing::Instance().Clear();
    QStringList lines;
    for (const QJsonValue& v : events)
        lines.append(v.toString());
    const std::string shown = lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(lines.filter(QStringLiteral("adapter opened")).isEmpty()) << shown;
    // The match is case-insensitive, so both "status" and "Status" count.
    EXPECT_FALSE(lines.filter(QStringLiteral("status"), Qt::CaseInsensitive).isEmpty())
        << "no status change among the events:\n" << shown;
}

// A device with the adapter's ids that opens but cannot be set up (another shape than the
// adapter's) is no adapter the link can use: the check must not call it good.
TUsbInterface OneInterface(std::vector<TUsbEndpoint> endpoints)
{
    // One interface with a single alternate setting holding the given endpoints.
    return TUsbInterface { { TUsbAltSetting { std::move(endpoints) } } };
}

TEST(ConnectionCheckSetup, ADeviceThatCannotBeSetUpIsNotGood)
{
    if (!TUsbTestbed::PreloadActive())
        GTEST_SKIP() << TUsbTestbed::kUnavailable;
    // Bit 7 of an endpoint address marks IN, so 0x81 and 0x83 read and 0x01 writes.
    const TUsbEndpoint bulkIn { 0x81, TUsbShape::kBulk };
    const TUsbEndpoint bulkOut { 0x01, TUsbShape::kBulk };
    const TUsbEndpoint interruptIn { 0x83, TUsbShape::kInterrupt };
    const struct {
        const char* name;
        TUsbShape shape;
    } rows[] = {
        { "two interfaces",
          TUsbShape { { OneInterface({ bulkIn, bulkOut }), OneInterface({ interruptIn }) } } },
        { "one endpoint", TUsbShape::SingleSetting({ bulkIn }) },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets its own testbed, so one shape never meets the next.
        auto bed = std::make_unique<TUsbTestbed>();
        TEmulatedAdapter& adapter = bed->Add(0x0033, row.shape);
        TSimController controller(adapter.SharedSim());
        QTemporaryDir data;
        QString out, err;
        QTextStream o(&out), e(&err);
        int code = -1;
        {
            // The command lives in an inner scope, so its rig and link are gone before the bed is
            // reset.
            TCtlCommand command([&controller](bool) { return std::make_unique<TLibusbRig>(controller); },
                                o, e);
            command.SetDefaultHistory([&data](bool) { return data.filePath(QStringLiteral("history.sqlite")); });
            code = command.Run({ QStringLiteral("brevonctl"), QStringLiteral("doctor"),
                                 QStringLiteral("--timeout"), QStringLiteral("2"),
                                 QStringLiteral("--json") });
        }
        o.flush();
        const QJsonObject report = QJsonDocument::fromJson(out.toUtf8()).object();
        // A shape the link cannot set up counts as an adapter fault, exit code 1.
        EXPECT_EQ(code, 1) << "an adapter fault\n" << out.toStdString();
        EXPECT_EQ(report[QLatin1String("worst")].toString().toStdString(), "fault")
            << out.toStdString();
        for (const QJsonValue& v : report[QLatin1String("checks")].toArray()) {
            const QJsonObject line = v.toObject();
            // Only the usb lines are checked, and none of them may be marked good.
            if (line[QLatin1String("topic")].toString() == QLatin1String("usb"))
                EXPECT_NE(line[QLatin1String("mark")].toString().toStdString(), "good")
                    << line[QLatin1String("text")].toString().toStdString();
        }
        // Reset explicitly, which ends the bed while controller and data still exist, before they
        // go at the end of the loop body.
        bed.reset();
    }
}

} // namespace
