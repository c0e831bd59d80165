/*
 * Plays a datalog back onto the main window's instruments. Start reads the log in slices driven by
 * FSlices; Loaded then calls Activate, which starts the tick timer. Each Tick advances the replay
 * by the protocol clock and turns each row that fell due back into a frame. That frame goes
 * through this object's own telemetry monitor, which calls back into the TTelemetryView overrides
 * below. Those overrides pass a call on to the window only when no replay runs or the call comes
 * from the replay itself (FFeeding). SetWindowEditable saves each edit control's enabled state and
 * restores it, and Stop either drops a read in progress or hands the window back to the live
 * frames.
 */
#include "ui/main/TReplayControl.h"

#include "protocol/TControllerRules.h"
#include "protocol/TFixedTexts.h"
#include "settings/TComponentTranslator.h"
#include "settings/TOpcionesAvanzadas.h"
#include "ui/datalog/TDatalogRecorder.h"
#include "ui/datalog/TToolsMenu.h"
#include "ui/main/TLiveMonitor.h"
#include "ui/main/TMainActions.h"
#include "ui/main/TMainForm.h"
#include "session/TSupervision.h"
#include "ui/widgets/TPlot.h"
#include "ui/widgets/TSlider.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QToolBar>

#include <algorithm>
#include <climits>

#include "settings/Gettext.h"

namespace {

// Formats a position as minutes and seconds, with hours only past the first hour: 65000 ms gives
// "01:05", and 3725000 ms gives s = 3725, so "1:02:05" (minutes wrap at 60 once hours show).
QString Clock(int64_t ms)
{
    const int64_t s = ms / 1000;
    const QString minutes = QStringLiteral("%1:%2")
                                .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                                .arg(s % 60, 2, 10, QLatin1Char('0'));
    return s >= 3600 ? QStringLiteral("%1:%2").arg(s / 3600).arg(minutes) : minutes;
}

} // namespace

// Parented to the window, so it lives and dies with the window; FView binds the window's
// TTelemetryView side, where frames that pass end up.
TReplayControl::TReplayControl(TMainForm& window, TToolsMenu& menu)
    : QObject(&window)
    , FWindow(window)
    , FView(window)
{
    setObjectName(QStringLiteral("ReplayControl"));
    FTimer.setInterval(kTickMs);
    connect(&FTimer, &QTimer::timeout, this, &TReplayControl::Tick);
    // Interval 0: the next slice runs as soon as the event loop has handled what is pending, so
    // the window stays responsive while a long log is read.
    FSlices.setInterval(0);
    connect(&FSlices, &QTimer::timeout, this, &TReplayControl::LoadSlice);
    menu.ReproducirLog1->setEnabled(true);
    connect(menu.ReproducirLog1, &QAction::triggered, this, &TReplayControl::ReproducirLog1Click);

    ChooseOpenFile = [this](const QString& folder) {
        return QFileDialog::getOpenFileName(&FWindow, _("Replay log"), folder,
                                            _("Datalogs (*.csv);;All files (*)"));
    };
    ShowError = [this](const QString& message) {
        QMessageBox::critical(&FWindow, QString::fromLatin1(TFixedTexts::AppTitle), message);
    };
}

void TReplayControl::BuildBar()
{
    // Built on the first replay: the window starts without it.
    FBar = new QToolBar(&FWindow);
    FBar->setObjectName(QStringLiteral("ReplayBar"));
    FBar->setMovable(false);
    FBar->setFloatable(false);
    // The toolbar's own hide toggle is disabled, so only Stop hides the bar.
    FBar->toggleViewAction()->setEnabled(false);
    FWindow.addToolBar(Qt::BottomToolBarArea, FBar);

    // N_ only marks the texts; TranslateComponent at the end translates the whole bar once it is
    // built.
    FMarker = new QLabel(QStringLiteral(N_("REPLAY")), FBar);
    FMarker->setObjectName(QStringLiteral("ReplayMarker"));
    FMarker->setStyleSheet(QStringLiteral(
        "background: #c00000; color: white; font-weight: bold; padding: 2px 8px"));
    FBar->addWidget(FMarker);

    QStyle* style = FBar->style();
    // No text, and no icon until ShowLoading or ShowPlaying sets one.
    FPlay = FBar->addAction(QString()); // its icon follows the replay (ShowPlaying)
    FPlay->setObjectName(QStringLiteral("ReplayPlay"));
    FPlay->setToolTip(QStringLiteral(N_("Play or pause")));
    connect(FPlay, &QAction::triggered, this, &TReplayControl::PlayPause);

    auto* speeds = new QActionGroup(FBar);
    for (int speed : TDatalogReplay::kSpeeds) {
        QAction* a = FBar->addAction(QStringLiteral("%1\u00D7").arg(speed));
        a->setObjectName(QStringLiteral("ReplaySpeed%1").arg(speed));
        a->setCheckable(true);
        a->setChecked(speed == 1);
        // A number and the multiplication sign read the same in every language.
        TP_Ignore(a);
        TP_Ignore(FBar->widgetForAction(a));
        speeds->addAction(a);
        // The speed is captured by value, so each action sets its own speed; BuildBar checks 1×
        // first.
        connect(a, &QAction::triggered, this, [this, speed] { SetSpeed(speed); });
        FSpeeds.push_back(a);
    }

    FSlider = new QSlider(Qt::Horizontal, FBar);
    FSlider->setObjectName(QStringLiteral("ReplayPosition"));
    FSlider->setMinimumWidth(300);
    FBar->addWidget(FSlider);
    // Only user moves reach SeekTo, because every programmatic setValue runs under a
    // QSignalBlocker.
    connect(FSlider, &QSlider::valueChanged, this, [this](int ms) { SeekTo(ms); });

    FTime = new QLabel(FBar);
    FTime->setObjectName(QStringLiteral("ReplayTime"));
    TP_Ignore(FTime);
    FBar->addWidget(FTime);
    FSkipped = new QLabel(FBar);
    FSkipped->setObjectName(QStringLiteral("ReplaySkipped"));
    TP_Ignore(FSkipped);
    FBar->addWidget(FSkipped);

    FStop = FBar->addAction(style->standardIcon(QStyle::SP_MediaStop), QString());
    FStop->setObjectName(QStringLiteral("ReplayStop"));
    FStop->setToolTip(QStringLiteral(N_("Stop the replay and show the live data")));
    connect(FStop, &QAction::triggered, this, &TReplayControl::Stop);
    // Hidden until ShowLoading or Activate shows it.
    FBar->hide();
    TranslateComponent(FBar);
}

void TReplayControl::ReproducirLog1Click()
{
    // The start folder is the last one replayed from in this run, else the options' datalog
    // folder, else the home folder.
    const QString folder = FFolder.isEmpty() ? FWindow.Options().DatalogFolder() : FFolder;
    const QString path = ChooseOpenFile(folder.isEmpty() ? QDir::homePath() : folder);
    if (path.isEmpty())
        return;
    FFolder = QFileInfo(path).absolutePath();
    Start(path);
}

bool TReplayControl::Start(const QString& path)
{
    // Ends any running replay or read first. Otherwise SetWindowEditable(false) would save
    // controls the earlier run had already disabled, and the later restore would leave them
    // disabled.
    Stop();
    if (!FReplay.Begin(path)) {
        TellUnplayable(path);
        return false;
    }
    if (!FBar)
        BuildBar();
    FLoadingPath = path;
    FLoading = true;
    // Locked from now: an edit or a file opened while the log is read in would reach the
    // controller under the replay.
    SetWindowEditable(false);
    // A short log finishes in this first slice, so Start returns Loaded's result; a longer one
    // returns true and goes on in FSlices.
    return LoadSlice();
}

bool TReplayControl::LoadSlice()
{
    if (!FLoading)
        return false;
    QElapsedTimer clock;
    clock.start();
    bool more = true;
    // A fixed row count makes slices deterministic in tests. Otherwise each slice scans 2048 rows
    // at a time until 40 ms have passed, always at least one step.
    if (FSliceRows > 0)
        more = FReplay.Scan(FSliceRows);
    else
        while (more && clock.elapsed() < kSliceMs)
            more = FReplay.Scan(kRowsPerStep);
    if (!more)
        return Loaded();
    ShowLoading();
    // Started once; later slices come from its timeouts, whose return value is dropped, since an
    // unplayable log has already been told.
    if (!FSlices.isActive())
        FSlices.start();
    return true;
}

void TReplayControl::FinishLoading()
{
    if (FLoading)
        Loaded();
}

bool TReplayControl::Loaded()
{
    // When the log cannot be finished, the window is given back before the error is shown.
    if (!FReplay.Finish()) {
        DropLoading();
        TellUnplayable(FLoadingPath);
        return false;
    }
    FSlices.stop();
    FLoading = false;
    Activate();
    return true;
}

void TReplayControl::DropLoading()
{
    FSlices.stop();
    FLoading = false;
    // FBar exists here, since Start builds it before FLoading is set.
    FBar->hide();
    SetWindowEditable(true);
}

void TReplayControl::TellUnplayable(const QString& path)
{
    ShowError(_("Cannot open the log %1:\n%2")
                  .arg(QDir::toNativeSeparators(path), FReplay.ErrorText()));
}

void TReplayControl::ShowLoading()
{
    EnableBar(false);
    // FShownPlaying is empty before the first show, which also counts as different, so the play
    // icon is set then too.
    if (FShownPlaying != false) {
        FShownPlaying = false;
        FPlay->setIcon(FBar->style()->standardIcon(QStyle::SP_MediaPlay));
    }
    FSkipped->hide();
    // For example, a scan share of 0.374 shows "37%", since the cast truncates.
    FTime->setText(_("Reading the log: %1%").arg(int(FReplay.ScanShare() * 100)));
    FBar->show();
}

void TReplayControl::EnableBar(bool enabled)
{
    FPlay->setEnabled(enabled);
    for (QAction* speed : FSpeeds)
        speed->setEnabled(enabled);
    FSlider->setEnabled(enabled);
}

void TReplayControl::Activate()
{
    FActive = true;
    EnableBar(true);
    ClearPlots();
    FMonitor.ResetPlotTime();
    // The supervision reads the replay's monitor while it runs, so the control LED follows the
    // replayed frames; Stop puts back null.
    FWindow.Supervision().SetShownTelemetry(&FMonitor);

    {
        // The signals are blocked so that resetting the range and value does not call SeekTo.
        const QSignalBlocker quiet(FSlider);
        // Positions are ms from the log's start; logs longer than INT_MAX ms (about 24.8 days)
        // clamp at the slider's end.
        FSlider->setRange(0, int(std::min<int64_t>(FReplay.EndMs() - FReplay.StartMs(), INT_MAX)));
        FSlider->setPageStep(10000);
        FSlider->setValue(0);
    }
    const int64_t skipped = FReplay.SkippedRows();
    FSkipped->setText(skipped > 0 ? _("%1 unreadable rows skipped").arg(skipped) : QString());
    FSkipped->setVisible(skipped > 0);
    FBar->show();
    const int64_t now = NowMs();
    // The speed goes back to 1× for each log, whatever the last replay used.
    FReplay.SetSpeed(1, now);
    FSpeeds.front()->setChecked(true);
    FReplay.Play(now);
    FTimer.start();
    // Shows the first rows and the icon at once instead of waiting one 25 ms tick.
    Tick();
}

void TReplayControl::Stop()
{
    if (FLoading) {
        // A log still being read in is dropped, and the window given back.
        DropLoading();
        return;
    }
    if (!FActive)
        return;
    FTimer.stop();
    FReplay.Pause(NowMs());
    FActive = false;
    FBar->hide();
    FWindow.Supervision().SetShownTelemetry(nullptr);
    // The live frames start the plots again from their left edge.
    ClearPlots();
    // The live telemetry's plot time restarts too, so live points begin at the left edge of the
    // cleared plots.
    FWindow.Protocol().Telemetry().ResetPlotTime();
    SetWindowEditable(true);
}

void TReplayControl::Tick()
{
    if (!FActive)
        return;
    // Each row due by now goes through ShowRow, in order.
    FReplay.Advance(NowMs(), [this](const TDatalogRow& row) { ShowRow(row); });
    if (FReplay.ReadFailed()) {
        // The error text is kept before Stop gives the window back, and is shown afterwards.
        const QString error = FReplay.ErrorText();
        Stop();
        ShowError(error);
        return;
    }
    ShowPosition();
    // Play, pause and the end of the log change the button, not the ticks between them.
    if (FShownPlaying != FReplay.IsPlaying())
        ShowPlaying();
}

void TReplayControl::PlayPause()
{
    if (!FActive)
        return;
    const int64_t now = NowMs();
    if (FReplay.IsPlaying())
        FReplay.Pause(now);
    else
        FReplay.Play(now);
    // Refreshes the icon and position at once.
    Tick();
}

void TReplayControl::SetSpeed(int speed)
{
    FReplay.SetSpeed(speed, NowMs());
    // The checks follow the speed the replay reports, pairing FSpeeds with kSpeeds by index, the
    // same order BuildBar used.
    for (size_t i = 0; i < FSpeeds.size(); ++i)
        FSpeeds[i]->setChecked(TDatalogReplay::kSpeeds[i] == FReplay.Speed());
}

void TReplayControl::SeekTo(int64_t ms)
{
    if (!FActive)
        return;
    // The slider gives ms from the start; the replay seeks in log time, so StartMs is added.
    FReplay.Seek(FReplay.StartMs() + ms, NowMs());
    Tick();
}

void TReplayControl::ShowRow(const TDatalogRow& row)
{
    // The frame as the controller sent it: the record at payload bytes 1 to 16.
    uint8_t frame[1 + kTelemetrySize] = {};
    // Byte 0 stays zero; ToBytes fills the kTelemetrySize bytes after it.
    row.ToTelemetry().ToBytes(frame + 1);
    // Controllers that emulate the probe are those from the first version that reports it.
    const uint16_t version = row.lambdaSim ? TControllerRules::kHighRegimeVersion
                                           : uint16_t(TControllerRules::kHighRegimeVersion - 1);
    // While set, Passes lets the monitor's calls back into this object reach the window; live
    // calls arriving meanwhile stay blocked.
    FFeeding = true;
    FMonitor.HandleFrame(frame, version, this);
    FFeeding = false;
}

void TReplayControl::ClearPlots()
{
    TLiveMonitor& m = FWindow.Monitor();
    m.iPlot1()->Clear(TLiveMonitor::chActual);
    m.iPlot2()->ClearAll();
}

void TReplayControl::SetWindowEditable(bool editable)
{
    if (!editable) {
        // Each control's state is saved before it is disabled, so the restore gives back exactly
        // what was enabled, not everything.
        FEditActions.clear();
        for (QAction* action : FWindow.Actions().ControlSetActions()) {
            FEditActions.emplace_back(action, action->isEnabled());
            action->setEnabled(false);
        }
        FEditWidgets.clear();
        for (QWidget* widget : FWindow.Monitor().ControlSetEditors()) {
            FEditWidgets.emplace_back(widget, widget->isEnabled());
            widget->setEnabled(false);
        }
        FWindow.SetEditsLocked(true);
        return;
    }
    for (const auto& [action, enabled] : FEditActions)
        action->setEnabled(enabled);
    for (const auto& [widget, enabled] : FEditWidgets)
        widget->setEnabled(enabled);
    // Cleared after restoring, so a second call with true changes nothing.
    FEditActions.clear();
    FEditWidgets.clear();
    FWindow.SetEditsLocked(false);
}

void TReplayControl::ShowPosition()
{
    const int64_t position = FReplay.PositionMs() - FReplay.StartMs();
    // The slider is not moved while the user drags it, so it does not fight the drag.
    if (!FSlider->isSliderDown()) {
        const QSignalBlocker quiet(FSlider);
        FSlider->setValue(int(std::min<int64_t>(position, INT_MAX)));
    }
    FTime->setText(Clock(position) + QStringLiteral(" / ")
                   + Clock(FReplay.EndMs() - FReplay.StartMs()));
}

void TReplayControl::ShowPlaying()
{
    FShownPlaying = FReplay.IsPlaying();
    FPlay->setIcon(FBar->style()->standardIcon(*FShownPlaying ? QStyle::SP_MediaPause
                                                             : QStyle::SP_MediaPlay));
}

int64_t TReplayControl::NowMs() const
{
    // The same clock the recorder stamps rows with, taken from the protocol.
    return TDatalogRecorder::ClockMs(FWindow.Protocol());
}

void TReplayControl::ShowControllerText(QLatin1String text)
{
    // The status bar keeps telling about the controller that is there.
    if (!FActive)
        FView.ShowControllerText(text);
}

void TReplayControl::ShowFuel(bool onGas)
{
    // This and the seven calls after it forward only when Passes: live data without a replay, or
    // the replay's own frames during one.
    if (Passes())
        FView.ShowFuel(onGas);
}

void TReplayControl::ShowLambda(int counts, QLatin1String millivolts)
{
    if (Passes())
        FView.ShowLambda(counts, millivolts);
}

void TReplayControl::ShowTps(int counts, QLatin1String volts)
{
    if (Passes())
        FView.ShowTps(counts, volts);
}

void TReplayControl::ShowRpm(double thousands, QLatin1String rpm)
{
    if (Passes())
        FView.ShowRpm(thousands, rpm);
}

void TReplayControl::ShowValve(QLatin1String position, double rpm, double positionValue)
{
    if (Passes())
        FView.ShowValve(position, rpm, positionValue);
}

void TReplayControl::AddLambdaPoint(double time, double millivolts)
{
    if (Passes())
        FView.AddLambdaPoint(time, millivolts);
}

void TReplayControl::AddLambdaSimPoint(double time, double millivolts)
{
    if (Passes())
        FView.AddLambdaSimPoint(time, millivolts);
}

void TReplayControl::ClearLambdaSim()
{
    // A live frame therefore cannot clear the replayed simulated lambda trace.
    if (Passes())
        FView.ClearLambdaSim();
}
