// The demo's "Simulator" menu drives the simulated adapter and controller under a running
// main window.
#include "tests/ui/MainWindowFixture.h"

#include "demo/TSimulatorMenu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

// Builds the rig through the base SetUp, then adds the demo's simulator menu to the running
// window's menu bar, wired to the rig's own adapter and controller.
class TSimulator : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // The transport getter returns nullptr while there is no link, because the rig's
        // transport() is valid only while the link exists.
        FMenu = new TSimulatorMenu(*window().menuBar(), adapter(), controller(),
                                   [this] { return link() ? &transport() : nullptr; });
    }
    // Finds an action by object name below the simulator menu and gives nullptr when there is
    // none.
    QAction* Item(const char* name) { return FMenu->Menu()->findChild<QAction*>(QLatin1String(name)); }
    // Finds the top-level entry whose submenu has the given title, then the item with the given
    // text inside it; gives nullptr if either is missing.
    QAction* Version(const char* submenu, const char* text)
    {
        for (QAction* a : FMenu->Menu()->actions())
            if (a->menu() && a->text() == QLatin1String(submenu))
                for (QAction* v : a->menu()->actions())
                    if (v->text() == QLatin1String(text))
                        return v;
        return nullptr;
    }

    TSimulatorMenu* FMenu = nullptr;
};

// After the program's own menus, before "&Help", which stays the last.
TEST_F(TSimulator, MenuStandsLastBeforeHelp)
{
    const QList<QAction*> menus = window().menuBar()->actions();
    ASSERT_GE(menus.size(), 2);
    EXPECT_EQ(menus[menus.size() - 2]->text(), QStringLiteral("&Simulator"));
    EXPECT_EQ(menus.last()->text(), QStringLiteral("&Help"));
}

TEST_F(TSimulator, UnpluggingAndPluggingInTheAdapter)
{
    // Waits until the link is receiving so that unplugging takes away a live adapter.
    ASSERT_TRUE(RunUntilReceiving());
    QAction* plugged = Item("SimPlugged");
    ASSERT_TRUE(plugged && plugged->isChecked());
    // Triggering the checkable item flips it, so two triggers unplug and then plug the adapter
    // back in.
    plugged->trigger();
    EXPECT_FALSE(transport().Plugged());
    // The rig's clock has to run so the link's ticks can notice that the adapter is gone.
    EXPECT_TRUE(RunUntil([this] { return link()->GetLinkStatus() == lkNoAdapter; }));
    // The link finds it again at its next open attempt.
    plugged->trigger();
    EXPECT_TRUE(transport().Plugged());
}

TEST_F(TSimulator, SilencingTheController)
{
    QAction* silent = Item("SimSilent");
    // A second trigger clears the fault again, so the item works as a toggle between fmSilent and
    // fmNone.
    silent->trigger();
    EXPECT_EQ(controller().Fault(), TSimController::fmSilent);
    silent->trigger();
    EXPECT_EQ(controller().Fault(), TSimController::fmNone);
}

TEST_F(TSimulator, MakingTheControllerDropOrRefuseWrites)
{
    QAction* drop = Item("SimDropWrites");
    QAction* refuse = Item("SimRefuseWrites");
    ASSERT_TRUE(drop && refuse);
    drop->trigger();
    EXPECT_EQ(controller().CommandFault(0x21), TSimController::cmfDropAnswer);
    refuse->trigger(); // one at a time
    EXPECT_FALSE(drop->isChecked());
    EXPECT_EQ(controller().CommandFault(0x21), TSimController::cmfNak);
    // Triggering the checked item again clears its fault; command 0x20 is never affected by either
    // item.
    refuse->trigger();
    EXPECT_EQ(controller().CommandFault(0x21), TSimController::cmfNone);
    EXPECT_EQ(controller().CommandFault(0x20), TSimController::cmfNone);
}

TEST_F(TSimulator, PickingTheFirmwareVersions)
{
    struct TRow {
        const char* submenu;
        const char* item;
        uint16_t controller;
        bool adapterChecked; // the adapter's V-1.70 item
    };
    // The rows run in order and each one builds on the state left by the previous one: the adapter
    // rows leave the controller at the version an earlier row chose, and V-1.70 stays checked
    // until V-1.71 is picked in row 4.
    const TRow rows[] = {
        { "Controller firmware", "V-1.03", 0x0103, false },
        { "Adapter firmware", "V-1.70", 0x0103, true },
        { "Controller firmware", "V-1.04", 0x0104, true },
        { "Adapter firmware", "V-1.71", 0x0104, false },
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.item);
        QAction* a = Version(r.submenu, r.item);
        ASSERT_TRUE(a);
        a->trigger();
        // The picked item becomes checked, and the controller's version must follow the row's
        // value.
        EXPECT_TRUE(a->isChecked());
        EXPECT_EQ(controller().Version(), r.controller);
        EXPECT_EQ(Version("Adapter firmware", "V-1.70")->isChecked(), r.adapterChecked);
    }
}

} // namespace
