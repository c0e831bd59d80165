// The controller's history as the window keeps and uses it, on the simulated adapter and
// controller through the real link: the snapshots each operation leaves, a set brought back
// whole or setting by setting (and what happens when the controller will not take it), undo,
// the notice of a controller that holds another set than last seen, and a history that cannot
// be opened.
#include "tests/ui/MainWindowFixture.h"

#include "history/THistoryStore.h"
#include "protocol/CtrlSetEncoding.h"
#include "protocol/TCommandCodes.h"
#include "protocol/TCtrlSetItem.h"
#include "session/TControlSetFile.h"
#include "ui/dialogs/TConfCtrlForm.h"
#include "ui/dialogs/TConfCutOffForm.h"
#include "ui/dialogs/TFlagBox.h"
#include "ui/dialogs/TSliderRow.h"
#include "ui/history/THistoryForm.h"
#include "ui/history/THistoryModel.h"
#include "ui/main/THistoryMenu.h"
#include "ui/main/TLiveMonitor.h"
#include "ui/memory/TCompareForm.h"
#include "ui/widgets/TSlider.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QLocale>

#include <cstring>

namespace {

// The set's byte form as a QByteArray, in the same shape the snapshots store, so the two compare
// directly.
QByteArray Bytes(const CtrlSet& set)
{
    const CtrlSet::TBytes b = set.ToBytes();
    return QByteArray(reinterpret_cast<const char*>(b.data()), int(b.size()));
}

// The using-declarations make the fixture's protected helpers public, so the lambdas in the
// parameter tables below can call them through a HistoryWindow reference.
class HistoryWindow : public MainWindowFixture {
public:
    // The operations of the table below reach them from outside.
    using MainWindowFixture::controller;
    using MainWindowFixture::HeldByController;
    using MainWindowFixture::protocol;
    using MainWindowFixture::RunUntil;
    using MainWindowFixture::RunUntilReceiving;
    using MainWindowFixture::window;
    using MainWindowFixture::windows;

    THistoryMenu& History() { return window().History(); }
    THistoryStore& Store() { return History().Store(); }

    // The snapshots, oldest first.
    std::vector<THistoryStore::TSnapshot> Rows()
    {
        // The store gives its snapshots newest first. Reversing them puts the oldest at index 0,
        // and rows added later land at the end.
        std::vector<THistoryStore::TSnapshot> rows = Store().Snapshots();
        std::reverse(rows.begin(), rows.end());
        return rows;
    }

    // Changes a setting from the window and waits until the controller holds it.
    void EditAndWait()
    {
        const CtrlSet before = HeldByController();
        // The value alternates between 333 and 334, so the edit changes the setting even when the
        // controller already holds 333.
        window().Monitor().SET_AperturaPos()->setPosition(before.AperturaPos == 333 ? 334 : 333);
        // The wait covers both the new value and the end of the exchange, so the next step does
        // not start while the write is still in flight.
        ASSERT_TRUE(RunUntil([&] { return HeldByController() != before && !protocol().ExchangeBusy(); }));
    }

    void Disconnect()
    {
        transport().SetPlugged(false);
        ASSERT_TRUE(RunUntil([&] { return window().Supervision().LastLinkStatus() == lkNoAdapter; }));
    }

    void AgreeToRestore()
    {
        // Answers yes to every restore question and keeps each question's text for the tests to
        // check.
        History().AskRestore = [this](const QString& question, const QString&) {
            questions.push_back(question);
            return true;
        };
    }

    // True when any notice shown by the rig contains the given text.
    bool Noticed(const char* part)
    {
        return std::any_of(rig().notices.cbegin(), rig().notices.cend(), [&](const QString& n) {
            return n.contains(QLatin1String(part));
        });
    }

    std::vector<QString> questions;
};

// --- what each operation leaves in the history ---

enum TBytesOf { boBefore, boAfter, boFile };

// One row of the table: an operation, the setup before it, and the snapshots it must append after
// those already there.
struct TOperationRow {
    const char* name;
    bool connected;                       // the controller is read before the operation
    // It may be null, and then there is no setup step.
    std::function<void(HistoryWindow&)> prepare;
    std::function<void(HistoryWindow&)> operation;
    // Each entry pairs the cause a snapshot must carry with the set whose bytes it must hold.
    std::vector<std::pair<const char*, TBytesOf>> expected; // the first new rows, oldest first
};

// Lets the test framework print a row by its name instead of dumping its bytes.
void PrintTo(const TOperationRow& row, std::ostream* os)
{
    *os << row.name;
}

// Adds a temporary folder and a set file for the file-opening rows.
class HistoryOperations : public HistoryWindow,
                          public ::testing::WithParamInterface<TOperationRow> {
public:
    QTemporaryDir dir;
    QString file;
    CtrlSet fileSet;

    // The file chooser is stubbed to return the prepared file, then the window's open action runs.
    void OpenTheFile()
    {
        window().MemoryOps().ChooseOpenFile = [this](const QString&) { return file; };
        window().MemoryOps().BMemOpenClick();
    }
};

TEST_P(HistoryOperations, LeaveTheirSnapshots)
{
    const TOperationRow& row = GetParam();
    file = dir.filePath(QStringLiteral("car.mem"));
    // The file's set starts from the controller's current set, with two settings changed so that
    // it differs from what the controller holds.
    fileSet = CtrlSet::FromBytes(controller().ControlSet().data());
    fileSet.AperturaPos = 222;
    fileSet.PosInteg = 30;
    QString error;
    ASSERT_TRUE(TControlSetFile::Write(file, fileSet, error)) << error.toStdString();
    // Connected rows wait for telemetry first, so the read at connection is already in the history
    // before the kept rows are counted.
    if (row.connected)
        ASSERT_TRUE(RunUntilReceiving());
    if (row.prepare)
        row.prepare(*this);
    // The count is taken after the setup, so snapshots left by the setup are not among the rows
    // checked.
    const std::size_t kept = Rows().size();
    const CtrlSet before = HeldByController();
    row.operation(*this);
    const CtrlSet after = HeldByController();

    const std::vector<THistoryStore::TSnapshot> rows = Rows();
    // At least the expected rows must follow those kept. Any further rows after them are not
    // checked.
    ASSERT_GE(rows.size(), kept + row.expected.size());
    for (std::size_t i = 0; i < row.expected.size(); ++i) {
        const THistoryStore::TSnapshot& s = rows[kept + i];
        SCOPED_TRACE(i);
        EXPECT_EQ(s.cause, QLatin1String(row.expected[i].first));
        const TBytesOf of = row.expected[i].second;
        // Each expectation picks the held set from before the operation, the held set after it, or
        // the file's set.
        EXPECT_EQ(s.bytes, Bytes(of == boBefore ? before : of == boAfter ? after : fileSet));
        // Only a "file opened" snapshot carries a file path. Every other cause must have an empty
        // one.
        EXPECT_EQ(s.file, QLatin1String(row.expected[i].first) == QLatin1String("file opened") ? file
                                                                                           : QString());
        // The controller's version is recorded only when the controller was read; rows without a
        // connection hold 0.
        EXPECT_EQ(s.controllerVersion, row.connected ? TSimController::kDefaultVersion : 0);
        // The stored fingerprint must match one computed again from the stored bytes.
        EXPECT_EQ(s.fingerprint, THistoryStore::Fingerprint(s.bytes));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, HistoryOperations,
    ::testing::Values(
        TOperationRow { "ReadAtConnection", false, nullptr,
                        [](HistoryWindow& t) { ASSERT_TRUE(t.RunUntilReceiving()); },
                        { { "read", boAfter } } },
        TOperationRow { "EditSent", true, nullptr, [](HistoryWindow& t) { t.EditAndWait(); },
                        { { "before write", boBefore }, { "after write", boAfter } } },
        TOperationRow { "DialogEdit", true, nullptr,
                        [](HistoryWindow& t) {
                            // A dialog edit waits for the same two conditions as EditAndWait: the
                            // controller holds a changed set and no exchange is busy.
                            const CtrlSet before = t.HeldByController();
                            t.windows().ConfCtrlForm().Row(QStringLiteral("PosInteg"))->Slider()->setPosition(37);
                            ASSERT_TRUE(t.RunUntil([&] {
                                return t.HeldByController() != before && !t.protocol().ExchangeBusy();
                            }));
                        },
                        { { "before write", boBefore }, { "after write", boAfter } } },
        TOperationRow { "FileOpenedWithController", true, nullptr,
                        [](HistoryWindow& t) { static_cast<HistoryOperations&>(t).OpenTheFile(); },
                        { { "file opened", boFile },
                          { "before write", boBefore },
                          { "after write", boFile },
                          { "read", boFile } } },
        TOperationRow { "FileOpenedWithoutController", false,
                        [](HistoryWindow& t) { t.Disconnect(); },
                        [](HistoryWindow& t) { static_cast<HistoryOperations&>(t).OpenTheFile(); },
                        { { "file opened", boFile } } },
        TOperationRow { "Restore", true, [](HistoryWindow& t) { t.EditAndWait(); },
                        [](HistoryWindow& t) { t.window().MemoryOps().BMemRestoreClick(); },
                        { { "before write", boBefore }, { "restored", boAfter } } },
        TOperationRow { "LoadMemory", true, nullptr,
                        [](HistoryWindow& t) { t.window().Session().LoadMemory({}); },
                        { { "before write", boBefore }, { "loaded", boAfter } } }),
    [](const auto& info) { return std::string(info.param.name); });

// --- bringing a set back ---

TEST_F(HistoryWindow, RestoresTwoSettingsThenTheWholeSetThenUndoes)
{
    ASSERT_TRUE(RunUntilReceiving());
    // The oldest snapshot, the read at connection, serves as the set that is brought back.
    const QByteArray first = Rows().front().bytes;
    window().Monitor().SET_AperturaPos()->setPosition(333);
    windows().ConfCtrlForm().Row(QStringLiteral("PosInteg"))->Slider()->setPosition(37);
    windows().ConfCutOffForm().FlagBox(QStringLiteral("TpsInv"))->click();
    // Waits until the controller holds all three changes: the valve position, the integral setting
    // and the throttle-inversion flag.
    ASSERT_TRUE(RunUntil([&] {
        const CtrlSet held = HeldByController();
        return held.AperturaPos == 333 && held.PosInteg == 47 && HasFlag(held.Flags, cfTpsInv);
    }));
    const CtrlSet changed = HeldByController();
    AgreeToRestore();

    // Two settings of the first snapshot, chosen in the compare view.
    THistoryForm* form = History().HistoryClick();
    ASSERT_TRUE(form);
    // The model lists newest first, so its last row is the oldest snapshot; the assert confirms it
    // by its bytes.
    const int oldest = form->Model().rowCount() - 1;
    ASSERT_EQ(form->Model().At(oldest)->bytes, first);
    form->Select({ oldest });
    TCompareForm* compare = form->RestoreSelectedClick();
    ASSERT_TRUE(compare);
    // Restore stays off until at least one setting is checked in the compare table.
    EXPECT_FALSE(compare->RestoreButton()->isEnabled());
    // Only the two settings found by item name get checked, so only those two are written back.
    for (int r = 0; r < compare->Table()->rowCount(); ++r) {
        const char* name = compare->Compare().Rows()[std::size_t(r)].item->name;
        if (!std::strcmp(name, "SET_AperturaPos") || !std::strcmp(name, "PosInteg"))
            compare->Table()->item(r, TCompareForm::coSetting)->setCheckState(Qt::Checked);
    }
    ASSERT_TRUE(compare->RestoreButton()->isEnabled());
    compare->RestoreButton()->click();
    // The expected result is the changed set with just those two settings taken from the first
    // snapshot. The flag keeps its new value.
    CtrlSet two = changed;
    const CtrlSet firstSet = CtrlSet::FromBytes(reinterpret_cast<const uint8_t*>(first.constData()));
    two.AperturaPos = firstSet.AperturaPos;
    two.PosInteg = firstSet.PosInteg;
    EXPECT_EQ(HeldByController(), two);
    // One confirmation was asked, and it names how many settings differ.
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].contains(QStringLiteral("2 settings differ"))) << questions[0].toStdString();

    // The whole first snapshot.
    form->Select({ form->Model().rowCount() - 1 });
    // A whole restore makes both the controller and the working set equal the first snapshot. A
    // title without a trailing '*' means no edits are left unsent.
    form->RestoreClick();
    EXPECT_EQ(Bytes(HeldByController()), first);
    EXPECT_EQ(controlSet().Working(), firstSet);
    EXPECT_FALSE(window().windowTitle().endsWith(QLatin1Char('*')));

    // Undo brings back what the controller held before that write.
    History().UndoClick();
    EXPECT_EQ(HeldByController(), two);
    EXPECT_TRUE(rig().notices.empty()) << rig().notices.front().toStdString();
}

TEST_F(HistoryWindow, SavedAsAFileTheSnapshotIsKeptAsASave)
{
    ASSERT_TRUE(RunUntilReceiving());
    const QByteArray first = Rows().front().bytes;
    QTemporaryDir dir;
    THistoryForm* form = History().HistoryClick();
    ASSERT_TRUE(form);
    form->Select({ 0 });
    // The chooser returns a name with no extension, and the file is expected under that name with
    // ".mem" added.
    form->ChooseSaveFile = [&](const QString&) { return dir.filePath(QStringLiteral("old")); };
    form->SaveAsClick();
    QFile file(dir.filePath(QStringLiteral("old.mem")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), first);
    // Saving adds a newest snapshot with the cause "file saved", the full saved path and the same
    // bytes.
    const THistoryStore::TSnapshot saved = Rows().back();
    EXPECT_EQ(saved.cause, QStringLiteral("file saved"));
    EXPECT_EQ(saved.file, dir.filePath(QStringLiteral("old.mem")));
    EXPECT_EQ(saved.bytes, first);
}

struct TRefusalRow {
    const char* name;
    TSimController::TCommandFault fault;
    const char* told;
    // When true, the controller holds the restored set after the fault; when false, it still holds
    // the changed set.
    bool carriedOut; // the controller took the set and only its answer was lost
};

void PrintTo(const TRefusalRow& row, std::ostream* os)
{
    *os << row.name;
}

class HistoryRestoreRefused : public HistoryWindow,
                              public ::testing::WithParamInterface<TRefusalRow> {};

TEST_P(HistoryRestoreRefused, KeepsTheSetOnScreenAndTells)
{
    ASSERT_TRUE(RunUntilReceiving());
    const QByteArray first = Rows().front().bytes;
    const CtrlSet firstSet = CtrlSet::FromBytes(reinterpret_cast<const uint8_t*>(first.constData()));
    EditAndWait();
    const CtrlSet changed = HeldByController();
    AgreeToRestore();
    // The fault applies only to the write-set command, so reads still work and show what the
    // controller really holds.
    controller().SetCommandFault(cmdWriteSet, GetParam().fault);
    // Called directly rather than through the history form, with the label that names the set in
    // messages.
    History().RestoreSet(firstSet, QStringLiteral("the first set"));
    // Waits up to 20 s for the row's notice, which leaves room for the unanswered case to give up.
    ASSERT_TRUE(RunUntil([&] { return Noticed(GetParam().told); }, 20000));
    EXPECT_EQ(HeldByController(), GetParam().carriedOut ? firstSet : changed);
    // Not confirmed, so still an edit on screen: nothing the user asked for is lost.
    EXPECT_EQ(controlSet().Working(), firstSet);
    EXPECT_TRUE(window().windowTitle().endsWith(QLatin1Char('*'))) << window().windowTitle().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Table, HistoryRestoreRefused,
    ::testing::Values(TRefusalRow { "Refused", TSimController::cmfNak, "refused the change", false },
                      TRefusalRow { "Unanswered", TSimController::cmfDropAnswer,
                                    "did not confirm the change", true }),
    [](const auto& info) { return std::string(info.param.name); });

// With no controller, Undo puts the earlier set into the working set as an unsent edit. It sends
// no write and asks no question.
TEST_F(HistoryWindow, WithoutAControllerTheSetBecomesUnsentEdits)
{
    ASSERT_TRUE(RunUntilReceiving());
    const QByteArray first = Rows().front().bytes;
    EditAndWait();
    Disconnect();
    const int writes = controller().CommandsReceived(cmdWriteSet);
    History().UndoClick();
    EXPECT_EQ(Bytes(controlSet().Working()), first);
    EXPECT_TRUE(window().windowTitle().endsWith(QLatin1Char('*')));
    EXPECT_TRUE(Noticed("No controller is connected"));
    EXPECT_EQ(controller().CommandsReceived(cmdWriteSet), writes);
    EXPECT_TRUE(questions.empty());
}

// --- "not the set last seen" ---

TEST_F(HistoryWindow, ControllerChangedBehindBrevonsBackIsToldOnce)
{
    // The vehicle is chosen before connecting, so every read is tagged with its id.
    THistoryStore::TVehicle car;
    car.plate = QStringLiteral("AB-123");
    car.make = QStringLiteral("Fiat");
    ASSERT_TRUE(Store().SaveVehicle(car));
    History().ChooseVehicle(car.id);
    EXPECT_EQ(History().Panel()->text(), QStringLiteral("AB-123 (Fiat)"));
    std::vector<QString> told;
    History().ShowLastSeen = [&](const QString& text) { told.push_back(text); };

    ASSERT_TRUE(RunUntilReceiving());
    // The first connection finds the set last seen, so nothing is told.
    EXPECT_TRUE(told.empty());
    Disconnect();
    // While disconnected, the controller's set is changed in two settings, so the next read
    // differs from the one last seen.
    CtrlSet other = HeldByController();
    other.AperturaPos = 111;
    other.PosInteg = 12;
    controller().SetControlSet(other.ToBytes());
    transport().SetPlugged(true);
    ASSERT_TRUE(RunUntilReceiving());
    // The extra pumping gives any repeated notice time to appear; exactly one is expected.
    PumpFor(2000);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].contains(QStringLiteral("AB-123"))) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("2 settings differ"))) << told[0].toStdString();
    TCompareForm* compare = History().CompareLastSeen();
    ASSERT_TRUE(compare);
    EXPECT_EQ(compare->Compare().Differences(), 2);
    // Every snapshot in the history is tagged with the chosen vehicle's id.
    for (const THistoryStore::TSnapshot& s : Rows())
        EXPECT_EQ(s.vehicleId, car.id);
}

// The set last seen on a car was read at every visit (one row, counted again): the notice
// tells the last of those visits, not the first.
TEST_F(HistoryWindow, NoticeTellsTheLastTimeTheSetWasSeen)
{
    THistoryStore::TVehicle car;
    car.plate = QStringLiteral("EF-789");
    ASSERT_TRUE(Store().SaveVehicle(car));
    const QByteArray seen = Bytes(HeldByController());
    const QDateTime firstVisit(QDate(2026, 1, 5), QTime(10, 0), Qt::UTC);
    const QDateTime lastVisit(QDate(2026, 3, 2), QTime(16, 30), Qt::UTC);
    // Two reads of the same bytes at two visit times are stored as one row, counted twice.
    for (const QDateTime& visit : { firstVisit, lastVisit }) {
        THistoryStore::TSnapshot s;
        s.cause = QStringLiteral("read");
        s.bytes = seen;
        s.vehicleId = car.id;
        ASSERT_TRUE(Store().Add(s, visit));
    }
    ASSERT_EQ(Store().Newest(car.id)->count, 2);
    History().ChooseVehicle(car.id);
    std::vector<QString> told;
    History().ShowLastSeen = [&](const QString& text) { told.push_back(text); };

    // The controller now holds a different valve value, so the first read does not match the set
    // last seen.
    CtrlSet other = HeldByController();
    other.AperturaPos = 111;
    controller().SetControlSet(other.ToBytes());
    ASSERT_TRUE(RunUntilReceiving());
    PumpFor(2000);
    ASSERT_EQ(told.size(), 1u);
    // Formats a time in local time, in the form the notice is expected to contain.
    const auto local = [](const QDateTime& t) {
        return QLocale().toString(t.toLocalTime(), QStringLiteral("yyyy-MM-dd HH:mm"));
    };
    EXPECT_TRUE(told[0].contains(local(lastVisit)))
        << "says " << told[0].toStdString() << ", last seen " << local(lastVisit).toStdString();
}

// A file the controller refused changed nothing in it: the read that follows finds what was
// read a moment before, and no one changed the controller behind Brevon's back.
TEST_F(HistoryWindow, RefusedFileIsNotASetLastSeen)
{
    QTemporaryDir dir;
    THistoryStore::TVehicle car;
    car.plate = QStringLiteral("GH-012");
    ASSERT_TRUE(Store().SaveVehicle(car));
    History().ChooseVehicle(car.id);
    std::vector<QString> told;
    History().ShowLastSeen = [&](const QString& text) { told.push_back(text); };
    ASSERT_TRUE(RunUntilReceiving());
    PumpFor(500);
    const CtrlSet held = HeldByController();

    CtrlSet fileSet = held;
    fileSet.AperturaPos = 222;
    const QString file = dir.filePath(QStringLiteral("other.mem"));
    QString error;
    ASSERT_TRUE(TControlSetFile::Write(file, fileSet, error)) << error.toStdString();
    // The controller refuses the write, so the file's set never reaches it.
    controller().SetCommandFault(cmdWriteSet, TSimController::cmfNak);
    window().MemoryOps().ChooseOpenFile = [&](const QString&) { return file; };
    std::vector<QString> errors;
    window().MemoryOps().ShowFileError = [&](const QString& message) { errors.push_back(message); };
    window().MemoryOps().BMemOpenClick();
    PumpFor(2000);
    // The controller keeps its set, one file error is shown, and no last-seen notice follows the
    // next read.
    ASSERT_EQ(HeldByController(), held);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(told.empty()) << told.front().toStdString();
}

// The rig's options and history in `dir`, kept from one rig to the next.
MainWindowRig::TOptions OptionsIn(const QTemporaryDir& dir)
{
    // Both the settings file and the history file are placed in the folder, so rigs made later
    // find what earlier ones stored.
    MainWindowRig::TOptions options;
    options.settingsFile = dir.filePath(QStringLiteral("Brevon.conf"));
    options.historyFile = dir.filePath(QStringLiteral("history.sqlite"));
    return options;
}

// A run of the window in which the car CD-456 is recorded and chosen.
void ChooseCarInARun(const MainWindowRig::TOptions& options)
{
    // The rig is destroyed when the function returns, so the chosen vehicle must be stored in the
    // options by then.
    MainWindowRig first(options);
    THistoryStore::TVehicle car;
    car.plate = QStringLiteral("CD-456");
    ASSERT_TRUE(first.window().History().Store().SaveVehicle(car));
    first.window().History().ChooseVehicle(car.id);
}

// A run in which the history cannot be opened does not make the window forget the car chosen
// before: the next run with its history shows it again.
TEST(HistoryWindowOptions, ChosenVehicleOutlivesARunWithoutHistory)
{
    QTemporaryDir dir;
    MainWindowRig::TOptions options = OptionsIn(dir);
    ChooseCarInARun(options);
    {
        MainWindowRig::TOptions unusable = options;
        // A history path where no file can be created, so this run's store is off.
        unusable.historyFile = QStringLiteral("/proc/brevon-history.sqlite");
        MainWindowRig off(unusable);
        ASSERT_EQ(off.window().History().Store().State(), THistoryStore::TState::Off);
    }
    // A later run with the usable options shows the vehicle chosen before the run that had no
    // history.
    MainWindowRig again(options);
    EXPECT_EQ(again.window().History().Panel()->text(), QStringLiteral("CD-456"));
    EXPECT_TRUE(again.window().History().Recorder().VehicleId().has_value());
}

TEST(HistoryWindowOptions, ChosenVehicleIsRememberedAndAnUnusableHistoryStopsNothing)
{
    QTemporaryDir dir;
    MainWindowRig::TOptions options = OptionsIn(dir);
    ChooseCarInARun(options);
    {
        MainWindowRig again(options);
        EXPECT_EQ(again.window().History().Panel()->text(), QStringLiteral("CD-456"));
        EXPECT_TRUE(again.window().History().Recorder().VehicleId().has_value());
    }
    // A folder nobody may write to, not even the administrator: the window runs without
    // history and says why.
    options.historyFile = QStringLiteral("/proc/brevon-history.sqlite");
    MainWindowRig off(options);
    EXPECT_EQ(off.window().History().Store().State(), THistoryStore::TState::Off);
    // Without history, the window still connects and receives telemetry.
    ASSERT_TRUE(off.RunUntilReceiving());
    ASSERT_FALSE(off.notices.empty());
    // The first notice tells that the history is off.
    EXPECT_TRUE(off.notices[0].contains(QStringLiteral("history is off"))) << off.notices[0].toStdString();
    // Edits still reach the controller when the history is off.
    off.window().Monitor().SET_AperturaPos()->setPosition(321);
    EXPECT_TRUE(off.RunUntil([&] {
        return CtrlSet::FromBytes(off.controller().ControlSet().data()).AperturaPos == 321;
    }));
    // With the history off, the history window is not opened, and the panel shows no vehicle.
    EXPECT_EQ(off.window().History().HistoryClick(), nullptr);
    EXPECT_EQ(off.window().History().Panel()->text(), QStringLiteral("No vehicle"));
}

} // namespace
