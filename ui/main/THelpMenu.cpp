#include "ui/main/THelpMenu.h"

#include "ui/help/TAboutBox.h"
#include "ui/main/TMainForm.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "settings/Gettext.h"

namespace {

QAction* AddItem(QMenu* menu, const char* name, const char* caption)
{
    QAction* a = menu->addAction(QString::fromUtf8(caption));
    a->setObjectName(QLatin1String(name));
    return a;
}

} // namespace

THelpMenu::THelpMenu(TMainForm& window) : QObject(&window), FWindow(window)
{
    setObjectName(QStringLiteral("HelpMenu"));
    Ayuda1 = window.menuBar()->addMenu(QStringLiteral(N_("&Help")));
    Ayuda1->setObjectName(QStringLiteral("Ayuda1"));
    Ayuda1->menuAction()->setObjectName(QStringLiteral("Ayuda1"));
    ComprobarConexion1 = AddItem(Ayuda1, "ComprobarConexion1", N_("Connection check\u2026"));
    GuardarPaquete1 = AddItem(Ayuda1, "GuardarPaquete1", N_("Save support bundle\u2026"));
    Ayuda1->addSeparator()->setObjectName(QStringLiteral("N8"));
    AcercaDe1 = AddItem(Ayuda1, "AcercaDe1", N_("About Brevon"));
    connect(ComprobarConexion1, &QAction::triggered, this, &THelpMenu::ConnectionCheckClick);
    connect(AcercaDe1, &QAction::triggered, this, &THelpMenu::AboutClick);
}

TConnectionCheckForm* THelpMenu::ConnectionCheckClick()
{
    if (!FCheck) {
        FCheck = new TConnectionCheckForm(FWindow.Session(), &FWindow);
        FCheck->setAttribute(Qt::WA_DeleteOnClose);
    }
    FCheck->show();
    FCheck->raise();
    FCheck->activateWindow();
    return FCheck;
}

void THelpMenu::AboutClick()
{
    TAboutBox::Show(&FWindow, FWindow.Languages().LangNames);
}

void THelpMenu::Retranslate()
{
    if (FCheck)
        FCheck->Retranslate();
}
