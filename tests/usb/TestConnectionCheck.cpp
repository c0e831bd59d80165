#include "ctl/TCtlCommand.h"
#include "ctl/TCtlRig.h"
#include "link/TKorvelComm.h"
#include "link/TLibusbTransport.h"
#include "session/TControllerSession.h"
#include "sim/TSimAdapter.h"
#include "sim/TSimController.h"
#include "tests/usb/TEmulatedRoadTest.h"
#include "tests/usb/TLibusbRig.h"

#include "TSteppedClock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

void PrintTo(const TOutcomeRow& row, std::ostream* os)
{
    *os << row.name;
}

class ConnectionCheck : public TEmulatedRoadTest, public ::testing::WithParamInterface<TOutcomeRow> {
protected:
    // brevonctl doctor with `args`: its exit code and what it printed. Each run has its own
    // link, gone before the next starts, as two runs of the program would.
    int Run(const QStringList& args, QString& out)
    {
        QString err;
        QTextStream o(&out), e(&err);
        TCtlCommand command([this](bool) { return std::make_unique<TLibusbRig>(*controller); }, o, e);
        command.SetDefaultHistory([this](bool) { return data.filePath(QStringLiteral("history.sqlite")); });
        const int code = command.Run(QStringList { QStringLiteral("brevonctl"), QStringLiteral("doctor"),
                                                   QStringLiteral("--timeout"), QStringLiteral("2") }
                                     + args);
        o.flush();
        return code;
    }

    QTemporaryDir data;
};

TEST_P(ConnectionCheck, TellsWhatOpeningTheAdapterGave)
{
    if (IsSkipped())
        return;
    const TOutcomeRow& row = GetParam();
    if (row.arrange)
        row.arrange(*bed, *adapter, *controller);
    QString json, text;
    EXPECT_EQ(Run({ QStringLiteral("--json") }, json), row.code) << json.toStdString();
    const QJsonObject report = QJsonDocument::fromJson(json.toUtf8()).object();
    EXPECT_EQ(Run({}, text), row.code) << text.toStdString();
    EXPECT_EQ(report[QLatin1String("worst")].toString(), QLatin1String(row.worst));
    bool found = false;
    for (const QJsonValue& v : report[QLatin1String("checks")].toArray()) {
        const QJsonObject line = v.toObject();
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

INSTANTIATE_TEST_SUITE_P(
    Usb, ConnectionCheck,
    ::testing::Values(
        TOutcomeRow { "NonePlugged", [](TUsbTestbed& bed, TEmulatedAdapter& a, TSimController&) { bed.Unplug(a); }, 3,
                      "fault", "search", "fault", "No KORVEL-CONNECT adapter is plugged in" },
        TOutcomeRow { "Busy",
                      [](TUsbTestbed&, TEmulatedAdapter& a, TSimController&) {
                          a.RefuseIoctl(USBDEVFS_CLAIMINTERFACE, EBUSY);
                      },
                      1, "fault", "usb", "fault", "another program holds it" },
        TOutcomeRow { "CannotBeOpened",
                      [](TUsbTestbed& bed, TEmulatedAdapter& a, TSimController&) {
                          const std::string node = bed.NodeFile(a);
                          ASSERT_EQ(unlink(node.c_str()), 0);
                          ASSERT_EQ(mkdir(node.c_str(), 0755), 0);
                      },
                      1, "fault", "usb", "fault", "opening it failed (LIBUSB_ERROR_" },
        TOutcomeRow { "OldFirmware",
                      [](TUsbTestbed&, TEmulatedAdapter& a, TSimController&) {
                          a.Sim().SetVersion(0x0102);
                      },
                      1,
                      "fault", "adapter", "fault", "older than 1.03" },
        TOutcomeRow { "NoController",
                      [](TUsbTestbed&, TEmulatedAdapter&, TSimController& c) {
                          c.SetFault(TSimController::fmSilent);
                      },
                      3, "fault", "controller", "fault", "No controller answers" },
        TOutcomeRow { "Answering", nullptr, 0, "good", "telemetry", "good", "frames a second" }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
