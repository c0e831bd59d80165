/*
 * Sits between the protocol's telemetry handling and the window as the protocol's telemetry view,
 * passing each Show and Add call straight on to the window. The last call of a frame,
 * AddLambdaSimPoint or ClearLambdaSim, leads to RecordFrame, which writes the frame only while the
 * writer records. Start opens the writer and starts a 250 ms timer, and Stop stops both. Every
 * path that touches the writer then takes its error through CheckFailure and refreshes the menu
 * and the indicator through ShowState. An error found during a frame is shown later through a
 * queued call that waits until no exchange and no telemetry handling is active.
 */
#include "ui/datalog/TDatalogRecorder.h"

#include "protocol/TControlSet.h"
#include "protocol/TControllerProtocol.h"
#include "protocol/TFixedTexts.h"
#include "protocol/TWaitClock.h"
#include "files/TUserFile.h"
#include "settings/TOpcionesAvanzadas.h"
#include "ui/datalog/TToolsMenu.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>

#include "settings/Gettext.h"

TDatalogRecorder::TDatalogRecorder(TToolsMenu& menu, TControllerProtocol& protocol,
                                   const TControlSet& set, TTelemetryView& window,
                                   QStatusBar& statusBar)
    : QObject(&menu)
    , FMenu(menu)
    , FProtocol(protocol)
    , FControlSet(set)
    , FWindow(window)
    , FIndicator(new QLabel(&statusBar))
    , FFolder(QDir::homePath())
{
    setObjectName(QStringLiteral("DatalogRecorder"));
    FIndicator->setObjectName(QStringLiteral("RecordingIndicator"));
    FIndicator->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold"));
    FIndicator->hide();
    statusBar.addPermanentWidget(FIndicator);
    // From here on, frames reach the window only through the forwarding methods below, so every
    // frame passes this recorder first.
    FProtocol.SetTelemetryView(this);
    // The timer runs only while recording. It keeps the writer ticked and the elapsed time moving
    // even when no frames arrive.
    FTimer.setInterval(kTickMs);
    connect(&FTimer, &QTimer::timeout, this, &TDatalogRecorder::Tick);
    connect(FMenu.GrabarLog1, &QAction::triggered, this, &TDatalogRecorder::GrabarLog1Click);
    connect(FMenu.DetenerGrabacion1, &QAction::triggered, this,
            &TDatalogRecorder::DetenerGrabacion1Click);

    QWidget* owner = statusBar.window();
    // The default seams use the status bar's top-level window as the parent, and tests can replace
    // them after construction.
    ChooseSaveFile = [owner](const QString& proposed) {
        return QFileDialog::getSaveFileName(owner, _("Record log"), proposed,
                                            _("Datalogs (*.csv);;All files (*)"));
    };
    ShowError = [owner](const QString& message) {
        QMessageBox::critical(owner, QString::fromLatin1(TFixedTexts::AppTitle), message);
    };
    // Starts in the idle state: Record is enabled, Stop is disabled and the indicator is hidden.
    ShowState();
}

QString TDatalogRecorder::ProposedName(const QDateTime& now)
{
    // The quoted parts are literal, so the result is brevon-<yyyyMMdd>-<HHmmss>.csv in the local
    // time passed in.
    return now.toString(QStringLiteral("'brevon-'yyyyMMdd-HHmmss'.csv'"));
}

void TDatalogRecorder::GrabarLog1Click()
{
    const QString path =
        ChooseSaveFile(QDir(Folder()).filePath(ProposedName(QDateTime::currentDateTime())));
    // An empty path means the dialog was cancelled: nothing changes, and a recording in progress
    // goes on.
    if (path.isEmpty())
        return;
    // The folder is remembered before Start checks the path, so even a refused file's folder is
    // proposed next time.
    FFolder = QFileInfo(path).absolutePath();
    if (TOpcionesAvanzadas* options = Options ? Options() : nullptr)
        options->SetDatalogFolder(FFolder);
    Start(path);
}

QString TDatalogRecorder::Folder() const
{
    const TOpcionesAvanzadas* options = Options ? Options() : nullptr;
    const QString stored = options ? options->DatalogFolder() : QString();
    // A folder kept in the options wins over FFolder, which begins as the home folder.
    return stored.isEmpty() ? FFolder : stored;
}

void TDatalogRecorder::DetenerGrabacion1Click()
{
    Stop();
}

bool TDatalogRecorder::Start(const QString& path)
{
    // Any recording in progress is closed first, so a refused path still ends the previous
    // recording.
    Stop();
    const QString refusal = TUserFile::Refusal(path);
    if (!refusal.isEmpty()) {
        ShowError(_("Cannot record into %1:\n%2").arg(QDir::toNativeSeparators(path), refusal));
        return false;
    }
    // The start is stamped with UTC wall time and with NowMs, so elapsed times come from the same
    // clock that times the frames.
    const bool opened = FWriter.Open(path, QDateTime::currentDateTimeUtc(), NowMs(), SetFileName(),
                                     &FControlSet.Device());
    // -1 matches no second, so the next frame always refreshes the indicator.
    FShownSecond = -1;
    if (opened)
        FTimer.start();
    // A failed Open leaves its error in the writer, and it is shown at once here.
    CheckFailure();
    ShowState();
    return opened;
}

void TDatalogRecorder::Stop()
{
    FTimer.stop();
    FWriter.Close();
    CheckFailure();
    ShowState();
}

int64_t TDatalogRecorder::NowMs() const
{
    return ClockMs(FProtocol);
}

int64_t TDatalogRecorder::ClockMs(const TControllerProtocol& protocol)
{
    // When the protocol has a wait clock (the stepped clock in tests), frames follow it.
    if (const TWaitClock* clock = protocol.WaitClock())
        return clock->NowMs();
    // A function-local static starts once, on the first call, and is shared by every recorder from
    // then on.
    static QElapsedTimer wall = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return wall.elapsed();
}

const std::string& TDatalogRecorder::SetFileName()
{
    const QString path = CurrentFile ? CurrentFile() : QString();
    // An unset CurrentFile or an empty path gives an empty name.
    if (path != FSetPath) {
        FSetPath = path;
        FSetName = QFileInfo(path).fileName().toStdString();
    }
    return FSetName;
}

void TDatalogRecorder::RecordFrame(bool hasLambdaSim)
{
    if (!FWriter.IsRecording())
        return;
    const int64_t now = NowMs();
    // Passed on each frame, so a control set changed or another file opened during a recording
    // reaches the writer.
    FWriter.NoteControlSet(SetFileName(), FControlSet.Device());
    FWriter.Frame(FProtocol.Telemetry().Record(), now, FControlSet.Device().AperturaPos,
                  hasLambdaSim);
    FWriter.Tick(now);
    // This runs inside the telemetry handling, so an error must not open a box here.
    CheckFailure(tlAfterHandler);
    // The indicator is refreshed only when the shown second changes. For example, frames at 1200
    // ms and 1900 ms both fall in second 1, so the second frame skips ShowState.
    if (FWriter.ElapsedMs(now) / 1000 != FShownSecond)
        ShowState();
}

void TDatalogRecorder::Tick()
{
    // The timer's call is not inside a frame's handling, so an error can be shown at once.
    FWriter.Tick(NowMs());
    CheckFailure();
    ShowState();
}

void TDatalogRecorder::CheckFailure(TTell when)
{
    const QString error = FWriter.TakeError();
    if (error.isEmpty())
        return;
    // Both error paths stop the timer first. ShowState then shows whatever state the writer is
    // left in.
    FTimer.stop();
    ShowState();
    if (when == tlNow) {
        ShowError(error);
        return;
    }
    // A failure found while a frame is recorded is found inside the link's hand-over, often
    // inside an exchange's wait too: a box opened there would hold the hand-over, or the wait,
    // until it is closed, and an answer that came meanwhile would be taken for none. It opens
    // once the handler has returned and no exchange waits.
    TellLater(error);
}

void TDatalogRecorder::TellLater(const QString& error)
{
    QMetaObject::invokeMethod(
        this,
        [this, error] {
            // While an exchange or a telemetry handler is active, the call queues itself again and
            // retries on a later pass of the event loop.
            if (FProtocol.ExchangeBusy() || FProtocol.HandlingTelemetry())
                TellLater(error);
            else
                ShowError(error);
        },
        Qt::QueuedConnection);
}

void TDatalogRecorder::ShowState()
{
    const bool recording = FWriter.IsRecording();
    // Record and Stop are always enabled opposite to each other.
    FMenu.GrabarLog1->setEnabled(!recording);
    FMenu.DetenerGrabacion1->setEnabled(recording);
    FIndicator->setVisible(recording);
    if (!recording)
        return;
    const int64_t seconds = FWriter.ElapsedMs(NowMs()) / 1000;
    FShownSecond = seconds;
    // For example, 3725 s gives 3725/3600 = 1, 3725/60 % 60 = 2 and 3725 % 60 = 5, so the text is
    // 01:02:05.
    const QString elapsed = QStringLiteral("%1:%2:%3")
                                .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                                .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                                .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    FIndicator->setText(_("\u25CF REC %1, %2 frames").arg(elapsed).arg(FWriter.Rows()));
}

// These forwarders only pass calls on to the window. Recording is triggered only by the last two
// overrides below.
void TDatalogRecorder::ShowControllerText(QLatin1String text) { FWindow.ShowControllerText(text); }
void TDatalogRecorder::ShowFuel(bool onGas) { FWindow.ShowFuel(onGas); }
void TDatalogRecorder::ShowLambda(int counts, QLatin1String millivolts)
{
    FWindow.ShowLambda(counts, millivolts);
}
void TDatalogRecorder::ShowTps(int counts, QLatin1String volts) { FWindow.ShowTps(counts, volts); }
void TDatalogRecorder::ShowRpm(double thousands, QLatin1String rpm)
{
    FWindow.ShowRpm(thousands, rpm);
}
void TDatalogRecorder::ShowValve(QLatin1String position, double rpm, double positionValue)
{
    FWindow.ShowValve(position, rpm, positionValue);
}
void TDatalogRecorder::AddLambdaPoint(double time, double millivolts)
{
    FWindow.AddLambdaPoint(time, millivolts);
}

// One of the last two calls of every frame: the record is complete and shown.
void TDatalogRecorder::AddLambdaSimPoint(double time, double millivolts)
{
    FWindow.AddLambdaSimPoint(time, millivolts);
    // true marks a frame that carries a simulated lambda point, and ClearLambdaSim passes false.
    RecordFrame(true);
}

void TDatalogRecorder::ClearLambdaSim()
{
    FWindow.ClearLambdaSim();
    RecordFrame(false);
}
