/*
 * Tests opening and saving control-set files through the memory operations: an open sends the
 * file's 48 bytes to the simulated controller and reads them back, a save writes the working copy
 * or the controller's values, and each failure reaches ShowFileError with the file's name. The
 * Files fixture replaces the file dialogs and the error box with recorded hooks in a temporary
 * folder, so a test sets openChoice or saveChoice before it clicks. Parameterised suites vary how
 * the controller refuses an open and what the user picks when unsent edits are saved. Outside
 * Windows, a file size limit makes writes fail for real.
 */
#include "MemoryFixture.h"

#include "protocol/TCommandCodes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace {

class Files : public MemoryFixture {
protected:
    // The base SetUp runs first so that memory and window exist before their hooks are replaced.
    // Each dialog returns the choice set by the test and records the path it was started on.
    void SetUp() override
    {
        MemoryFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        memory->ChooseOpenFile = [this](const QString& current) {
            openDialogStartedOn = current;
            return openChoice;
        };
        memory->ChooseSaveFile = [this](const QString& current) {
            saveDialogStartedOn = current;
            return saveChoice;
        };
        memory->ShowFileError = [this](const QString& m) { errors << m; };
        // A known caption before any file is chosen, so a test can tell whether a failure left the
        // caption alone.
        window->setWindowTitle(QStringLiteral("Brevon 1.4.3.0"));
    }

    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    static void WriteBytes(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        // A failed ASSERT here returns only from this helper: the failure is recorded and the
        // write is skipped.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    static QByteArray ReadBytes(const QString& path)
    {
        QFile f(path);
        // A missing file gives an empty array, so a comparison with the expected bytes fails
        // instead of crashing.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // A whole control set filled with one byte and a fixed first byte; blocks with different fills
    // differ, so a test can tell which one ended up where.
    static QByteArray Block(uint8_t fill)
    {
        QByteArray b(kCtrlSetSize, char(fill));
        b[0] = 0x05;
        return b;
    }

    QTemporaryDir dir;
    QString openChoice, saveChoice, openDialogStartedOn, saveDialogStartedOn;
    QStringList errors;
};

TEST_F(Files, WrongSizedFilesAreToldAndChangeNothing)
{
    ASSERT_TRUE(ReachReceiving());
    const CtrlSet before = controlSet.Device();
    // Empty, one byte short and one byte over: each gives exactly one error, and takeFirst empties
    // the list for the next size.
    for (int size : { 0, 47, 49 }) {
        openChoice = Path("odd.mem");
        WriteBytes(openChoice, QByteArray(size, 'x'));
        memory->BMemOpenClick();
        EXPECT_EQ(controlSet.Device(), before) << size << " bytes";
        ASSERT_EQ(errors.size(), 1) << size << " bytes";
        EXPECT_EQ(errors.takeFirst(),
                  openChoice + " is not a control-set file: it does not hold exactly 48 bytes.");
    }
    // A huge file is refused by its size, without being read.
    openChoice = Path("huge.mem");
    {
        QFile f(openChoice);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 3 << 30 is 3,221,225,472 bytes, created by resizing, so the size check has to refuse it
        // before anything is read.
        ASSERT_TRUE(f.resize(qint64(3) << 30));
    }
    memory->BMemOpenClick();
    EXPECT_EQ(controlSet.Device(), before);
    EXPECT_EQ(errors.size(), 1);
    // The caption, the current file and the controller are all left as they were: not one write
    // was sent.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Brevon 1.4.3.0"));
    EXPECT_TRUE(memory->CurrentFile().isEmpty());
    EXPECT_EQ(controller->CommandsReceived(cmdWriteSet), 0);
}

TEST_F(Files, OpenSendsTheFileReadsBackAndNamesTheCaption)
{
    ASSERT_TRUE(ReachReceiving());
    openChoice = Path("car1.mem");
    WriteBytes(openChoice, Block(0x21));
    memory->BMemOpenClick();
    const CtrlSet fromFile = CtrlSet::FromBytes(reinterpret_cast<const uint8_t*>(Block(0x21).constData()));
    EXPECT_EQ(CtrlSet::FromBytes(controller->ControlSet().data()), fromFile);
    EXPECT_EQ(controlSet.Device(), fromFile);
    // One refresh, for the read that follows the write.
    EXPECT_EQ(refresher->refreshes, 1);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Brevon [car1.mem]"));
    EXPECT_EQ(memory->CurrentFile(), openChoice);
}

struct RefusedOpen {
    const char* name;
    TSimController::TCommandFault fault;
};

void PrintTo(const RefusedOpen& row, std::ostream* os)
{
    *os << row.name;
}

class OpenRefused : public Files, public ::testing::WithParamInterface<RefusedOpen> {};

TEST_P(OpenRefused, TellsKeepsTheCurrentFileAndShowsTheController)
{
    ASSERT_TRUE(ReachReceiving());
    // A shorter limit, so that the dropped answer is given up on quickly.
    protocol->SetReplyTimeoutMs(150);
    saveChoice = Path("car1.mem");
    // Save as makes car1.mem the current file before the open that fails.
    memory->Guardarcomo1Click(); // the current file
    ASSERT_EQ(window->windowTitle(), QStringLiteral("Brevon [car1.mem]"));

    openChoice = Path("car2.mem");
    WriteBytes(openChoice, Block(0x21));
    // Only the write is faulted; the read that follows is still answered, so the controls can show
    // the controller's set.
    controller->SetCommandFault(cmdWriteSet, GetParam().fault);
    memory->BMemOpenClick();

    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(openChoice));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Brevon [car1.mem]"));
    EXPECT_EQ(memory->CurrentFile(), Path("car1.mem"));
    // The controls show what the controller holds after all.
    const CtrlSet held = Held();
    // Save as did not refresh; the single refresh is the failed open's read back.
    EXPECT_EQ(refresher->refreshes, 1);
    EXPECT_EQ(refresher->seen, held);
    EXPECT_EQ(controlSet.Working(), held);
    // A save now goes to the current file; the file that was opened is left as it was.
    memory->BMemSaveClick();
    EXPECT_EQ(ReadBytes(openChoice), Block(0x21));
    const auto bytes = held.ToBytes();
    EXPECT_EQ(ReadBytes(Path("car1.mem")),
              QByteArray(reinterpret_cast<const char*>(bytes.data()), kCtrlSetSize));
    // After the read back there are no unsent edits, so the save asks nothing.
    EXPECT_EQ(saveAsked, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Memory, OpenRefused,
    ::testing::Values(RefusedOpen { "nak", TSimController::cmfNak },
                      RefusedOpen { "no_answer", TSimController::cmfDropAnswer }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Files, OpenWithoutAdapterShowsTheFileSendsNothingAndSavesItBack)
{
    ASSERT_TRUE(ReachReceiving());
    // This load is the first of the two refreshes counted below; the open is the second.
    ASSERT_TRUE(memory->BMemLoadClick()); // the controller's values are known
    transport->SetPlugged(false);
    // The link has to reach lkNoAdapter before the open, or the open would try to send.
    ASSERT_TRUE(PumpUntil([this] { return link->GetLinkStatus() == lkNoAdapter; }));
    const size_t sent = adapter->SentRecords().size();

    openChoice = Path("car1.mem");
    QByteArray file = Block(0x21);
    file[14] = char(0x2C); // AperturaPos 0x212C
    WriteBytes(openChoice, file);
    memory->BMemOpenClick();
    const CtrlSet fromFile = CtrlSet::FromBytes(reinterpret_cast<const uint8_t*>(file.constData()));
    EXPECT_EQ(controlSet.Working(), fromFile);
    EXPECT_EQ(refresher->refreshes, 2);
    EXPECT_EQ(refresher->seen, fromFile) << "the window shows the file";
    EXPECT_TRUE(controlSet.HasUnsentEdits());
    EXPECT_EQ(memory->CurrentFile(), openChoice);
    // The trailing asterisk marks edits the controller has not got.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Brevon [car1.mem] *"));
    Pump(100);
    // Unplugged, the open queues nothing, even after time passes.
    EXPECT_EQ(adapter->SentRecords().size(), sent);

    // Saved back with the values on screen, the default: the same 48 bytes.
    memory->BMemSaveClick();
    // Unsent edits make the save ask; saveAnswer is still OnScreen, so the working copy, which is
    // the file's bytes, is written back unchanged.
    EXPECT_EQ(saveAsked, 1);
    EXPECT_EQ(ReadBytes(openChoice), file);
}

struct SaveRow {
    const char* name;
    std::optional<TSaveChoice> choice;
    bool written;
    bool onScreen; // the working copy, else the controller's values
};

void PrintTo(const SaveRow& row, std::ostream* os)
{
    *os << row.name;
}

class SaveWithUnsentEdits : public Files, public ::testing::WithParamInterface<SaveRow> {};

TEST_P(SaveWithUnsentEdits, WritesTheChosenValues)
{
    ASSERT_TRUE(ReachReceiving());
    ASSERT_TRUE(memory->BMemLoadClick());
    const CtrlSet held = controlSet.Device();
    // Changed without a commit, so the working copy and the device copy differ and the save has to
    // ask which to write.
    controlSet.Working().AperturaPos = 321; // an edit the controller has not got
    controlSet.Working().Flags ^= 0x80;
    const QString path = Path("car.mem");
    WriteBytes(path, Block(0x33));
    saveChoice = path;
    saveAnswer = GetParam().choice;
    memory->Guardarcomo1Click();
    EXPECT_EQ(saveAsked, 1);
    // OnScreen writes the working copy and Controller writes the read values; on a cancel the file
    // keeps its earlier Block(0x33), which is how a write that never happened shows.
    const CtrlSet chosen = GetParam().onScreen ? controlSet.Working() : held;
    const auto bytes = chosen.ToBytes();
    const QByteArray expected = GetParam().written
        ? QByteArray(reinterpret_cast<const char*>(bytes.data()), kCtrlSetSize)
        : Block(0x33);
    EXPECT_EQ(ReadBytes(path), expected);
    EXPECT_TRUE(controlSet.HasUnsentEdits()) << "a save sends nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Memory, SaveWithUnsentEdits,
    ::testing::Values(SaveRow { "values_on_screen", TSaveChoice::OnScreen, true, true },
                      SaveRow { "controllers_values", TSaveChoice::Controller, true, false },
                      SaveRow { "cancelled", std::nullopt, false, false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Files, SaveWithoutCurrentFileRunsSaveAsAndCancelWritesNothing)
{
    // An empty choice acts as a cancelled dialog: no file is made and no current file is set.
    saveChoice.clear();
    memory->BMemSaveClick();
    EXPECT_TRUE(memory->CurrentFile().isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    saveChoice = Path("car2"); // the default extension is added
    controlSet.Working().AperturaPos = 222;
    memory->BMemSaveClick();
    const QString saved = Path("car2.mem");
    EXPECT_EQ(memory->CurrentFile(), saved);
    // The save does not send, so the edit is still marked as unsent.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Brevon [car2.mem] *")); // not sent yet
    const QByteArray bytes = ReadBytes(saved);
    ASSERT_EQ(bytes.size(), kCtrlSetSize);

    // The next open starts on the file.
    transport->SetPlugged(false);
    // With the adapter unplugged and the working copy cleared, the 222 that comes back can only
    // come from the saved file.
    controlSet.Working() = CtrlSet {};
    openChoice = saved;
    memory->BMemOpenClick();
    EXPECT_EQ(openDialogStartedOn, saved);
    EXPECT_EQ(controlSet.Working().AperturaPos, 222);
}

#ifndef _WIN32
// Runs `f` while no file of the process may grow beyond `bytes`: writes fail for real, the
// way a full disk makes them fail, whoever runs the test.
void WithFileSizeLimit(rlim_t bytes, const std::function<void()>& f)
{
    // A failed ASSERT returns before f runs or the limit is changed. Only the soft limit is
    // lowered.
    rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Ignoring SIGXFSZ turns a write past the limit into a failed write instead of a signal that
    // would end the test process.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old;
    limited.rlim_cur = bytes;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    f();
    // The old limit and handler are restored in the reverse order of setting them.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
}
#endif

TEST_F(Files, FailuresNameTheFileAndChangeNothing)
{
    openChoice = Path("missing.mem");
    memory->BMemOpenClick();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(openChoice));
    EXPECT_TRUE(memory->CurrentFile().isEmpty());

    // Save as into a folder that does not exist: the error names it. The name chosen is the one
    // the next save tries again, and the caption says so.
    saveChoice = Path("no/such/folder/car.mem");
    memory->Guardarcomo1Click();
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[1].contains(saveChoice));
    // The chosen name becomes the current file even though the write failed.
    EXPECT_EQ(memory->CurrentFile(), saveChoice);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Brevon [car.mem]"));

#ifndef _WIN32 // the file size limit that stands for a full disk is Unix's
    // A save that fails while writing leaves the previous file whole, byte for byte, by save
    // as and by save alike.
    const QString good = Path("good.mem");
    const QByteArray previous = Block(0x33);
    WriteBytes(good, previous);
    controlSet.Working().AperturaPos = 0x4444;
    saveChoice = good;
    // A limit of 10 bytes is below the 48 a save writes, so the write fails partway.
    WithFileSizeLimit(10, [this] { memory->Guardarcomo1Click(); });
    ASSERT_EQ(errors.size(), 3);
    EXPECT_TRUE(errors[2].contains(good));
    EXPECT_EQ(ReadBytes(good), previous);
    ASSERT_EQ(memory->CurrentFile(), good); // the name chosen stays the one to save to
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Brevon [good.mem]")));
    WithFileSizeLimit(10, [this] { memory->BMemSaveClick(); });
    ASSERT_EQ(errors.size(), 4);
    EXPECT_EQ(ReadBytes(good), previous);
    // Only good.mem is listed: no temporary or partly written file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("good.mem") })
        << "no half-written file is left beside it";
#endif
}

} // namespace
