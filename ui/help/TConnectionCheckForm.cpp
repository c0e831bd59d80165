/*
 * A window, not modal, that shows a TConnectionCheck. The constructor builds the list, the events
 * pane and the buttons, translates the fixed captions, starts a timer that calls Refresh every
 * kRefreshMs and calls Refresh once at once. Refresh samples the check, keeps its lines in FLines,
 * rebuilds the list from them and replaces the events text only when it has changed. Text, and the
 * Copy button through it, use the lines of the last Refresh with the current events.
 */
#include "ui/help/TConnectionCheckForm.h"

#include "settings/TComponentTranslator.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "settings/Gettext.h"

namespace {

// Each of the three marks gets a fixed colour for its column. The final return gives an invalid
// QColor for a value outside the enum.
QColor MarkColor(TConnectionCheck::TMark mark)
{
    switch (mark) {
    case TConnectionCheck::TMark::Good: return QColor(0x2e, 0x7d, 0x32);
    case TConnectionCheck::TMark::Warning: return QColor(0xb2, 0x6a, 0x00);
    case TConnectionCheck::TMark::Fault: return QColor(0xc6, 0x28, 0x28);
    }
    return {};
}

} // namespace

TConnectionCheckForm::TConnectionCheckForm(const TControllerSession& session, QWidget* parent)
    : QWidget(parent, Qt::Window), FCheck(session)
{
    setObjectName(QStringLiteral("ConnectionCheckForm"));
    setWindowTitle(QStringLiteral(N_("Connection check")));
    resize(920, 520);
    auto* root = new QVBoxLayout(this);
    FList = new QTreeWidget(this);
    FList->setObjectName(QStringLiteral("CheckList"));
    FList->setRootIsDecorated(false);
    FList->setColumnCount(3);
    FList->setWordWrap(true);
    FList->header()->setStretchLastSection(true);
    FList->setColumnWidth(0, 80);
    FList->setColumnWidth(1, 470);
    TP_Ignore(FList); // its texts are set translated by Refresh
    root->addWidget(FList, 3);
    auto* eventsLabel = new QLabel(QStringLiteral(N_("Last link events:")), this);
    root->addWidget(eventsLabel);
    FEvents = new QPlainTextEdit(this);
    FEvents->setObjectName(QStringLiteral("CheckEvents"));
    FEvents->setReadOnly(true);
    FEvents->setLineWrapMode(QPlainTextEdit::NoWrap);
    TP_Ignore(FEvents);
    root->addWidget(FEvents, 2);
    auto* buttons = new QHBoxLayout;
    auto* copy = new QPushButton(QStringLiteral(N_("Copy as text")), this);
    copy->setObjectName(QStringLiteral("BCopy"));
    auto* close = new QPushButton(QStringLiteral(N_("Close")), this);
    close->setObjectName(QStringLiteral("BClose"));
    buttons->addStretch(1);
    buttons->addWidget(copy);
    buttons->addWidget(close);
    root->addLayout(buttons);
    // The clipboard gets the lines as the last Refresh read them, not a new sample.
    connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(Text()); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    TranslateComponent(this);
    FTimer.setObjectName(QStringLiteral("CheckTimer"));
    connect(&FTimer, &QTimer::timeout, this, &TConnectionCheckForm::Refresh);
    // The direct Refresh after starting the timer fills the list at once instead of leaving it
    // empty for the first second.
    FTimer.start(kRefreshMs);
    Refresh();
}

void TConnectionCheckForm::Retranslate()
{
    RetranslateComponent(this);
    // The list's headers and rows come from _() inside Refresh and are left out of the translator,
    // so they are rebuilt here in the new language.
    Refresh();
}

void TConnectionCheckForm::Refresh()
{
    // Lines is read right after Sample. FLines keeps them, so Lines() and Text() report what the
    // list shows.
    FCheck.Sample();
    FLines = FCheck.Lines();
    // The headers are set again on each pass so that a change of language reaches them.
    FList->setHeaderLabels({ _("Mark"), _("Found"), _("What to do") });
    // The list is rebuilt whole each time, so a row selected in it does not survive a refresh.
    FList->clear();
    for (const TConnectionCheck::TLine& line : FLines) {
        auto* item = new QTreeWidgetItem(FList, { TConnectionCheck::MarkText(line.mark), line.text,
                                                  line.todo });
        item->setForeground(0, MarkColor(line.mark));
        QFont bold = item->font(0);
        bold.setBold(true);
        item->setFont(0, bold);
        item->setToolTip(1, line.text);
        item->setToolTip(2, line.todo);
    }
    // The events keep their scroll place unless they were followed at the end.
    QScrollBar* bar = FEvents->verticalScrollBar();
    // This is read before setPlainText changes the maximum. A bar at 120 of 120 goes to the new
    // end, and a bar at 40 is put back at 40.
    const bool atEnd = bar->value() == bar->maximum();
    const QString events = FCheck.Events().join(QLatin1Char('\n'));
    // Leaving identical text alone keeps the user's scroll place and selection steady between
    // ticks.
    if (events != FEvents->toPlainText()) {
        const int place = bar->value();
        FEvents->setPlainText(events);
        bar->setValue(atEnd ? bar->maximum() : place);
    }
}

QString TConnectionCheckForm::Text() const
{
    return TConnectionCheck::Text(FLines, FCheck.Events());
}
