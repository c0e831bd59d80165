/*
 * Builds and runs the main window: the live monitor in the centre, the toolbar and menus, the
 * status bar, and the helpers for memory, history, help, replay and data logging, all bound to one
 * session and its supervision. The constructor creates the helpers, connects actions and signals,
 * and starts both timers. FormCreate then loads options, language and the link, and the history
 * store opens last. Telemetry reaches the gauges and plots through the TTelemetryView methods, and
 * supervision signals drive the LEDs, status panels and notice boxes. Control changes become edits
 * only while EditsEnabled holds. RefreshControls writes the working set back into the controls,
 * and closing asks about unsent edits before it stops everything and quits.
 */
#include "ui/main/TMainForm.h"

#include "protocol/CtrlSetEncoding.h"
#include "protocol/TControllerRules.h"
#include "protocol/TFixedTexts.h"
#include "settings/TComponentTranslator.h"
#include "settings/TLanguageMenu.h"
#include "settings/TOpcionesAvanzadas.h"
#include "ui/dialogs/TConfCtrlForm.h"
#include "ui/dialogs/TConfCutOffForm.h"
#include "ui/dialogs/TConfLambdaForm.h"
#include "ui/datalog/TDatalogRecorder.h"
#include "ui/datalog/TToolsMenu.h"
#include "ui/main/THelpMenu.h"
#include "ui/main/THistoryMenu.h"
#include "ui/main/TLiveMonitor.h"
#include "ui/main/TMainActions.h"
#include "ui/main/TMainEdits.h"
#include "ui/main/TReplayControl.h"
#include "session/TSupervision.h"
#include "ui/main/UiLog.h"
#include "ui/memory/TFLoadProg.h"
#include "ui/memory/TMemProtForm.h"
#include "ui/memory/TMemoryOps.h"
#include "ui/memory/TPassForm.h"
#include "ui/widgets/TAngularGauge.h"
#include "ui/widgets/TLed.h"
#include "ui/widgets/TLedBar.h"
#include "ui/widgets/TPlot.h"
#include "ui/widgets/TSlider.h"
#include "ui/widgets/TValueBox.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QLineF>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QStatusBar>

#include <algorithm>

#include "settings/Gettext.h"

// The toolbar and menu images live in this library; a static library has to register them.
static bool InitMainWindowResources()
{
    // Q_INIT_RESOURCE has to be called outside any namespace, so it sits in this free function.
    Q_INIT_RESOURCE(resources);
    return true;
}

namespace {

// A notice's plain text as rich text, so that its indented commands stay whole lines that can
// be copied: paragraphs are separated by blank lines, and one whose lines are all indented is a
// block of commands.
QString NoticeHtml(const QString& text)
{
    // Four spaces mark a command line. They are cut off inside <pre>, so a copied command has no
    // leading blanks.
    const QString indent = QStringLiteral("    ");
    QString html;
    // Example: "Run:\n\n    cmd a\n    cmd b" gives <p>Run:</p><pre>cmd a\ncmd b</pre>. A
    // paragraph in which only some lines are indented stays a <p> with <br> between its lines.
    for (const QString& paragraph : text.split(QStringLiteral("\n\n"))) {
        QStringList lines = paragraph.split(u'\n');
        // An empty paragraph, made by four newlines in a row, holds one empty line that lacks the
        // indent, so it becomes an empty <p>.
        const bool commands = std::all_of(lines.cbegin(), lines.cend(), [&](const QString& l) {
            return l.startsWith(indent);
        });
        for (QString& line : lines)
            line = (commands ? line.mid(indent.size()) : line).toHtmlEscaped();
        html += commands ? QStringLiteral("<pre>") + lines.join(u'\n') + QStringLiteral("</pre>")
                         : QStringLiteral("<p>") + lines.join(QStringLiteral("<br>"))
                + QStringLiteral("</p>");
    }
    return html;
}

} // namespace

// The monitor sits right under the toolbar, and the heights of toolbar, monitor and status bar add
// up to the fixed client height. A change to any of these constants fails the build until they
// agree again.
static_assert(TLiveMonitor::kTop == TMainActions::kToolBarHeight);
static_assert(TMainActions::kToolBarHeight + TLiveMonitor::kHeight + TMainForm::kStatusBarHeight
              == TMainForm::kClientHeight);
static_assert(TLiveMonitor::kWidth == TMainForm::kClientWidth);

// The slider, the value box and the iPlot1 limit line of each valve field.
struct TMainForm::TValveControls {
    TSlider* slider;
    TValueBox* box;
    // Index of the field's limit line in iPlot1, one of the TLiveMonitor li values.
    int limit;
};

// Any field other than the minimum and maximum falls through to the plain opening-position
// controls.
TMainForm::TValveControls TMainForm::ValveControls(int field) const
{
    const TLiveMonitor& m = *FMonitor;
    switch (field) {
    case TMainEdits::vfAperturaPosMin:
        return { m.SET_AperturaPosMin(), m.VAL_AperturaPosMin(), TLiveMonitor::liAperturaPosMin };
    case TMainEdits::vfAperturaPosMax:
        return { m.SET_AperturaPosMax(), m.VAL_AperturaPosMax(), TLiveMonitor::liAperturaPosMax };
    default:
        return { m.SET_AperturaPos(), m.VAL_AperturaPos(), TLiveMonitor::liAperturaPos };
    }
}

// The title bar has a system menu plus minimize and close buttons but no maximize button, since
// the client area is fixed.
TMainForm::TMainForm(TTransportFactory transports, TOptions options, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                              | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                              | Qt::WindowCloseButtonHint)
    , FTransportFactory(std::move(transports))
    , FStartOptions(std::move(options))
{
    // A function-local static, so the resources are registered only once, however many windows are
    // made.
    static const bool resourcesReady = InitMainWindowResources();
    Q_UNUSED(resourcesReady);
    setObjectName(QStringLiteral("MainForm"));
    // The caption is the program's title and version, or a file's name.
    TP_Ignore(this);
    setContextMenuPolicy(Qt::NoContextMenu); // no toolbar toggling menu

    // Order matters: TMainEdits needs the supervision. The history menu and replay need the Tools
    // menu, and the recorder needs the replay control and the status bar from BuildStatusBar.
    FMemoryOps = std::make_unique<TMemoryOps>(FSession, *this, this);
    FSupervision = std::make_unique<TSupervision>(FSession);
    FSupervision->SetRefreshIntervalMs(kRefreshIntervalMs);
    FEdits = std::make_unique<TMainEdits>(FSession, *FSupervision);
    FSession.Protocol().SetTelemetryView(this);

    FActions = std::make_unique<TMainActions>(*this);
    // The Tools menu is added after the menus of TMainActions, so it comes after them in the bar.
    auto* tools = new TToolsMenu(*menuBar(), FSession.ControlSet(), this);
    FMonitor = new TLiveMonitor(this);
    setCentralWidget(FMonitor);
    BuildStatusBar();
    FHistory = new THistoryMenu(*this, *tools->Herramientas1);
    FHelp = new THelpMenu(*this);
    auto* replay = new TReplayControl(*this, *tools);
    auto* recorder = new TDatalogRecorder(*tools, FSession.Protocol(), FSession.ControlSet(),
                                          *replay, *statusBar());
    // These callbacks are read each time they are called. FOptions is only made later, in
    // FormCreate, so reading it right here would find it empty.
    recorder->CurrentFile = [this] { return FMemoryOps->CurrentFile(); };
    recorder->Options = [this] { return FOptions.get(); };
    // Client area 804 by 558 below the menu bar, not resizable.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // The boxes are replaceable callbacks. By default warnings are modal, faults are critical
    // boxes titled with FAppTitle, and notices do not block.
    ShowWarningBox = [this](const QString& text) {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Warning"), text, QMessageBox::Ok,
                        this);
        box.exec();
    };
    ShowFaultBox = [this](const QString& text) {
        QMessageBox::critical(this, QString::fromLatin1(FAppTitle), text);
    };
    ShowNoticeBox = [this](const QString& text) { ShowNonModalNotice(text); };
    // The flag passed is whether the session is receiving, which decides whether the dialog can
    // offer to send.
    AskCloseWithUnsent = [this](bool canSend) {
        TCloseChoiceBox box(canSend, this);
        return box.Ask();
    };
    FMemoryOps->ShowNotice = [this](const QString& text) { ShowNotice(text); };

    Connect();
    BuildTimers();
    FormCreate();
    // Opens last, with the vehicle id from the options FormCreate has just loaded. A history file
    // given at start replaces the default path.
    FHistory->Start(FStartOptions.historyFile.isEmpty() ? THistoryStore::DefaultPath()
                                                        : FStartOptions.historyFile,
                    FOptions->VehicleId());
}

// Does the same stops as FormClose but does not quit. FClosed is set first, so SetEditsEnabled
// cannot start the refresh timer again during teardown.
TMainForm::~TMainForm()
{
    FClosed = true;
    FTimerRefreshCtrlSet.stop();
    FTimer1.stop();
    FSession.CloseLink();
}

// Two sunken panels: the adapter text at a fixed width on the left, and the controller text
// stretched over the rest of the bar.
void TMainForm::BuildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(false);
    bar->setFixedHeight(kStatusBarHeight);
    FPanel0 = new QLabel(bar);
    FPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    FPanel0->setFixedWidth(kAdapterPanelWidth);
    FPanel1 = new QLabel(bar);
    FPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    for (QLabel* panel : { FPanel0, FPanel1 }) {
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        TP_Ignore(panel); // fixed Spanish texts
    }
    bar->addWidget(FPanel0);
    bar->addWidget(FPanel1, 1);
}

// The refresh timer's running state is also the switch EditsEnabled reads, so starting it here is
// what first allows edits.
void TMainForm::BuildTimers()
{
    FTimerRefreshCtrlSet.setObjectName(QStringLiteral("TimerRefreshCtrlSet"));
    FTimerRefreshCtrlSet.setInterval(kRefreshIntervalMs);
    connect(&FTimerRefreshCtrlSet, &QTimer::timeout, this, &TMainForm::TimerRefreshCtrlSetTimer);
    FTimer1.setObjectName(QStringLiteral("Timer1"));
    FTimer1.setInterval(kTimer1IntervalMs);
    connect(&FTimer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);
    FTimerRefreshCtrlSet.start();
    FTimer1.start();
}

// Each menu item and its toolbar twin go to the same slot. Memory actions go straight to
// TMemoryOps, and configuration actions go to the dialogs opened here.
void TMainForm::Connect()
{
    const TMainActions& a = *FActions;
    TMemoryOps* memory = FMemoryOps.get();
    for (QAction* open : { a.Abrir1, a.BMemOpen })
        connect(open, &QAction::triggered, memory, &TMemoryOps::BMemOpenClick);
    for (QAction* save : { a.Guardar1, a.BMemSave })
        connect(save, &QAction::triggered, memory, &TMemoryOps::BMemSaveClick);
    connect(a.Guardarcomo1, &QAction::triggered, memory, &TMemoryOps::Guardarcomo1Click);
    connect(a.Salir1, &QAction::triggered, this, &TMainForm::Salir1Click);
    for (QAction* restore : { a.Restauraranterior1, a.BMemRestore })
        connect(restore, &QAction::triggered, memory, &TMemoryOps::BMemRestoreClick);
    for (QAction* charge : { a.Cargar1, a.BMemCharge })
        connect(charge, &QAction::triggered, memory, &TMemoryOps::BMemChargeClick);
    connect(a.ProtegerMem, &QAction::triggered, memory, &TMemoryOps::ProtegerMemClick);
    for (QAction* ctrl : { a.Sistemadecontrol1, a.BConfCtrl })
        connect(ctrl, &QAction::triggered, this, &TMainForm::BConfCtrlClick);
    for (QAction* lambda : { a.Brevon1, a.BConfLambda })
        connect(lambda, &QAction::triggered, this, &TMainForm::BConfLambdaClick);
    for (QAction* cutOff : { a.CutOff1, a.BConfCutOff })
        connect(cutOff, &QAction::triggered, this, &TMainForm::BConfCutOffClick);
    connect(a.BVerGraf, &QAction::triggered, this, &TMainForm::BVerGrafClick);

    const TLiveMonitor& m = *FMonitor;
    // Like a radio group's click, a change made by the program counts too: the edit guard
    // tells them apart.
    connect(m.SwitchManItems(), &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            SwitchManClick();
    });
    // The opening slider reports both while it moves and when a move ends; the minimum and maximum
    // sliders report only while they move.
    connect(m.SET_AperturaPos(), &TSlider::positionChanged, this,
            &TMainForm::SET_AperturaPosPositionChange);
    connect(m.SET_AperturaPos(), &TSlider::moveFinished, this,
            &TMainForm::SET_AperturaPosPositionChange);
    connect(m.SET_AperturaPosMin(), &TSlider::positionChanged, this,
            &TMainForm::SET_AperturaPosMinPositionChange);
    connect(m.SET_AperturaPosMax(), &TSlider::positionChanged, this,
            &TMainForm::SET_AperturaPosMaxPositionChange);
    // Index changes made by the program also reach PulsoVueltaChange, where EditsEnabled filters
    // them.
    connect(m.PulsoVuelta(), &QComboBox::currentIndexChanged, this,
            &TMainForm::PulsoVueltaChange);
    connect(m.iPlot2(), &TPlot::doubleClicked, this, &TMainForm::iPlot2DblClick);

    const TSupervision* s = FSupervision.get();
    // Everything the supervision reports reaches the window only through these signals.
    connect(s, &TSupervision::LinkLed, this, &TMainForm::SetLinkLed);
    connect(s, &TSupervision::AdapterText, this, &TMainForm::SetAdapterText);
    connect(s, &TSupervision::ControllerText, this, &TMainForm::SetControllerText);
    connect(s, &TSupervision::ControlLed, this, &TMainForm::SetControlLed);
    connect(s, &TSupervision::FirmwareWarning, this, &TMainForm::ShowFirmwareWarning);
    connect(s, &TSupervision::AccessNotice, this, &TMainForm::ShowAccessNotice);
    connect(s, &TSupervision::AccessNoticeGone, this, &TMainForm::HideAccessNotice);
    connect(s, &TSupervision::Notice, this, &TMainForm::ShowNotice);
}

// The dialogs are made by the caller and passed in after construction. Until then the
// configuration clicks do nothing, since each one checks its pointer. TMemoryOps gets them as its
// dialogs, and gets this window and three dialogs as refreshers.
void TMainForm::AttachWindows(TMemProtForm* memProt, TPassForm* pass, TConfLambdaForm* confLambda,
                              TConfCutOffForm* confCutOff, TConfCtrlForm* confCtrl,
                              TFLoadProg* loadProg)
{
    FConfLambdaForm = confLambda;
    FConfCutOffForm = confCutOff;
    FConfCtrlForm = confCtrl;
    FMemoryOps->SetDialogs(loadProg, pass, memProt);
    FMemoryOps->SetRefreshers({ this, confLambda, confCtrl, confCutOff });
    FMemProtForm = memProt;
    FPassForm = pass;
    FLoadProg = loadProg;
}

QMenu* TMainForm::MLanguage() const
{
    return FActions->MLanguage;
}

TLed* TMainForm::iLedCommSts() const
{
    return FActions->iLedCommSts;
}

// ---------------------------------------------------------------------------------------------
// Creation and closing

void TMainForm::FormCreate()
{
    // Options come first, because language start-up reads the language code from them.
    CreateOptions();
    CreateCutOffAnnotations();
    LanguageStartUp();
    // WriteDelay starts at 0 with the supervision: no edit is waiting.
    SetFixedTexts();
    // Translation runs after the fixed texts are set once.
    TranslateComponent(this);
    CreateLink();
    FSession.Protocol().SetControllerVersion(0);
    // Runs again once the link exists and the controller version is 0, so the telemetry texts and
    // the caption are set for that state as well.
    SetFixedTexts();
}

void TMainForm::CreateOptions()
{
    const QString& file = FStartOptions.settingsFile;
    // An empty path falls back to the options' default constructor, and the catalog directory
    // below follows the same rule.
    FOptions = file.isEmpty() ? std::make_unique<TOpcionesAvanzadas>()
                              : std::make_unique<TOpcionesAvanzadas>(file);
}

void TMainForm::LanguageStartUp()
{
    const QString& base = FStartOptions.catalogBaseDir;
    FGettext = base.isEmpty() ? std::make_unique<TGettext>() : std::make_unique<TGettext>(base);
    // Asks for the language stored in the options. FLanguages keeps the languages found, and they
    // fill the language menu.
    FLanguages = FGettext->LanguageStartUp(FOptions->LangCode());
    qCInfo(lcUi) << "catalogs in" << FGettext->LocaleDir() << "languages" << FLanguages.LangCodes
                 << "current" << FGettext->GetCurrentLanguage();
    FLanguageMenu = std::make_unique<TLanguageMenu>(*MLanguage(), *FGettext);
    connect(FLanguageMenu.get(), &TLanguageMenu::LanguageSelected, this,
            &TMainForm::LanguageSelected);
    FLanguageMenu->Fill(FLanguages);
}

// Retranslates the window and each attached dialog, then resets the fixed texts, the history panel
// and help. It stores the new code in the options last.
void TMainForm::LanguageSelected(const QString& code)
{
    qCInfo(lcUi) << "language changed to" << code;
    QWidget* const windows[] = { this,           FMemProtForm,  FPassForm, FConfLambdaForm,
                                 FConfCutOffForm, FConfCtrlForm, FLoadProg };
    for (QWidget* window : windows)
        RetranslateComponent(window);
    SetFixedTexts();
    FHistory->Retranslate();
    FHelp->Retranslate();
    FOptions->SetLangCode(code);
}

void TMainForm::CreateCutOffAnnotations()
{
    // One vertical annotation line per cut-off, from 0 up to kValveTop at x 0 in its channel's
    // colour. SetCutOff moves them later by `which`.
    TPlot* plot = FMonitor->iPlot1();
    for (int ch : { TLiveMonitor::chLowerCutOff, TLiveMonitor::chUpperCutOff })
        plot->addLineAnnotation(QLineF(0, 0, 0, TLiveMonitor::kValveTop), plot->channelColor(ch));
}

void TMainForm::CreateLink()
{
    // Without a transport factory the link gets an empty transport set.
    FSession.AttachLink(std::make_unique<TKorvelComm>(
        FTransportFactory ? FTransportFactory() : TKorvelComm::TTransports {},
        FStartOptions.link));
    FSession.Link()->OnFault = [this](const QString& message) {
        // Shown after the link's call has returned: the box runs an event loop in which the
        // window may close and destroy the link.
        QTimer::singleShot(0, this, [this, message] {
            // The callback is checked again because the deferred call runs later.
            if (ShowFaultBox)
                ShowFaultBox(message);
        });
    };
}

// The fixed texts are copied into members and passed to the telemetry, so the status panel and
// telemetry use the same words. The monitor's titles follow them.
void TMainForm::SetFixedTexts()
{
    FAppTitle = TFixedTexts::AppTitle;
    FAdapterLabel = TFixedTexts::AdapterLabel;
    FDisconnectedText = TFixedTexts::DisconnectedText;
    FControllerLabel = TFixedTexts::ControllerLabel;
    FDetectedText = TFixedTexts::DetectedText;
    FNotDetectedText = TFixedTexts::NotDetectedText;
    FSession.Protocol().Telemetry().SetFixedTexts(FControllerLabel, FDetectedText);
    FMonitor->TranslateTitles();
    // The caption keeps naming the current file: it is the file Save writes.
    FMemoryOps->ShowCaption();
}

void TMainForm::FormClose()
{
    // Runs only once: after FClosed is set, later calls return at once.
    if (FClosed)
        return;
    FClosed = true;
    FTimerRefreshCtrlSet.stop();
    FTimer1.stop();
    FSession.CloseLink();
    // Quits the event loop only after the timers have stopped and the link is closed.
    QCoreApplication::quit();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // Once the window is closed, any later close event is accepted without asking again.
    if (!FClosed && !MayClose()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

// Returns true when nothing unsent is waiting. While an exchange is busy it puts the close off.
// Otherwise the user picks Stay, Close or Send, and Send allows closing only when the edits went
// out with Ok.
bool TMainForm::MayClose()
{
    if (!FSupervision->HasUnsentWork())
        return true;
    if (FSession.Protocol().ExchangeBusy()) {
        // A close from the window manager can come while an exchange waits (a click cannot):
        // it is taken up again once the exchange is over, when the question can be answered.
        QTimer::singleShot(kRefreshIntervalMs, this, [this] {
            if (!FClosed)
                close();
        });
        return false;
    }
    // The session's receiving state is passed as whether sending can be offered.
    switch (AskCloseWithUnsent(FSession.Receiving())) {
    case TCloseChoice::Stay:
        return false;
    case TCloseChoice::Close:
        qCInfo(lcUi) << "closed with changes the controller has not confirmed";
        return true;
    case TCloseChoice::Send:
        break;
    }
    if (FSupervision->SendEditsNow() == TControllerSession::TResult::Ok)
        return true;
    // After a failed send the caption marks the unsent edits at once, not at the next refresh
    // tick.
    FMemoryOps->ShowUnsentMarker();
    ShowNotice(_("The changes could not be sent to the controller. The window stays open: "
                 "they are kept on screen as unsent edits (marked * in the title)."));
    return false;
}

// Centres the window on its screen's available area on the first show only, so later shows keep
// wherever the user put it.
void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (FCentred)
        return;
    FCentred = true;
    if (QScreen* s = screen()) {
        // frameGeometry includes the title bar, so the whole window, not just its client area, is
        // centred.
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TMainForm::Salir1Click()
{
    close();
}

// ---------------------------------------------------------------------------------------------
// Toolbar, menus and timers

void TMainForm::BConfCtrlClick()
{
    if (FConfCtrlForm)
        FConfCtrlForm->exec();
}

void TMainForm::BConfLambdaClick()
{
    if (FConfLambdaForm)
        FConfLambdaForm->exec();
}

void TMainForm::BConfCutOffClick()
{
    if (FConfCutOffForm)
        FConfCutOffForm->exec();
}

// Shows one plot at a time: when the valve plot was visible, it is hidden and the lambda plot is
// shown, and the other way round.
void TMainForm::BVerGrafClick()
{
    TPlot* valve = FMonitor->iPlot1();
    TPlot* lambda = FMonitor->iPlot2();
    const bool valveShown = !valve->isHidden();
    valve->setVisible(!valveShown);
    lambda->setVisible(valveShown);
}

// A double-click restarts the lambda plot's time base and clears all its points.
void TMainForm::iPlot2DblClick()
{
    FSession.Protocol().Telemetry().ResetPlotTime();
    FMonitor->iPlot2()->ClearAll();
}

void TMainForm::TimerRefreshCtrlSetTimer()
{
    FSupervision->TimerRefreshCtrlSetTimer();
    // Edits come from the controls between ticks; the caption follows at the next one.
    FMemoryOps->ShowUnsentMarker();
}

void TMainForm::Timer1Timer()
{
    // Help samples before the supervision's tick runs.
    FHelp->Sample();
    FSupervision->Timer1Timer();
}

// ---------------------------------------------------------------------------------------------
// Editing controls

void TMainForm::SwitchManClick()
{
    // With the refresh timer stopped or edits locked, the switch moves without making an edit.
    if (!EditsEnabled())
        return;
    FEdits->SetControlMode(FMonitor->SwitchManIndex());
}

void TMainForm::ValveChange(int field)
{
    if (!EditsEnabled())
        return;
    const int value = ValveControls(field).slider->value();
    // The box and limit line show the value SetValve returns, not the raw slider position, so a
    // value the edits change is shown as changed.
    ShowValveField(field, FEdits->SetValve(TMainEdits::TValveField(field), value));
}

// Writes the value into the field's box and moves the matching iPlot1 limit line to the same
// value.
void TMainForm::ShowValveField(int field, uint16_t value)
{
    const TValveControls c = ValveControls(field);
    c.box->setText(QString::number(value));
    FMonitor->iPlot1()->setLimitPosition(c.limit, value);
}

void TMainForm::SET_AperturaPosPositionChange()
{
    ValveChange(TMainEdits::vfAperturaPos);
}

void TMainForm::SET_AperturaPosMinPositionChange()
{
    ValveChange(TMainEdits::vfAperturaPosMin);
}

void TMainForm::SET_AperturaPosMaxPositionChange()
{
    ValveChange(TMainEdits::vfAperturaPosMax);
}

void TMainForm::PulsoVueltaChange()
{
    if (!EditsEnabled())
        return;
    FEdits->SetPulsoVuelta(FMonitor->PulsoVuelta()->currentIndex());
}

// ---------------------------------------------------------------------------------------------
// TTelemetryView

void TMainForm::ShowControllerText(QLatin1String text)
{
    FPanel1->setText(text);
}

void TMainForm::ShowFuel(bool onGas)
{
    // Exactly one of the two fuel LEDs is lit: LedGnc on gas, LedNafta otherwise.
    FMonitor->LedNafta()->setActive(!onGas);
    FMonitor->LedGnc()->setActive(onGas);
}

void TMainForm::ShowLambda(int counts, QLatin1String millivolts)
{
    FMonitor->LEV_Lambda()->setPosition(counts);
    FMonitor->VAL_Lambda()->setText(millivolts);
}

void TMainForm::ShowTps(int counts, QLatin1String volts)
{
    FMonitor->LEV_Tps()->setPosition(counts);
    FMonitor->VAL_Tps()->setText(volts);
}

// The gauge takes thousands of rpm, and the box takes the rpm text as given.
void TMainForm::ShowRpm(double thousands, QLatin1String rpm)
{
    FMonitor->LEV_Rpm()->setPosition(thousands);
    FMonitor->VAL_Rpm()->setText(rpm);
}

void TMainForm::ShowValve(QLatin1String position, double rpm, double positionValue)
{
    FMonitor->VAL_AperturaActual()->setText(position);
    // The actual valve position is plotted in chActual against rpm.
    FMonitor->iPlot1()->AddXY(TLiveMonitor::chActual, rpm, positionValue);
}

void TMainForm::AddLambdaPoint(double time, double millivolts)
{
    FMonitor->iPlot2()->AddXY(TLiveMonitor::chLambda, time, millivolts);
}

void TMainForm::AddLambdaSimPoint(double time, double millivolts)
{
    FMonitor->iPlot2()->AddXY(TLiveMonitor::chLambdaSim, time, millivolts);
}

void TMainForm::ClearLambdaSim()
{
    FMonitor->iPlot2()->Clear(TLiveMonitor::chLambdaSim);
}

// ---------------------------------------------------------------------------------------------
// TMainDisplays

bool TMainForm::EditsEnabled() const
{
    // Edits count only while the refresh timer runs and no lock is set. SetEditsEnabled starts and
    // stops that timer, so the timer doubles as the switch.
    return FTimerRefreshCtrlSet.isActive() && !FEditsLocked;
}

void TMainForm::SetEditsLocked(bool locked)
{
    FEditsLocked = locked;
}

void TMainForm::SetEditsEnabled(bool enabled)
{
    // After closing, the timer stays stopped even when enabling is asked for.
    if (enabled && !FClosed)
        FTimerRefreshCtrlSet.start();
    else
        FTimerRefreshCtrlSet.stop();
}

uint16_t TMainForm::ControllerVersion() const
{
    return FSession.Protocol().ControllerVersion();
}

void TMainForm::SetLambdaScale(bool fiveVolt)
{
    // The bar maximum and the plot span both depend on whether the probe is five-volt.
    // RefreshControls decides this from SondaRica.
    FMonitor->LEV_Lambda()->setMaximum(TControllerRules::LambdaBarMaximum(fiveVolt));
    FMonitor->iPlot2()->setYSpan(TControllerRules::LambdaPlotSpanMv(fiveVolt));
}

void TMainForm::SetLambdaSection1End(double counts)
{
    FMonitor->LEV_Lambda()->setSection1End(counts);
}

void TMainForm::SetLambdaSection2End(double counts)
{
    FMonitor->LEV_Lambda()->setSection2End(counts);
}

void TMainForm::SetLambdaLimit(int limit, double millivolts)
{
    FMonitor->iPlot2()->setLimitPosition(limit, millivolts);
}

// A cut-off point goes into its own channel, and its annotation line rises from the point to
// kValveTop. E.g. a lower cut-off at 1500 rpm and position 40 draws a line at x 1500 from 40 to
// the top.
void TMainForm::SetCutOff(TCutOff which, double rpm, double position)
{
    const int channel =
        which == coLower ? TLiveMonitor::chLowerCutOff : TLiveMonitor::chUpperCutOff;
    TPlot* plot = FMonitor->iPlot1();
    plot->AddXY(channel, rpm, position);
    plot->setAnnotationLine(which, QLineF(rpm, position, rpm, TLiveMonitor::kValveTop));
}

// ---------------------------------------------------------------------------------------------
// What the supervision reports

void TMainForm::SetLinkLed(bool on)
{
    iLedCommSts()->setActive(on);
}

void TMainForm::SetAdapterText(const QString& text)
{
    FPanel0->setText(text);
}

void TMainForm::SetControllerText(const QString& text)
{
    FPanel1->setText(text);
}

void TMainForm::SetControlLed(TControlLed mode, bool on)
{
    TLed* led = FMonitor->LedCtrl();
    led->setOnColor(ControlLedColor(mode));
    led->setActive(on);
}

QColor TMainForm::ControlLedColor(TControlLed mode)
{
    // Steady shows red; any other mode shows yellow.
    return mode == TControlLed::Steady ? QColor(255, 0, 0) : QColor(255, 255, 0);
}

void TMainForm::ShowFirmwareWarning(const QString& text)
{
    qCInfo(lcUi) << "adapter firmware warning shown";
    if (ShowWarningBox)
        ShowWarningBox(text);
}

// A warning box that does not block: made once, shown again for each notice. Its text is
// translated when it is raised.
QMessageBox* TMainForm::MakeNoticeBox(const QString& name)
{
    // Parented to the window, so Qt deletes it with the window; between notices it is kept and
    // reused.
    auto* box = new QMessageBox(QMessageBox::Warning, QString::fromLatin1(FAppTitle), QString(),
                                QMessageBox::Ok, this);
    box->setObjectName(name);
    // Non-modal, so the call that raised it returns at once.
    box->setWindowModality(Qt::NonModal);
    TP_Ignore(box);
    return box;
}

void TMainForm::ShowAccessNotice(const QString& text)
{
    qCInfo(lcUi) << "access notice shown";
    // Made on the first notice only, and set so the commands can be selected; later notices reuse
    // the same box.
    if (!FAccessNotice) {
        FAccessNotice = MakeNoticeBox(QStringLiteral("AccessNotice"));
        // The commands can be selected and copied.
        FAccessNotice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    // Set on each call because the box is reused, and the HTML keeps indented commands as whole
    // lines.
    FAccessNotice->setTextFormat(Qt::RichText);
    FAccessNotice->setText(NoticeHtml(text));
    FAccessNotice->show();
    // Raised so that a notice shown again comes in front of other windows.
    FAccessNotice->raise();
}

void TMainForm::HideAccessNotice()
{
    qCInfo(lcUi) << "access notice taken away: the adapter is open";
    // Nothing to hide if no access notice was ever shown.
    if (FAccessNotice)
        FAccessNotice->hide();
}

void TMainForm::ShowNotice(const QString& text)
{
    if (ShowNoticeBox)
        ShowNoticeBox(text);
}

void TMainForm::ShowNonModalNotice(const QString& text)
{
    // The supervision tick that raised it goes on at once.
    if (!FNotice)
        FNotice = MakeNoticeBox(QStringLiteral("NoticeBox"));
    // Plain text. A newer notice replaces the text of one that is still shown.
    FNotice->setText(text);
    FNotice->show();
}

// ---------------------------------------------------------------------------------------------
// TControlRefresher

void TMainForm::RefreshControls()
{
    // Writes the working set into every control: the switch, the combo box, the lambda scale and
    // limits, the valves and the cut-offs.
    const CtrlSet& w = FSession.ControlSet().Working();
    // Index 1 when the set's flags hold cfManual, otherwise 0.
    FMonitor->SetSwitchManIndex(HasFlag(w.Flags, cfManual) ? 1 : 0);
    FMonitor->PulsoVuelta()->setCurrentIndex(PulsoVueltaCodeToIndex(w.PulsoVuelta));

    SetLambdaScale(TControllerRules::IsFiveVoltProbe(w.SondaRica));
    // The bar sections take raw counts, while the limit lines below take millivolts converted from
    // the same counts.
    SetLambdaSection1End(w.SondaPobre);
    SetLambdaSection2End(w.SondaRica);
    SetLambdaLimit(TLiveMonitor::liSondaPobre, CountsToMillivolts(w.SondaPobre));
    SetLambdaLimit(TLiveMonitor::liSondaRica, CountsToMillivolts(w.SondaRica));
    SetLambdaLimit(TLiveMonitor::liSondaIdeal, CountsToMillivolts(w.SondaIdeal));

    const std::pair<int, uint16_t> valves[] = {
        { TMainEdits::vfAperturaPos, w.AperturaPos },
        { TMainEdits::vfAperturaPosMin, w.AperturaPosMin },
        { TMainEdits::vfAperturaPosMax, w.AperturaPosMax },
    };
    // Each slider moves to the stored value, and its box and limit line show that value directly.
    for (const auto& [field, value] : valves) {
        ValveControls(field).slider->setPosition(value);
        ShowValveField(field, value);
    }

    // Both cut-off points and their annotation lines move to the set's rpm and position.
    SetCutOff(coLower, w.CutOffLRpm, w.CutOffLPos);
    SetCutOff(coUpper, w.CutOffHRpm, w.CutOffHPos);
}
