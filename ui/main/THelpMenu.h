#pragma once

#include "ui/help/TConnectionCheckForm.h"

#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class TMainForm;

// The main window's "&Help" menu, the last of the menu bar: the connection check, the support
// bundle and the About box.
class THelpMenu : public QObject {
    Q_OBJECT
public:
    explicit THelpMenu(TMainForm& window);

    QMenu* Ayuda1;                 // "&Help"
    QAction* ComprobarConexion1;   // "Connection check…"
    QAction* GuardarPaquete1;      // "Save support bundle…"
    QAction* AcercaDe1;            // "About Brevon"

    TConnectionCheckForm* ConnectionCheckClick();
    void AboutClick();
    // The open windows again in the language chosen now.
    void Retranslate();
    TConnectionCheckForm* CheckForm() const { return FCheck; }

private:
    TMainForm& FWindow;
    QPointer<TConnectionCheckForm> FCheck;
};
