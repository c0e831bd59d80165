#pragma once

#include "ui/help/TConnectionCheckForm.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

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
    void SaveBundleClick();
    void AboutClick();

    // Seams: the bundle's question (the path and whether the datalog goes in; nullopt when
    // cancelled) and the box that tells the outcome.
    struct TBundleChoice {
        QString path;
        bool includeDatalog = false;
    };
    std::function<std::optional<TBundleChoice>(const QString& proposed, const QString& datalog)>
        AskBundle;
    std::function<void(bool saved, const QString& message)> TellBundle;
    // Notes the telemetry count for the bundle's check; the window's Timer1 calls it.
    void Sample();
    // The open windows again in the language chosen now.
    void Retranslate();
    TConnectionCheckForm* CheckForm() const { return FCheck; }

private:
    TMainForm& FWindow;
    QPointer<TConnectionCheckForm> FCheck;
    // The check a bundle takes, sampled by the window's supervision so that it knows the rate.
    TConnectionCheck FBundleCheck;
};
