/*
 * Builds the main window's menus and its fixed toolbar, with the actions, separators and status
 * widgets that TMainForm connects and drives. The constructor fills ImageList1 from the resource
 * icons first, because the menu items and toolbar buttons both take their images from it by TImage
 * index. Then it builds the menus and, once ToolBar1 exists, the toolbar. Every menu, action,
 * separator and toolbar widget made here carries an object name. ControlSetActions collects the
 * items that open, restore, load, protect or configure a control set, each menu item next to its
 * toolbar twin where one exists.
 */
#include "ui/main/TMainActions.h"

#include "ui/main/TIcons.h"

#include "ui/widgets/TLed.h"

#include <QAction>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include "settings/Gettext.h"

namespace {

// Same icon as TIcons::Named; both the image list and the toolbar logo go through it.
QIcon Image(const char* name)
{
    return TIcons::Named(name);
}

// The menu and its menu action get the same object name, so the title in the bar and the drop-down
// share it. N_ only marks the caption, so the text set here is the untranslated one.
QMenu* AddMenu(QMenuBar& bar, const char* name, const char* caption)
{
    QMenu* menu = bar.addMenu(QLatin1String(caption));
    menu->setObjectName(QLatin1String(name));
    menu->menuAction()->setObjectName(QLatin1String(name));
    return menu;
}

// The default empty icon leaves an item without an image, as for Exit.
QAction* AddItem(QMenu* menu, const char* name, const char* caption, const QIcon& image = {})
{
    QAction* a = menu->addAction(QLatin1String(caption));
    a->setObjectName(QLatin1String(name));
    a->setIcon(image);
    return a;
}

// ImageList1's images in index order.
constexpr const char* kImages[] = { "open",  "save",   "saveas", "load",   "protect",
                                    "graph", "cutoff", "restore", "lambda", "control" };
// Indexes into both ImageList1 and kImages, so the two must keep the same order; e.g. imRestore is
// 7 and kImages[7] is "restore".
enum TImage { imOpen, imSave, imSaveAs, imLoad, imProtect, imGraph, imCutOff, imRestore,
              imLambda, imControl };

// Returns the separator's action so the caller can hide it, as BuildMenus does for the separator
// above the protect item.
QAction* AddMenuSeparator(QMenu* menu, const char* name)
{
    QAction* a = menu->addSeparator();
    a->setObjectName(QLatin1String(name));
    return a;
}

} // namespace

// Order matters: ImageList1 must be filled before BuildMenus and BuildToolBar read it, and
// ToolBar1 must exist before BuildToolBar adds to it.
TMainActions::TMainActions(QMainWindow& window)
{
    // Breaks the build if kImages and ImageList1 differ in count, so the loop below cannot run
    // past either.
    static_assert(std::size(kImages) == std::tuple_size_v<decltype(ImageList1)>);
    for (size_t i = 0; i < ImageList1.size(); ++i)
        ImageList1[i] = Image(kImages[i]);
    window.menuBar()->setObjectName(QStringLiteral("MainMenu1"));
    BuildMenus(*window.menuBar());
    ToolBar1 = new QToolBar(&window);
    window.addToolBar(Qt::TopToolBarArea, ToolBar1);
    BuildToolBar();
}

// Thirteen actions, each menu item followed by its toolbar button; ProtegerMem has no button.
// Save, Save as and Exit are not in the list.
std::vector<QAction*> TMainActions::ControlSetActions() const
{
    return { Abrir1,  BMemOpen,  Restauraranterior1, BMemRestore, Cargar1, BMemCharge, ProtegerMem,
             Sistemadecontrol1, BConfCtrl, Brevon1, BConfLambda, CutOff1, BConfCutOff };
}

void TMainActions::BuildMenus(QMenuBar& bar)
{
    Archivo1 = AddMenu(bar, "Archivo1", N_("&File"));
    Abrir1 = AddItem(Archivo1, "Abrir1", N_("&Open"), ImageList1[imOpen]);
    Guardar1 = AddItem(Archivo1, "Guardar1", N_("&Save"), ImageList1[imSave]);
    Guardarcomo1 = AddItem(Archivo1, "Guardarcomo1", N_("Save &as..."), ImageList1[imSaveAs]);
    AddMenuSeparator(Archivo1, "N1");
    Salir1 = AddItem(Archivo1, "Salir1", N_("&Exit"));

    Memoria1 = AddMenu(bar, "Memoria1", N_("&Memory"));
    Restauraranterior1 =
        AddItem(Memoria1, "Restauraranterior1", N_("&Restore"), ImageList1[imRestore]);
    AddMenuSeparator(Memoria1, "N3");
    Cargar1 = AddItem(Memoria1, "Cargar1", N_("&Load"), ImageList1[imLoad]);
    // The protection dialog works, but the controllers in the field are not to be locked from
    // here: its item stays hidden and disabled.
    ProtegerMemS1 = AddMenuSeparator(Memoria1, "ProtegerMemS1");
    ProtegerMemS1->setVisible(false);
    ProtegerMem = AddItem(Memoria1, "ProtegerMem", N_("&Protect"), ImageList1[imProtect]);
    ProtegerMem->setVisible(false);
    ProtegerMem->setEnabled(false);

    Configuracin1 = AddMenu(bar, "Configuracin1", N_("&Configuration"));
    Sistemadecontrol1 = AddItem(Configuracin1, "Sistemadecontrol1", N_("&Control system"),
                                ImageList1[imControl]);
    Brevon1 = AddItem(Configuracin1, "Brevon1", N_("&Lambda probe"), ImageList1[imLambda]);
    CutOff1 = AddItem(Configuracin1, "CutOff1", N_("Cut-&off"), ImageList1[imCutOff]);

    MLanguage = AddMenu(bar, "MLanguage", N_("&Language"));
    // The Language menu is built but its title is hidden in the bar, so it cannot be opened from
    // there.
    MLanguage->menuAction()->setVisible(false);
}

// Buttons show only their icon, and the hint becomes the tool tip. The widget Qt makes for the
// action gets the same name and the fixed kButtonWidth, so every button has the same width.
QAction* TMainActions::AddButton(const char* name, const char* hint, int image)
{
    QAction* a = ToolBar1->addAction(ImageList1[size_t(image)], QString());
    a->setObjectName(QLatin1String(name));
    a->setToolTip(QLatin1String(hint));
    QWidget* button = ToolBar1->widgetForAction(a);
    button->setObjectName(QLatin1String(name));
    button->setFixedWidth(kButtonWidth);
    return a;
}

// A gap of `width` pixels made from a blank widget, not a toolbar separator, so the spacing is
// exact.
void TMainActions::AddSeparator(const char* name, int width)
{
    auto* gap = new QWidget(ToolBar1);
    gap->setObjectName(QLatin1String(name));
    gap->setFixedWidth(width);
    ToolBar1->addWidget(gap);
}

// The toolbar is fixed in place: it cannot be moved or floated, its toggle action is disabled, and
// its height is held at kToolBarHeight.
void TMainActions::BuildToolBar()
{
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->toggleViewAction()->setEnabled(false);
    ToolBar1->setFixedHeight(kToolBarHeight);
    ToolBar1->setIconSize(QSize(32, 16));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar1->setContentsMargins(0, 0, 0, 0);

    BMemOpen = AddButton("BMemOpen", N_("Open file"), imOpen);
    BMemSave = AddButton("BMemSave", N_("Save file"), imSave);
    AddSeparator("ToolButton3", 8);
    BMemRestore = AddButton("BMemRestore", N_("Restore Memory"), imRestore);
    BMemCharge = AddButton("BMemCharge", N_("Load Memory"), imLoad);
    // Two gaps in a row, 8 and then 22 pixels, leave 30 pixels between the memory buttons and the
    // configuration buttons.
    AddSeparator("ToolButton1", 8);
    AddSeparator("ToolButton6", 22);
    BConfCtrl = AddButton("BConfCtrl", N_("Control System configuration"), imControl);
    BConfLambda = AddButton("BConfLambda", N_("Lambda Control configuration"), imLambda);
    BConfCutOff = AddButton("BConfCutOff", N_("Cut-off Control configuration"), imCutOff);
    AddSeparator("ToolButton10", 22);

    // A fixed 28 by 15 picture label, drawn from the icon at that exact size, sits between the
    // configuration buttons and the link LED.
    Image1 = new QLabel(ToolBar1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(28, 15);
    Image1->setAttribute(Qt::WA_TranslucentBackground);
    Image1->setPixmap(Image("korvel").pixmap(QSize(28, 15)));
    ToolBar1->addWidget(Image1);
    AddSeparator("ToolButton7", 3);

    // The link LED is a bevelled green diamond, 22 pixels square. TMainForm switches it on and off
    // through iLedCommSts.
    iLedCommSts = new TLed(ToolBar1);
    iLedCommSts->setObjectName(QStringLiteral("iLedCommSts"));
    iLedCommSts->setShape(TLed::TShape::Diamond);
    iLedCommSts->setBevel(true);
    iLedCommSts->setOnColor(QColor(0, 230, 0));
    iLedCommSts->setFixedSize(22, 22);
    ToolBar1->addWidget(iLedCommSts);
    AddSeparator("ToolButton2", 22);

    // The graph button comes last, after a 22 pixel gap.
    BVerGraf = AddButton("BVerGraf", N_("Graphical Mode"), imGraph);
}
