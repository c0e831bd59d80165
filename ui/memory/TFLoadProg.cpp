/*
 * Runs one memory-load attempt each time the modal dialog is shown, and reports its outcome.
 * showEvent resets the labels and buttons and queues FormActivate. FormActivate calls the
 * session's LoadAttempt with the pauses and a cancel check that reads FCancelled, which reject
 * sets. It then shows success or failure and enables only OK. The session's Progress signal moves
 * the bar throughout.
 */
#include "ui/memory/TFLoadProg.h"

#include "session/TControllerSession.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>


#include "settings/Gettext.h"

TFLoadProg::TFLoadProg(TControllerSession& session, QWidget* parent)
    : QDialog(parent)
    , FSession(session)
{
    setObjectName(QStringLiteral("FLoadProg"));
    setWindowTitle(QStringLiteral(N_("Load Memory")));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    auto* bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::StyledPanel);
    bevel->setFrameShadow(QFrame::Sunken);
    auto* labels = new QVBoxLayout(bevel);
    FLLoading = new QLabel(QStringLiteral(N_("Loading Memory...")), bevel);
    FLLoading->setObjectName(QStringLiteral("LLoading"));
    FLLoadingOk = new QLabel(QStringLiteral(N_("Memory loaded finished succesfull  ")), bevel);
    FLLoadingOk->setObjectName(QStringLiteral("LLoadingOk"));
    FLLoadingFailed = new QLabel(QStringLiteral(N_("Loading Failed, try again")), bevel);
    FLLoadingFailed->setObjectName(QStringLiteral("LLoadingFailed"));
    for (QLabel* l : { FLLoading, FLLoadingOk, FLLoadingFailed }) {
        l->setAlignment(Qt::AlignCenter);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        labels->addWidget(l);
    }
    FProgress = new QProgressBar(bevel);
    FProgress->setObjectName(QStringLiteral("Progress"));
    // The bar takes values from 0 to 100.
    FProgress->setRange(0, 100);
    FProgress->setTextVisible(false);
    labels->addWidget(FProgress);

    FOKBtn = new QPushButton(QStringLiteral(N_("OK")), this);
    FOKBtn->setObjectName(QStringLiteral("OKBtn"));
    FOKBtn->setDefault(true);
    FCancelBtn = new QPushButton(QStringLiteral(N_("Cancel")), this);
    FCancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    connect(FOKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(FCancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FOKBtn);
    buttons->addWidget(FCancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bevel);
    layout->addLayout(buttons);
    setFixedSize(313, 150);
    // Connected once for the dialog's life; FormActivate sets the bar back to 0 before each
    // attempt.
    connect(&FSession, &TControllerSession::Progress, FProgress, &QProgressBar::setValue);
}

void TFLoadProg::reject()
{
    // Also while the attempt runs below: it stops at its next wait.
    FCancelled = true;
    QDialog::reject();
}

void TFLoadProg::showEvent(QShowEvent* event)
{
    // Cleared on every showing, so a cancel from an earlier run does not stop the new one.
    FCancelled = false;
    // Until the attempt has run, the dialog shows no result of an earlier one and cannot be
    // closed with OK: events that come before the attempt starts find it waiting.
    FLLoading->show();
    FLLoadingOk->hide();
    FLLoadingFailed->hide();
    FOKBtn->setEnabled(false);
    FCancelBtn->setEnabled(true);
    QDialog::showEvent(event);
    // The attempt starts once the dialog is on screen.
    QTimer::singleShot(0, this, [this] { FormActivate(); });
}

bool TFLoadProg::FormActivate()
{
    // Events handled during an attempt can call this again; while FActivating is set, that call
    // returns the last result instead of starting a second attempt.
    if (FActivating)
        return FLastLoadOk;
    FActivating = true;
    FProgress->setValue(0);
    FLLoading->show();
    FLLoadingOk->hide();
    FLLoadingFailed->hide();
    FOKBtn->setEnabled(false);
    FCancelBtn->setEnabled(true);

    // LoadAttempt polls the lambda at its waits. Only Ok counts as success, so a cancelled or
    // failed attempt shows the failure label.
    FLastLoadOk = FSession.LoadAttempt(FBeforeMs, FStepMs, [this] { return FCancelled; })
        == TControllerSession::TResult::Ok;
    FLLoading->hide();
    FLLoadingOk->setVisible(FLastLoadOk);
    FLLoadingFailed->setVisible(!FLastLoadOk);
    FOKBtn->setEnabled(true);
    FCancelBtn->setEnabled(false);
    // Lets the result labels and button states paint. FActivating is still set here, so a queued
    // call returns the result instead of starting a new attempt.
    QCoreApplication::processEvents();
    FActivating = false;
    return FLastLoadOk;
}
