// Every place the window reads or writes a file the user names, at the edges of the file
// system: a FIFO is refused at once with a message (opening one would wait for a writer for
// good, and the window with it), and a disk that fills never costs the old file and is told.
#include "tests/ui/MainWindowFixture.h"

#include "TSmallDisk.h"
#include "session/TControlSetFile.h"
#include "tests/datalog/DatalogFiles.h"
#include "ui/datalog/TDatalogRecorder.h"
#include "ui/datalog/TLogViewerForm.h"
#include "ui/datalog/TToolsMenu.h"
#include "ui/main/TReplayControl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

enum class TPlace {
    OpenMem,         // Memory > Open
    CompareWithFile, // Tools > Compare with file
    CompareFirst,    // Tools > Compare two files, the first
    CompareSecond,   // ... the second
    ViewLog,
    ReplayLog,
    SaveMem,         // Memory > Save as
    RecordLog,
    ExportPng,       // the log viewer's Export
    ExportJpg,
    ExportPdf,
};

struct TPlaceRow {
    const char* name;
    TPlace place;
    const char* suffix; // of the file the place reads or writes
};

void PrintTo(const TPlaceRow& row, std::ostream* os)
{
    *os << row.name;
}

const TPlaceRow kReadsAndWrites[] = {
    { "open_mem", TPlace::OpenMem, "mem" },
    { "compare_with_file", TPlace::CompareWithFile, "mem" },
    { "compare_first", TPlace::CompareFirst, "mem" },
    { "compare_second", TPlace::CompareSecond, "mem" },
    { "view_log", TPlace::ViewLog, "csv" },
    { "replay_log", TPlace::ReplayLog, "csv" },
    { "save_mem", TPlace::SaveMem, "mem" },
    { "record_log", TPlace::RecordLog, "csv" },
    { "export_png", TPlace::ExportPng, "png" },
    { "export_jpg", TPlace::ExportJpg, "jpg" },
    { "export_pdf", TPlace::ExportPdf, "pdf" },
};

const TPlaceRow kWrites[] = {
    { "save_mem", TPlace::SaveMem, "mem" },
    { "record_log", TPlace::RecordLog, "csv" },
    { "export_png", TPlace::ExportPng, "png" },
    { "export_jpg", TPlace::ExportJpg, "jpg" },
    { "export_pdf", TPlace::ExportPdf, "pdf" },
};

class UserFiles : public MainWindowFixture, public ::testing::WithParamInterface<TPlaceRow> {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        FTools = window().findChild<TToolsMenu*>();
        FRecorder = window().findChild<TDatalogRecorder*>();
        FReplay = window().findChild<TReplayControl*>();
        ASSERT_TRUE(FTools && FRecorder && FReplay);
        const auto told = [this](const QString& message) { FTold << message; };
        window().MemoryOps().ShowFileError = told;
        FTools->ShowError = told;
        FRecorder->ShowError = told;
        FReplay->ShowError = told;
        ASSERT_TRUE(RunUntilReceiving());
        FSetFile = FFiles.Path(QStringLiteral("set.mem"));
        QString error;
        ASSERT_TRUE(TControlSetFile::Write(FSetFile, controlSet().Device(), error));
        FLog = FFiles.Write(LogText({ MakeRow(0, 0), MakeRow(50, 1), MakeRow(100, 2) }),
                            QStringLiteral("drive.csv"));
    }

    // Does what the row's place does with `path`, as the user would through its dialog, and
    // lets the window's events run.
    void Use(TPlace place, const QString& path)
    {
        QStringList chosen;
        const auto choose = [&chosen](auto&&...) {
            return chosen.isEmpty() ? QString() : chosen.takeFirst();
        };
        window().MemoryOps().ChooseOpenFile = choose;
        window().MemoryOps().ChooseSaveFile = choose;
        FTools->ChooseOpenFile = choose;
        FRecorder->ChooseSaveFile = choose;
        switch (place) {
        case TPlace::OpenMem:
            chosen = { path };
            window().MemoryOps().BMemOpenClick();
            break;
        case TPlace::CompareWithFile:
            chosen = { path };
            FTools->CompararArchivo1Click();
            break;
        case TPlace::CompareFirst:
            chosen = { path, FSetFile };
            FTools->CompararDosArchivos1Click();
            break;
        case TPlace::CompareSecond:
            chosen = { FSetFile, path };
            FTools->CompararDosArchivos1Click();
            break;
        case TPlace::ViewLog:
            FTools->ViewLog(path);
            break;
        case TPlace::ReplayLog:
            FReplay->Start(path);
            break;
        case TPlace::SaveMem:
            chosen = { path };
            window().MemoryOps().Guardarcomo1Click();
            break;
        case TPlace::RecordLog:
            chosen = { path };
            FRecorder->GrabarLog1Click();
            PumpFor(2 * TDatalogRecorder::kTickMs + 1000);
            FRecorder->Stop();
            break;
        case TPlace::ExportPng:
        case TPlace::ExportJpg:
        case TPlace::ExportPdf: {
            TLogViewerForm* viewer = FTools->ViewLog(FLog);
            ASSERT_NE(viewer, nullptr);
            viewer->FinishLoading();
            viewer->ShowError = [this](const QString& message) { FTold << message; };
            viewer->ChooseExportFile = [path] { return path; };
            viewer->BExportClick();
            viewer->close();
            break;
        }
        }
        PumpFor(100);
    }

    TToolsMenu* FTools = nullptr;
    TDatalogRecorder* FRecorder = nullptr;
    TReplayControl* FReplay = nullptr;
    DatalogFiles FFiles;
    QString FSetFile;
    QString FLog;
    QStringList FTold;
};

class UserFilesFifo : public UserFiles {};

// A FIFO named where a file is read or written: the place refuses it at once and says so,
// and the window goes on (the test itself would hang at the open otherwise).
TEST_P(UserFilesFifo, IsRefusedAtOnce)
{
    const QString fifo = FFiles.Path(QStringLiteral("pipe.") + GetParam().suffix);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const CtrlSet before = controlSet().Device();

    Use(GetParam().place, fifo);

    ASSERT_EQ(FTold.size(), 1) << FTold.join(u'\n').toStdString();
    EXPECT_TRUE(FTold[0].contains(QStringLiteral("not a regular file"))) << FTold[0].toStdString();
    EXPECT_TRUE(FTold[0].contains(QDir::toNativeSeparators(fifo))) << FTold[0].toStdString();
    EXPECT_FALSE(FRecorder->IsRecording());
    EXPECT_FALSE(FReplay->IsReplaying() || FReplay->IsLoading());
    // A failed "Save as" keeps the name it was given for the next Save, as on any failure.
    if (GetParam().place != TPlace::SaveMem)
        EXPECT_TRUE(window().MemoryOps().CurrentFile().isEmpty());
    EXPECT_EQ(controlSet().Device(), before);
    EXPECT_TRUE(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
    EXPECT_TRUE(rig().RunFrames(3));
}

INSTANTIATE_TEST_SUITE_P(Places, UserFilesFifo, ::testing::ValuesIn(kReadsAndWrites),
                         [](const auto& info) { return std::string(info.param.name); });

class UserFilesFullDisk : public UserFiles {};

// The disk fills before the write: a file of that name written before is left as it was, no
// half-written file stays behind, and the failure is told once with the system's reason.
TEST_P(UserFilesFullDisk, KeepsTheOldFileAndTells)
{
    BREVON_RUN_ON_SMALL_DISK(64);
    const QDir disk(TSmallDisk::Folder());
    const QString path = disk.filePath(QStringLiteral("old.") + GetParam().suffix);
    const QByteArray old = "the file written before";
    // A recording starts its file afresh, which would free the old file's room: it starts a
    // new one here.
    if (GetParam().place != TPlace::RecordLog) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(old), old.size());
    }
    ASSERT_TRUE(TSmallDisk::Fill());

    Use(GetParam().place, path);

    ASSERT_EQ(FTold.size(), 1) << FTold.join(u'\n').toStdString();
    EXPECT_TRUE(FTold[0].contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
        << FTold[0].toStdString();
    EXPECT_FALSE(FRecorder->IsRecording());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    if (GetParam().place == TPlace::RecordLog) {
        // What could not be written is not there, not even in part.
        EXPECT_EQ(file.size(), 0);
    } else {
        EXPECT_EQ(file.readAll(), old);
    }
    EXPECT_EQ(disk.entryList(QDir::Files | QDir::Hidden).size(), 2)
        << disk.entryList(QDir::Files | QDir::Hidden).join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Places, UserFilesFullDisk, ::testing::ValuesIn(kWrites),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
