/*
 * Builds the question box shown at close time and turns the button clicked into a choice. The
 * constructor adds Send only when canSend, always adds Close, and relabels the standard Cancel. It
 * makes Send the default, or Cancel when there is no Send. Ask runs the box modally and maps the
 * clicked button to Send, Close or Stay.
 */
#include "ui/memory/TCloseChoiceBox.h"

#include "protocol/TFixedTexts.h"

#include <QPushButton>

#include "settings/Gettext.h"

TCloseChoiceBox::TCloseChoiceBox(bool canSend, QWidget* parent)
    : QMessageBox(QMessageBox::Question, QString::fromLatin1(TFixedTexts::AppTitle),
                  canSend ? _("Some values on screen have not reached the controller yet. Send "
                              "them before closing?")
                          : _("Some values on screen have not reached the controller, and no "
                              "controller is connected to send them to. Close anyway? (Save "
                              "them to a file first to keep them.)"),
                  QMessageBox::Cancel, parent)
{
    setObjectName(QStringLiteral("CloseChoiceBox"));
    if (canSend) {
        FSend = addButton(_("Send and close"), QMessageBox::AcceptRole);
        FSend->setObjectName(QStringLiteral("BSend"));
    }
    FClose = addButton(_("Close without sending"), QMessageBox::DestructiveRole);
    FClose->setObjectName(QStringLiteral("BClose"));
    button(QMessageBox::Cancel)->setText(_("Cancel"));
    if (FSend)
        setDefaultButton(FSend);
    else
        setDefaultButton(QMessageBox::Cancel);
}

TCloseChoiceBox::TChoice TCloseChoiceBox::Ask()
{
    exec();
    // FSend is tested first so that a null clicked button cannot match a null FSend and count as
    // Send.
    if (FSend && clickedButton() == FSend)
        return TChoice::Send;
    if (clickedButton() == FClose)
        return TChoice::Close;
    // Cancel, Escape and any other dismissal keep the window open.
    return TChoice::Stay;
}
