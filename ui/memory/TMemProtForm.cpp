/*
 * Changes the controller's memory-protection password in a modal dialog with three masked fields;
 * Current is prefilled with the session's accepted password. On Ok it checks that New and Confirm
 * match and converts all three to single-byte form. It then unlocks with Current and only after
 * that asks the session to store the new password. Each stop shows one fixed message. ShowMessage
 * is a replaceable callback that shows a message box by default.
 */
#include "ui/memory/TMemProtForm.h"

#include "session/TControllerSession.h"
#include "session/TPasswordField.h"
#include "session/TPasswords.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <optional>

#include "settings/Gettext.h"

namespace {

// Fixed Spanish messages of the protection dialog; they are not translated.
const char* const kMismatch = "La nueva contraseña y su confirmación no coinciden...";
const char* const kWrongCurrent = "La contraseña actual no coincide...";
const char* const kNotStored = "No se pudo cargar la contraseña , intentelo nuevamente.";
const char* const kStored = "La contraseña fue cargada con exito...";

// Each field holds at most TPasswordField::kMaxChars characters, masked, in bold 16-pixel text.
QLineEdit* PasswordEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(TPasswordField::kMaxChars);
    edit->setEchoMode(QLineEdit::Password);
    QFont f = edit->font();
    f.setBold(true);
    f.setPixelSize(16);
    edit->setFont(f);
    return edit;
}

} // namespace

TMemProtForm::TMemProtForm(TControllerSession& session, QWidget* parent)
    : QDialog(parent)
    , FSession(session)
{
    setObjectName(QStringLiteral("MemProtForm"));
    setWindowTitle(QStringLiteral(N_("MEMORY PROTECTION")));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    // Default message output: a plain modal box titled like the dialog, with a single Ok button.
    ShowMessage = [this](const QString& message) {
        QMessageBox box(QMessageBox::NoIcon, windowTitle(), message, QMessageBox::Ok, this);
        box.exec();
    };

    FInActPass = PasswordEdit(this, "InActPass");
    FInNewPass = PasswordEdit(this, "InNewPass");
    FInConfPass = PasswordEdit(this, "InConfPass");
    // The accepted password is turned back into text, so the user does not have to retype the
    // current one.
    FInActPass->setText(TPasswordField::FromSingleBytes(FSession.Passwords().AcceptedPassword));

    auto* grid = new QGridLayout(this);
    const char* captions[3] = { N_("Current Password"), N_("New Password"),
                                N_("Confirm Password") };
    QLineEdit* edits[3] = { FInActPass, FInNewPass, FInConfPass };
    for (int i = 0; i < 3; ++i) {
        auto* l = new QLabel(QString::fromLatin1(captions[i]), this);
        l->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        grid->addWidget(l, i, 0);
        grid->addWidget(edits[i], i, 1, 1, 2);
    }
    auto* ok = new QPushButton(QStringLiteral(N_("Ok")), this);
    ok->setObjectName(QStringLiteral("BAceptar"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral(N_("Cancel")), this);
    cancel->setObjectName(QStringLiteral("BCancel"));
    connect(ok, &QPushButton::clicked, this, &TMemProtForm::BAceptarClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    grid->addWidget(ok, 3, 1);
    grid->addWidget(cancel, 3, 2);
    setFixedSize(340, 170);
}

void TMemProtForm::BAceptarClick()
{
    // Compared as typed, before conversion; on a mismatch nothing is sent to the controller.
    if (FInNewPass->text() != FInConfPass->text()) {
        ShowMessage(QString::fromUtf8(kMismatch));
        return;
    }
    // All three fields as the controller will hold them, or a message and nothing sent: a
    // character it cannot hold must not be stored as something else.
    std::optional<QByteArray> fields[3];
    const QLineEdit* edits[3] = { FInActPass, FInNewPass, FInConfPass };
    // Stops at the first field that cannot be converted and shows the problem text that
    // ToSingleBytes filled in.
    for (int i = 0; i < 3; ++i) {
        QString problem;
        fields[i] = TPasswordField::ToSingleBytes(edits[i]->text(), problem);
        if (!fields[i]) {
            ShowMessage(problem);
            return;
        }
    }
    const QByteArray& current = *fields[0];
    // First the current password alone, as an unlock request.
    if (FSession.Unlock(current) != TControllerSession::TResult::Ok) {
        ShowMessage(QString::fromUtf8(kWrongCurrent));
        return;
    }
    // Reached only after a successful unlock; it gets the current, new and confirmation bytes.
    if (FSession.StorePassword(current, *fields[1], *fields[2])
        != TControllerSession::TResult::Ok) {
        ShowMessage(QString::fromUtf8(kNotStored));
        return;
    }
    ShowMessage(QString::fromUtf8(kStored));
    // The dialog closes as accepted only after the success message has been dismissed.
    accept();
}
