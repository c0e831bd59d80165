// What the user can do while the window waits, and what nothing the user does can lose: a replay
// started while a read waits keeps the edits locked, Cancel ends Load Memory, closing with
// changes the controller has not confirmed asks, and discarding the edits of a file made at the
// desk leaves that file alone. The whole window on the simulated adapter and controller, in
// stepped time.
#include "tests/ui/MainWindowFixture.h"

#include "protocol/TCommandCodes.h"
#include "sim/TSimDriveLog.h"
#include "ui/main/TLiveMonitor.h"
#include "ui/main/TMainActions.h"
#include "ui/main/TReplayControl.h"
#include "ui/memory/TFLoadProg.h"
#include "ui/widgets/TSlider.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

class WaitsAndClosing : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
    }

    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // The valve position edited in the main window, as the slider does it.
    void EditValve(int position) { window().Monitor().SET_AperturaPos()->setPosition(position); }

    QTemporaryDir dir;
};

TEST_F(WaitsAndClosing, AReplayStartedWhileAReadWaitsKeepsTheEditsLocked)
{
    ASSERT_TRUE(RunUntilReceiving());
    QString error;
    ASSERT_TRUE(TSimDriveLog::Write(Path("drive.csv"), 30, error)) << error.toStdString();
    auto* replay = window().findChild<TReplayControl*>();
    ASSERT_NE(replay, nullptr);
    replay->ShowError = [](const QString& message) { ADD_FAILURE() << message.toStdString(); };
    rig().clock().Drive(replay->TickTimer(), [replay] { replay->Tick(); });

    // The read is answered after 300 ms; the replay starts 100 ms into its wait.
    controller().SetCommandFault(cmdReadSet, TSimController::cmfAnswerLate, 300);
    rig().clock().After(100, [&] { ASSERT_TRUE(replay->Start(Path("drive.csv"))); });
    EXPECT_TRUE(window().MemoryOps().BMemLoadClick());
    controller().SetCommandFault(cmdReadSet, TSimController::cmfNone);

    // The refresh after the read did not lift the lock.
    ASSERT_TRUE(replay->IsReplaying());
    EXPECT_TRUE(window().EditsLocked());
    EXPECT_FALSE(window().EditsEnabled());
    EXPECT_FALSE(window().Monitor().SET_AperturaPos()->isEnabled());
    EXPECT_FALSE(window().Actions().BMemOpen->isEnabled());
    const int writes = controller().CommandsReceived(cmdWriteSet);
    const CtrlSet held = HeldByController();
    window().Monitor().SET_AperturaPos()->setPosition(held.AperturaPos ^ 0x40);
    window().SET_AperturaPosPositionChange(); // as if the slider had moved after all
    PumpFor(2000);
    EXPECT_EQ(controller().CommandsReceived(cmdWriteSet), writes);
    EXPECT_EQ(HeldByController(), held);

    // The supervision goes on: an adapter pulled out and back is shown, and the controller's
    // set is read again on connection, with the edits still locked.
    const int reads = controller().CommandsReceived(cmdReadSet);
    transport().SetPlugged(false);
    ASSERT_TRUE(RunUntil([this] { return window().StatusPanel(0)->text().contains("Desconectado"); }));
    transport().SetPlugged(true);
    ASSERT_TRUE(RunUntil([&] { return controller().CommandsReceived(cmdReadSet) > reads; }));
    EXPECT_TRUE(replay->IsReplaying());
    EXPECT_FALSE(window().EditsEnabled());

    replay->Stop();
    EXPECT_FALSE(window().EditsLocked());
    EXPECT_TRUE(window().EditsEnabled());
    EXPECT_TRUE(window().Monitor().SET_AperturaPos()->isEnabled());
    EXPECT_TRUE(window().Actions().BMemOpen->isEnabled());
}

struct CancelRow {
    const char* name;
    int cancelAtMs; // after the dialog appeared
    int loads;      // load commands that reached the controller
};

void PrintTo(const CancelRow& row, std::ostream* os)
{
    *os << row.name;
}

class LoadMemoryCancel : public WaitsAndClosing, public ::testing::WithParamInterface<CancelRow> {};

TEST_P(LoadMemoryCancel, EndsTheSequence)
{
    const CancelRow& row = GetParam();
    ASSERT_TRUE(RunUntilReceiving());
    controller().SetPassword("secret"); // refuses the load: without Cancel, the unlock follows
    TFLoadProg& dialog = windows().LoadProg();
    int passwordAsked = 0;
    rig().clock().After(row.cancelAtMs, [&] { dialog.CancelBtn()->click(); });
    // The password prompt is not to come; if it does, it is closed and counted.
    QTimer prompt;
    prompt.setInterval(0);
    QObject::connect(&prompt, &QTimer::timeout, [&] {
        if (QWidget* w = QApplication::activeModalWidget(); w && w != &dialog) {
            ++passwordAsked;
            w->close();
        }
    });
    prompt.start();

    window().MemoryOps().BMemChargeClick();

    EXPECT_EQ(controller().CommandsReceived(cmdLoadMemory), row.loads);
    EXPECT_EQ(controller().CommandsReceived(cmdUnlock), 0);
    EXPECT_EQ(passwordAsked, 0);
    EXPECT_FALSE(dialog.isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Window, LoadMemoryCancel,
    ::testing::Values(CancelRow { "BeforeTheLoadCommand", 100, 0 },
                      CancelRow { "DuringTheProgress", 800, 1 }),
    [](const auto& info) { return std::string(info.param.name); });

struct CloseRow {
    const char* name;
    bool plugged;                    // a controller is there to send to
    TMainForm::TCloseChoice answer;
    bool closes;
    bool controllerTakesEdit;
};

void PrintTo(const CloseRow& row, std::ostream* os)
{
    *os << row.name;
}

class CloseWithUnsent : public WaitsAndClosing, public ::testing::WithParamInterface<CloseRow> {};

TEST_P(CloseWithUnsent, AsksAndDoesWhatWasChosen)
{
    const CloseRow& row = GetParam();
    ASSERT_TRUE(RunUntilReceiving());
    const CtrlSet before = HeldByController();
    if (!row.plugged) {
        transport().SetPlugged(false);
        ASSERT_TRUE(RunUntil([this] { return link()->GetLinkStatus() == lkNoAdapter; }));
    }
    // Closed within the write delay: the edit is not even committed yet.
    const uint16_t edited = uint16_t(before.AperturaPos ^ 0x40);
    EditValve(edited);
    PumpFor(50);
    rig().closeAnswer = row.answer;

    window().close();

    ASSERT_EQ(rig().closeAsked, std::vector<bool> { row.plugged });
    EXPECT_EQ(link() == nullptr, row.closes);
    EXPECT_EQ(HeldByController().AperturaPos, row.controllerTakesEdit ? edited : before.AperturaPos);
    if (!row.closes) { // the edit is still on screen, on its way or marked unsent
        EXPECT_EQ(controlSet().Working().AperturaPos, edited);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Window, CloseWithUnsent,
    ::testing::Values(
        CloseRow { "SendAndClose", true, TMainForm::TCloseChoice::Send, true, true },
        CloseRow { "CloseWithoutSending", true, TMainForm::TCloseChoice::Close, true, false },
        CloseRow { "Stay", true, TMainForm::TCloseChoice::Stay, false, false },
        CloseRow { "NoControllerStay", false, TMainForm::TCloseChoice::Stay, false, false },
        CloseRow { "NoControllerClose", false, TMainForm::TCloseChoice::Close, true, false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WaitsAndClosing, SendAndCloseThatFailsKeepsTheWindowAndTheEdit)
{
    ASSERT_TRUE(RunUntilReceiving());
    const CtrlSet before = HeldByController();
    EditValve(before.AperturaPos ^ 0x40);
    controller().SetCommandFault(cmdWriteSet, TSimController::cmfNak);
    rig().closeAnswer = TMainForm::TCloseChoice::Send;
    window().close();
    EXPECT_NE(link(), nullptr);
    ASSERT_EQ(rig().notices.size(), 1u);
    EXPECT_TRUE(rig().notices[0].contains("could not be sent"));
    EXPECT_EQ(HeldByController(), before);
    EXPECT_EQ(controlSet().Working().AperturaPos, before.AperturaPos ^ 0x40);
}

TEST_F(WaitsAndClosing, NothingUnsentClosesWithoutAsking)
{
    ASSERT_TRUE(RunUntilReceiving());
    window().close();
    EXPECT_TRUE(rig().closeAsked.empty());
    EXPECT_EQ(link(), nullptr);
}

// A file opened with no controller, then the controller's values chosen over it: the file is
// not what the window shows any more, so it is no longer the one Save writes.
TEST_F(WaitsAndClosing, DiscardingTheEditsOfAFileOpenedAtTheDeskLeavesTheFileAlone)
{
    transport().SetPlugged(false);
    PumpFor(200);
    const QString path = Path("desk.mem");
    CtrlSet desk = HeldByController();
    desk.AperturaPos = uint16_t(desk.AperturaPos ^ 0x40);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const auto bytes = desk.ToBytes();
        f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    }
    window().MemoryOps().ChooseOpenFile = [&](const QString&) { return path; };
    window().MemoryOps().BMemOpenClick();
    ASSERT_EQ(window().windowTitle(), QStringLiteral("Brevon [desk.mem] *"));

    rig().unsentAnswer = TMemoryOps::TUnsentChoice::Discard;
    transport().SetPlugged(true);
    ASSERT_TRUE(RunUntilReceiving());
    ASSERT_EQ(rig().unsentAsked.size(), 1u);
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Brevon 1.4.3.0"));
    EXPECT_TRUE(window().MemoryOps().CurrentFile().isEmpty());

    // Save asks for a name now; cancelled, nothing is written.
    QString asked;
    window().MemoryOps().ChooseSaveFile = [&](const QString& current) {
        asked = current;
        return QString();
    };
    window().MemoryOps().BMemSaveClick();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_EQ(CtrlSet::FromBytes(reinterpret_cast<const uint8_t*>(bytes.constData())), desk);
    EXPECT_EQ(controller().CommandsReceived(cmdWriteSet), 0);
}

// The caption names the file Save writes, through a failed save as and a language change.
TEST_F(WaitsAndClosing, TheCaptionNamesTheFileSaveWrites)
{
    ASSERT_TRUE(RunUntilReceiving());
    window().MemoryOps().ChooseSaveFile = [&](const QString&) { return Path("car.mem"); };
    window().MemoryOps().Guardarcomo1Click();
    ASSERT_EQ(window().windowTitle(), QStringLiteral("Brevon [car.mem]"));

    QStringList errors;
    window().MemoryOps().ShowFileError = [&](const QString& m) { errors << m; };
    window().MemoryOps().ChooseSaveFile = [&](const QString&) {
        return Path("missing-folder/other.mem");
    };
    window().MemoryOps().Guardarcomo1Click();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(window().MemoryOps().CurrentFile(), Path("missing-folder/other.mem"));
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Brevon [other.mem]"));

    window().SetFixedTexts(); // as a language change does
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Brevon [other.mem]"));
}

} // namespace
