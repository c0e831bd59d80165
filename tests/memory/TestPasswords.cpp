#include "MemoryFixture.h"

#include "protocol/TCommandCodes.h"
#include "session/TPasswordField.h"

#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace {

// Each character one byte of Windows-1252, or the whole text refused: nothing is replaced or
// cut, so that two passwords never go out as the same bytes.
TEST(PasswordField, SingleBytesThroughWindows1252OrRefused)
{
    struct Row {
        const char* name;
        QString text;
        std::optional<QByteArray> bytes; // nullopt: refused
        const char* problemContains = "";
    };
    const Row rows[] = {
        { "ascii", QStringLiteral("Clave12"), QByteArray("Clave12") },
        { "empty", QString(), QByteArray() },
        { "latin", QString::fromUtf8("Añó"), QByteArray("A\xF1\xF3") },
        { "euro", QString::fromUtf8("€"), QByteArray("\x80") },
        { "y_diaeresis", QString::fromUtf8("Ÿ"), QByteArray("\x9F") },
        { "ten_latin", QString::fromUtf8("contraseña"), QByteArray("contrase\xF1" "a") },
        { "eleven", QStringLiteral("abcdefghijk"), std::nullopt, "at most 10 characters" },
        { "cyrillic", QString::fromUtf8("пароль"), std::nullopt, "\u201Cп\u201D (U+043F)" },
        { "cyrillic_other", QString::fromUtf8("секрет"), std::nullopt, "(U+0441)" },
        { "latin_extended", QString::fromUtf8("Ā"), std::nullopt, "(U+0100)" },
        // Its Latin-1 byte is the euro sign's in Windows-1252.
        { "c1_control", QString(QChar(0x80)), std::nullopt, "(U+0080)" },
        // It would end the password early in its zero-padded field.
        { "nul", QStringLiteral("ab") + QChar(0) + QStringLiteral("c"), std::nullopt, "(U+0000)" },
        // One character, two UTF-16 units.
        { "astral", QString::fromUtf8("\U0001F511"), std::nullopt, "(U+1F511)" },
    };
    for (const Row& r : rows) {
        QString problem = QStringLiteral("stale");
        const std::optional<QByteArray> bytes = TPasswordField::ToSingleBytes(r.text, problem);
        EXPECT_EQ(bytes, r.bytes) << r.name;
        if (r.bytes) {
            EXPECT_TRUE(problem.isEmpty()) << r.name;
            EXPECT_EQ(TPasswordField::FromSingleBytes(*bytes), r.text) << r.name;
        } else {
            EXPECT_TRUE(problem.contains(QString::fromUtf8(r.problemContains)))
                << r.name << ": " << problem.toStdString();
        }
    }
    EXPECT_EQ(TPasswordField::Field(""), QByteArray(11, '\0'));
    EXPECT_EQ(TPasswordField::Field("abcdefghij"), QByteArray("abcdefghij") + QByteArray(1, '\0'));
}

class Protection : public MemoryFixture {
protected:
    void SetUp() override
    {
        MemoryFixture::SetUp();
        memProt->ShowMessage = [this](const QString& m) { messages << m; };
    }
    void Fill(const char* current, const char* fresh, const char* confirm)
    {
        memProt->InActPass()->setText(QString::fromUtf8(current));
        memProt->InNewPass()->setText(QString::fromUtf8(fresh));
        memProt->InConfPass()->setText(QString::fromUtf8(confirm));
    }
    QStringList messages;
};

TEST_F(Protection, ConfirmationDifferingInCaseIsRefusedWithoutSending)
{
    ASSERT_TRUE(ReachReceiving());
    Fill("", "Clave", "clave");
    memProt->BAceptarClick();
    EXPECT_EQ(messages, QStringList { QString::fromUtf8("La nueva contraseña y su confirmación no coinciden...") });
    EXPECT_EQ(controller->CommandsReceived(cmdUnlock), 0);
}

TEST_F(Protection, EmptyCurrentPasswordSetsANewOne)
{
    ASSERT_TRUE(ReachReceiving());
    Fill("", "clave", "clave");
    memProt->BAceptarClick();
    ASSERT_EQ(controller->CommandsReceived(cmdSetPassword), 1);
    EXPECT_EQ(messages, QStringList { QString::fromUtf8("La contraseña fue cargada con exito...") });
    EXPECT_EQ(passwords.AcceptedPassword, QByteArray("clave"));
    EXPECT_TRUE(controller->Protected());
    const std::vector<uint8_t> last = controller->LastCommand();
    ASSERT_EQ(last.size(), 34u);
    EXPECT_EQ(last[0], cmdSetPassword);
    EXPECT_EQ(std::vector<uint8_t>(last.begin() + 1, last.begin() + 12), std::vector<uint8_t>(11, 0));
}

TEST_F(Protection, WrongCurrentPasswordSendsNoSetPassword)
{
    controller->SetPassword("clave");
    ASSERT_TRUE(ReachReceiving());
    // The dialog as the menu shows it: the user fills it in and presses Ok; after the message
    // it is still open for another try, and is then cancelled.
    bool openAfterRefusal = false;
    AnswerModal([this, &openAfterRefusal](QWidget* w) {
        if (w != memProt)
            return false;
        Fill("nope", "otra", "otra");
        memProt->BAceptarClick();
        openAfterRefusal = memProt->isVisible();
        memProt->reject();
        return true;
    });
    memory->ProtegerMemClick();
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_EQ(messages, QStringList { QString::fromUtf8("La contraseña actual no coincide...") });
    // What reached the controller: one unlock with the wrong password, no set-password.
    EXPECT_EQ(controller->CommandsReceived(cmdUnlock), 1);
    EXPECT_EQ(controller->CommandsReceived(cmdSetPassword), 0);
    const std::vector<uint8_t> last = controller->LastCommand();
    ASSERT_EQ(last.size(), 12u);
    EXPECT_EQ(last[0], cmdUnlock);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(last.data() + 1), 11),
              QByteArray("nope") + QByteArray(7, '\0'));
    EXPECT_TRUE(controller->Protected());
    EXPECT_TRUE(passwords.AcceptedPassword.isEmpty());
}

// A password the controller cannot hold is refused in the dialog, whichever field holds it,
// and nothing is sent; today's "??????" would have made any six such characters the password.
TEST_F(Protection, PasswordTheControllerCannotHoldIsRefusedWithoutSending)
{
    ASSERT_TRUE(ReachReceiving());
    const struct {
        const char* name;
        const char* current;
        const char* fresh;
        const char* confirm;
        const char* messageContains;
    } rows[] = {
        { "new in Cyrillic", "", "пароль", "пароль", "(U+043F)" },
        { "new in Cyrillic, other letters", "", "секрет", "секрет", "(U+0441)" },
        { "current in Cyrillic", "пароль", "clave", "clave", "(U+043F)" },
        { "new with a sign outside the code page", "", "clave\u2260", "clave\u2260",
          "(U+2260)" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        messages.clear();
        Fill(row.current, row.fresh, row.confirm);
        memProt->BAceptarClick();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(QString::fromUtf8(row.messageContains)))
            << messages[0].toStdString();
        EXPECT_EQ(controller->CommandsReceived(cmdUnlock), 0);
        EXPECT_EQ(controller->CommandsReceived(cmdSetPassword), 0);
        EXPECT_FALSE(controller->Protected());
        EXPECT_TRUE(passwords.AcceptedPassword.isEmpty());
    }
}

// A Western European password goes out as the Windows-1252 bytes the controller compares.
TEST_F(Protection, WesternPasswordIsStoredInTheControllersCodePage)
{
    ASSERT_TRUE(ReachReceiving());
    Fill("", "contraseña", "contraseña");
    memProt->BAceptarClick();
    ASSERT_EQ(controller->CommandsReceived(cmdSetPassword), 1);
    EXPECT_EQ(messages, QStringList { QString::fromUtf8("La contraseña fue cargada con exito...") });
    const std::vector<uint8_t> last = controller->LastCommand();
    ASSERT_EQ(last.size(), 34u);
    const QByteArray stored("contrase\xF1" "a\0", 11);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(last.data() + 12), 11), stored);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(last.data() + 23), 11), stored);
    EXPECT_EQ(passwords.AcceptedPassword, QByteArray("contrase\xF1" "a"));
}

// Load Memory's prompt: a password the controller cannot hold is told and the prompt stays
// open, nothing sent; the next one typed unlocks.
TEST_F(Protection, PromptRefusesAPasswordTheControllerCannotHold)
{
    controller->SetPassword("clave");
    passForm->ShowMessage = [this](const QString& m) { messages << m; };
    ASSERT_TRUE(ReachReceiving());
    int unlocksWhenRefused = -1;
    AnswerModal([&](QWidget* w) {
        if (w == loadProg && loadProg->OKBtn()->isEnabled()) {
            loadProg->OKBtn()->click();
        } else if (w == passForm && messages.isEmpty()) {
            passForm->InActPass()->setText(QString::fromUtf8("пароль"));
            passForm->BAceptarClick();
            unlocksWhenRefused = controller->CommandsReceived(cmdUnlock);
            EXPECT_TRUE(passForm->isVisible());
            EXPECT_FALSE(passwords.PasswordGiven);
        } else if (w == passForm) {
            passForm->InActPass()->setText(QStringLiteral("clave"));
            passForm->BAceptarClick();
        }
        return false; // keep answering
    });
    memory->BMemChargeClick();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("(U+043F)"))) << messages[0].toStdString();
    // The stored empty password before the prompt; nothing while the refused text was up.
    EXPECT_EQ(unlocksWhenRefused, 1);
    EXPECT_EQ(controller->CommandsReceived(cmdUnlock), 2);
    EXPECT_EQ(passwords.AcceptedPassword, QByteArray("clave"));
    EXPECT_EQ(controller->Acknowledged(cmdUnlock), 1);
}

} // namespace
