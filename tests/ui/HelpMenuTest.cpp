// The Help menu: the connection check on the simulated adapter and controller, live while it is
// open, and the About box.
#include "tests/ui/MainWindowFixture.h"

#include "ui/help/TAboutBox.h"
#include "ui/help/TConnectionCheckForm.h"
#include "ui/main/THelpMenu.h"

#include "ui/main/TLiveMonitor.h"
#include "ui/widgets/TSlider.h"

#include <QAction>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>

namespace {

using HelpMenu = MainWindowFixture;

// Returns the first line whose topic equals the given name, or null when no line has it. The
// pointer points into the vector it was given.
const TConnectionCheck::TLine* Find(const std::vector<TConnectionCheck::TLine>& lines,
                                    const char* topic)
{
    // A plain scan in list order, so with two lines of the same topic the earlier one is returned.
    for (const TConnectionCheck::TLine& line : lines)
        if (line.topic == QLatin1String(topic))
            return &line;
    return nullptr;
}

// The Help menu must be the menu bar's last top-level entry, and its items other than separators
// must be exactly these three, in this order.
TEST_F(HelpMenu, IsTheLastMenuWithItsThreeItems)
{
    // The menu bar's actions come in display order, so the back one is the rightmost menu.
    const QList<QAction*> menus = window().menuBar()->actions();
    ASSERT_FALSE(menus.isEmpty());
    EXPECT_EQ(menus.back()->objectName(), QStringLiteral("Ayuda1"));
    EXPECT_EQ(menus.back()->text(), QStringLiteral("&Help"));
    QStringList items;
    // Separators are left out so that only the named items are compared against the expected list.
    for (QAction* a : window().Help().Ayuda1->actions())
        if (!a->isSeparator())
            items << a->text();
    EXPECT_EQ(items, QStringList({ QStringLiteral("Connection check\u2026"),
                                   QStringLiteral("Save support bundle\u2026"),
                                   QStringLiteral("About Brevon") }));
}

// Open while the adapter is refused and then allowed: the lines follow without reopening.
TEST_F(HelpMenu, ConnectionCheckFollowsTheLinkWhileOpen)
{
    // Access is refused first, and the test waits until the link has counted at least one denial,
    // so the check finds the fault state already there when it opens.
    transport().SetAccessDenied(true);
    ASSERT_TRUE(RunUntil([&] { return link() && link()->AccessDenials() > 0; }));
    // The form is not modal, so the pumping below goes on while it is shown.
    TConnectionCheckForm* form = window().Help().ConnectionCheckClick();
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->isModal());
    const TConnectionCheck::TLine* usb = Find(form->Lines(), "usb");
    ASSERT_TRUE(usb);
    // With access denied, the usb line carries a fault mark, and both its text and its advice name
    // the cause.
    EXPECT_EQ(usb->mark, TConnectionCheck::TMark::Fault);
    EXPECT_TRUE(usb->text.contains(QStringLiteral("may not open it"))) << usb->text.toStdString();
    EXPECT_TRUE(usb->todo.contains(QStringLiteral("udev rule"))) << usb->todo.toStdString();

    // Access is allowed again, telemetry is awaited, and three seconds are pumped so the rate line
    // has frames to count. Refresh then rebuilds the lines on the same open form.
    transport().SetAccessDenied(false);
    ASSERT_TRUE(RunUntilReceiving());
    PumpFor(3000);
    form->Refresh();
    EXPECT_EQ(TConnectionCheck::Worst(form->Lines()), TConnectionCheck::TMark::Good)
        << form->Text().toStdString();
    const TConnectionCheck::TLine* rate = Find(form->Lines(), "telemetry");
    ASSERT_TRUE(rate);
    EXPECT_TRUE(rate->text.contains(QStringLiteral("frames a second"))) << rate->text.toStdString();
    // The tree shows one top-level row per line.
    EXPECT_EQ(form->List()->topLevelItemCount(), int(form->Lines().size()));
    // A second click hands back the form already open rather than making another one.
    EXPECT_EQ(window().Help().ConnectionCheckClick(), form) << "one window, raised again";
}

// Every member of a zip, unpacked by the system's unzip, and its listing.
QByteArray Unzipped(const QString& zip, QString& listing)
{
    // The first unzip lists the member names one per line (-Z1). The listing is kept whatever that
    // run's exit code is.
    QProcess list;
    list.start(QStringLiteral("unzip"), { QStringLiteral("-Z1"), zip });
    list.waitForFinished();
    listing = QString::fromLocal8Bit(list.readAllStandardOutput());
    QProcess all;
    // The second unzip writes every member's content, one after another, to standard output (-p).
    // The result is empty when that run does not exit with 0.
    all.start(QStringLiteral("unzip"), { QStringLiteral("-p"), zip });
    all.waitForFinished();
    return all.exitCode() == 0 ? all.readAllStandardOutput() : QByteArray();
}

// The bundle from the window: every part there, the unsent edits among them, and the password
// typed in this run nowhere.
TEST_F(HelpMenu, SupportBundleHoldsEveryPartAndNoPassword)
{
    // Skipped rather than failed when no unzip is found on the search path.
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
        GTEST_SKIP() << "no unzip to open the bundle with";
    ASSERT_TRUE(RunUntilReceiving());
    // A password is put where the window keeps the one the user typed, so that any leak of it into
    // the bundle would show below.
    window().Passwords().EnteredPassword = QByteArrayLiteral("Secret-77");
    // Unplugging and waiting for the no-adapter status means the slider change cannot be written.
    // The 400 ms pump lets it settle as an unsent edit.
    transport().SetPlugged(false);
    ASSERT_TRUE(RunUntil([&] { return window().Supervision().LastLinkStatus() == lkNoAdapter; }));
    window().Monitor().SET_AperturaPos()->setPosition(333);
    PumpFor(400);
    ASSERT_TRUE(controlSet().HasUnsentEdits());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("support.zip"));
    std::vector<std::pair<bool, QString>> told;
    // Both dialogs are stubbed. AskBundle checks the proposed name and returns the temporary path,
    // and TellBundle records each outcome. Exactly one successful report is expected.
    window().Help().AskBundle = [&](const QString& proposed, const QString&) {
        EXPECT_TRUE(proposed.endsWith(QStringLiteral(".zip")));
        return std::optional<THelpMenu::TBundleChoice>({ path, false });
    };
    window().Help().TellBundle = [&](bool saved, const QString& message) { told.emplace_back(saved, message); };
    window().Help().SaveBundleClick();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].first) << told[0].second.toStdString();

    QString listing;
    const QByteArray everything = Unzipped(path, listing);
    // Each expected member name must appear in the listing.
    for (const char* member : { "summary.txt", "log.txt", "controller.mem", "working.mem",
                                "unsent-edits.txt", "history/index.txt" })
        EXPECT_TRUE(listing.contains(QLatin1String(member))) << member << "\n" << listing.toStdString();
    EXPECT_TRUE(everything.contains("Connection check")) << "the check is in the summary";
    EXPECT_TRUE(everything.contains("LangCode")) << "the stored options are in the summary";
    // The slider value 333 set above must appear somewhere in the unpacked contents.
    EXPECT_TRUE(everything.contains("333")) << "the unsent edit is there";
    EXPECT_FALSE(everything.contains("Secret-77"));
    // The raw archive bytes are searched as well, which also covers what unzip -p does not print,
    // such as member names or archive comments.
    QFile raw(path);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_FALSE(raw.readAll().contains("Secret-77"));
}

// The connection check in the bundle's summary is the one the check's window shows, telemetry
// rate included, while the controller sends its frames.
TEST_F(HelpMenu, SupportBundleSummaryHasTheTelemetryRate)
{
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
        GTEST_SKIP() << "no unzip to open the bundle with";
    ASSERT_TRUE(RunUntilReceiving());
    // Three seconds of frames give the check a telemetry rate to report.
    PumpFor(3000);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("support.zip"));
    window().Help().AskBundle = [&](const QString&, const QString&) {
        return std::optional<THelpMenu::TBundleChoice>({ path, false });
    };
    bool saved = false;
    window().Help().TellBundle = [&](bool ok, const QString&) { saved = ok; };
    window().Help().SaveBundleClick();
    ASSERT_TRUE(saved);
    QProcess unzip;
    // Only summary.txt is extracted here.
    unzip.start(QStringLiteral("unzip"), { QStringLiteral("-p"), path, QStringLiteral("summary.txt") });
    ASSERT_TRUE(unzip.waitForFinished());
    const QString summary = QString::fromUtf8(unzip.readAllStandardOutput());
    EXPECT_TRUE(summary.contains(QStringLiteral("Controller "))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("frames a second"))) << summary.toStdString();
}

// Telemetry frames that the serial line cuts short (their end lost, so the next start byte
// drops them) or that run past 256 bytes are frames dropped: the check counts them.
TEST_F(HelpMenu, ConnectionCheckCountsFramesTheLineCutShort)
{
    ASSERT_TRUE(RunUntilReceiving());
    TConnectionCheckForm* form = window().Help().ConnectionCheckClick();
    ASSERT_TRUE(form);
    // A start byte and three data bytes with no end byte. The start byte of the next frame makes
    // the receiver drop this one.
    const uint8_t cut[] = { fbStx, 0x10, 0x20, 0x30 }; // no EOT: the next STX drops it
    // A start byte, 300 filler bytes and an end byte make a frame longer than the 256-byte limit.
    std::vector<uint8_t> overlong { fbStx };
    overlong.insert(overlong.end(), 300, 0x41);
    overlong.push_back(fbEot);
    // Five rounds of both bad frames, with 100 ms pumped after each feed so that each reaches the
    // receiver on its own.
    for (int i = 0; i < 5; ++i) {
        adapter().FeedSerial(cut, sizeof cut);
        PumpFor(100);
        adapter().FeedSerial(overlong.data(), overlong.size());
        PumpFor(100);
    }
    // Good frames must arrive again before the refresh, so the check reads a live link whose drop
    // count is above zero.
    ASSERT_TRUE(RunUntilReceiving());
    form->Refresh();
    const TConnectionCheck::TLine* frames = Find(form->Lines(), "frames");
    ASSERT_TRUE(frames) << form->Text().toStdString();
    // A nonzero drop count gives a warning mark, and the text does not begin with a count of 0.
    EXPECT_EQ(frames->mark, TConnectionCheck::TMark::Warning) << frames->text.toStdString();
    EXPECT_FALSE(frames->text.startsWith(QStringLiteral("Frames dropped or malformed: 0 ")))
        << frames->text.toStdString();
}

TEST(AboutBox, NamesTheVersionTheLicenceAndTheLibraries)
{
    // The language names are passed in, and the text must list them joined by a comma and a space.
    // Each fragment must appear somewhere in the text.
    const QString text = TAboutBox::Text({ QStringLiteral("English"), QStringLiteral("Español") });
    for (const char* part : { "1.4.3.0", "version 3 or later", "Qt 6.", "QCustomPlot 2.1",
                              "libusb 1.0.", "SQLite 3.", "English, Español" })
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
}

} // namespace
