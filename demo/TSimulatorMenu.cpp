/*
 * Adds a Simulator menu to the menu bar that drives the simulated adapter and controller while the
 * program runs. The entries plug or unplug the adapter, refuse access to it, silence the
 * controller and make it drop or refuse control-set writes. They also set a memory password,
 * change the control set behind the program's back, and pick either firmware version. Transport
 * entries go through a callback that may return null, and then they do nothing. Controller and
 * adapter entries act on the references given at construction, which must outlive the menu.
 */
#include "demo/TSimulatorMenu.h"

#include "sim/TSimAdapter.h"
#include "sim/TSimController.h"
#include "sim/TSimTransport.h"

#include <QActionGroup>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>

namespace {

constexpr uint8_t kWriteCommand = 0x21; // the write of the control set

QString VersionText(uint16_t version)
{
    return QStringLiteral("%1.%2").arg(version >> 8, 0, 16).arg(version & 0xFF, 2, 16, QLatin1Char('0'));
}

} // namespace

TSimulatorMenu::TSimulatorMenu(QMenuBar& bar, TSimAdapter& adapter, TSimController& controller,
                               std::function<TSimTransport*()> transport)
    : FMenu(new QMenu(QStringLiteral("&Simulator"), &bar))
    , FAdapter(adapter)
    , FController(controller)
    , FTransport(std::move(transport))
{
    // Parenting this object to the menu ties its lifetime to the menu, and the menu is owned by
    // the bar.
    setParent(FMenu);
    FMenu->setObjectName(QStringLiteral("MSimulator"));
    // Before "Help", which stays the last menu.
    QAction* help = nullptr;
    // If no action has that name, help stays null and insertMenu appends the menu at the end of
    // the bar.
    for (QAction* a : bar.actions())
        if (a->objectName() == QLatin1String("Ayuda1"))
            help = a;
    bar.insertMenu(help, FMenu);
    AddPlugAndFaults();
    FMenu->addSeparator();
    // The controller entry checks the controller's current version. The adapter entry always
    // starts with the newer version checked.
    AddVersions(*FMenu, "Controller firmware", FController.Version(),
                [this](uint16_t v) { FController.SetVersion(v); }, 0x0103, 0x0104);
    // The adapter tells its version when it is opened: it shows after the next plug-in.
    AddVersions(*FMenu, "Adapter firmware", 0x0171,
                [this](uint16_t v) { FAdapter.SetVersion(v); }, 0x0170, 0x0171);
}

void TSimulatorMenu::AddPlugAndFaults()
{
    QAction* plugged = FMenu->addAction(QStringLiteral("Adapter &plugged in"));
    plugged->setObjectName(QStringLiteral("SimPlugged"));
    plugged->setCheckable(true);
    plugged->setChecked(true);
    connect(plugged, &QAction::toggled, this, [this](bool on) {
        // With no transport, the check box still changes but nothing is simulated.
        if (TSimTransport* t = FTransport())
            t->SetPlugged(on);
    });

    // The adapter stays plugged in, but opening it is refused as without the udev rule.
    QAction* denied = FMenu->addAction(QStringLiteral("Adapter access &denied"));
    denied->setObjectName(QStringLiteral("SimAccessDenied"));
    denied->setCheckable(true);
    connect(denied, &QAction::toggled, this, [this](bool on) {
        if (TSimTransport* t = FTransport())
            t->SetAccessDenied(on);
    });

    QAction* silent = FMenu->addAction(QStringLiteral("Controller &silent"));
    silent->setObjectName(QStringLiteral("SimSilent"));
    silent->setCheckable(true);
    connect(silent, &QAction::toggled, this, [this](bool on) {
        FController.SetFault(on ? TSimController::fmSilent : TSimController::fmNone);
    });

    // Two ways a controller may mishandle the write of the control set alone.
    const struct {
        const char* name;
        const char* text;
        TSimController::TCommandFault fault;
    } writeFaults[] = {
        { "SimDropWrites", "Controller &drops the answers to writes",
          TSimController::cmfDropAnswer },
        { "SimRefuseWrites", "Controller &refuses writes", TSimController::cmfNak },
    };
    auto* writeGroup = new QActionGroup(FMenu);
    // At most one write fault can be checked, and both may be unchecked.
    writeGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const auto& f : writeFaults) {
        QAction* a = FMenu->addAction(QLatin1String(f.text));
        a->setObjectName(QLatin1String(f.name));
        a->setCheckable(true);
        writeGroup->addAction(a);
        connect(a, &QAction::toggled, this, [this, fault = f.fault](bool on) {
            // Checking one fault unchecks the other, whichever signal comes first. The unchecked
            // one clears the fault only if it is still its own, so it never wipes the fault just
            // set.
            if (on)
                FController.SetCommandFault(kWriteCommand, fault);
            else if (FController.CommandFault(kWriteCommand) == fault)
                FController.SetCommandFault(kWriteCommand, TSimController::cmfNone);
        });
    }

    QAction* protect = FMenu->addAction(QStringLiteral("&Protect memory..."));
    protect->setObjectName(QStringLiteral("SimProtect"));
    connect(protect, &QAction::triggered, this, &TSimulatorMenu::ProtectMemory);

    // What another workshop's tool would do while Brevon is not looking: Brevon learns of it
    // at its next read (unplug and plug in the adapter).
    QAction* elsewhere = FMenu->addAction(QStringLiteral("Control set &changed elsewhere"));
    elsewhere->setObjectName(QStringLiteral("SimChangeElsewhere"));
    connect(elsewhere, &QAction::triggered, this, &TSimulatorMenu::ChangeElsewhere);
}

void TSimulatorMenu::ChangeElsewhere()
{
    // Valve position and integration moved, as a retune on a test bench might leave them.
    TSimController::TBytes set = FController.ControlSet();
    // The byte wraps past 255, for example 253 + 5 becomes 2.
    set[3] = uint8_t(set[3] + 5);   // positioning integration
    // Bytes 14 and 15 hold a little-endian value. For example, 0x01F4 (500) becomes 540, stored as
    // 0x1C then 0x02. A sum above 65535 loses its high bit.
    const int position = (set[14] | set[15] << 8) + 40; // control position
    set[14] = uint8_t(position & 0xFF);
    set[15] = uint8_t(position >> 8);
    // The program sees the change only at its next read of the set.
    FController.SetControlSet(set);
}

void TSimulatorMenu::AddVersions(QMenu& menu, const char* title, uint16_t current,
                                 std::function<void(uint16_t)> set, uint16_t older,
                                 uint16_t newer)
{
    QMenu* sub = menu.addMenu(QLatin1String(title));
    auto* group = new QActionGroup(sub);
    // Only the version equal to current starts checked. If current matches neither, both start
    // unchecked.
    for (uint16_t v : { older, newer }) {
        QAction* a = sub->addAction(QStringLiteral("V-") + VersionText(v));
        a->setCheckable(true);
        a->setChecked(v == current);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [set, v] { set(v); });
    }
}

void TSimulatorMenu::ProtectMemory()
{
    bool ok = false;
    const QString password = QInputDialog::getText(
        FMenu->parentWidget(), QStringLiteral("Simulator"),
        QStringLiteral("Password of the controller's memory (up to 10 characters, empty for "
                       "none):"),
        QLineEdit::Password, QString(), &ok);
    // A cancelled dialog changes nothing. An accepted entry is cut to its first 10 Latin-1 bytes,
    // and an empty entry is passed on as an empty string.
    if (ok)
        FController.SetPassword(password.toLatin1().left(10).toStdString());
}
