// Answers that come late, refusals and silence, each followed by what the user does next: an
// answer belongs to the request that asked for it, and what cannot be done is told. Through the
// real link, the simulated adapter and the simulated controller, in stepped time.
#include "MemoryFixture.h"

#include "protocol/TCommandCodes.h"
#include "sim/TSimSerialPeer.h"

#include <QScopeGuard>
#include <QStringList>

#include <functional>

namespace {

// On the adapter's serial line in front of the controller: the first write frame is lost on
// the line, as a frame garbled on the serial line would be.
class TLoseFirstWrite : public TSimSerialPeer {
public:
    explicit TLoseFirstWrite(TSimController& controller) : FController(controller) {}
    void OnSerialFromPc(const uint8_t* bytes, size_t count) override
    {
        if (!FLost && count >= 2 && bytes[0] == fbSoh && bytes[1] == cmdWriteSet) {
            FLost = true;
            return;
        }
        FController.OnSerialFromPc(bytes, count);
    }

private:
    TSimController& FController;
    bool FLost = false;
};

class ExchangeFaults;

struct ExchangeFaultRow {
    const char* name;
    // What happens: the controller's fault, then the user's operations.
    std::function<void(ExchangeFaults&)> run;
    bool controllerTakesEdit; // the controller ends holding the edit made in the row
    int strays;               // answers dropped as not the waiting request's
    const char* told;         // part of the one notice the user gets, or nullptr for none
};

void PrintTo(const ExchangeFaultRow& row, std::ostream* os)
{
    *os << row.name;
}

constexpr int kLimitMs = 300;   // the exchanges' limit in these rows
constexpr int kLateByMs = 60;   // how long after that limit a late answer comes

class ExchangeFaults : public MemoryFixture,
                       public ::testing::WithParamInterface<ExchangeFaultRow> {
public:
    using MemoryFixture::adapter;
    using MemoryFixture::controller;
    using MemoryFixture::memory;
    using MemoryFixture::protocol;
    using MemoryFixture::RunTicks;
    using MemoryFixture::Tick;

    // An edit the supervision sends with its next tick, as a dialog's commit does.
    void Edit()
    {
        controlSet.Working().AperturaPos = uint16_t(controlSet.Working().AperturaPos ^ 0x55);
        edited = controlSet.Working();
        controlSet.CommitWorkingCopy();
    }
    // The next answer of the controller comes kLateByMs after the exchange gave up on it.
    void NextAnswerLate()
    {
        controller->SetAnswerDelayMs(kLimitMs + kLateByMs);
        controller->SetFault(TSimController::fmAnswerLate, 1);
    }
    // A read, answered within the limit but slowly enough that a late answer to the request
    // before comes while it waits.
    bool SlowRead()
    {
        controller->SetCommandFault(cmdReadSet, TSimController::cmfAnswerLate, kLimitMs / 2);
        const bool read = memory->BMemLoadClick();
        controller->SetCommandFault(cmdReadSet, TSimController::cmfNone);
        return read;
    }

    CtrlSet edited;
    QStringList notices;
};

TEST_P(ExchangeFaults, AnswersMatchTheirRequestAndFailuresAreTold)
{
    const ExchangeFaultRow& row = GetParam();
    ASSERT_TRUE(Connect());
    RunTicks(2, 20);
    const CtrlSet before = Held();
    edited = before;
    ASSERT_EQ(controlSet.Device(), before);
    protocol->SetReplyTimeoutMs(kLimitMs);
    memory->ShowNotice = [this](const QString& text) { notices << text; };
    QObject::connect(supervision.get(), &TSupervision::Notice,
                     [this](const QString& text) { notices << text; });
    const uint32_t straysBefore = protocol->StrayAnswers();

    row.run(*this);
    // The supervision settles whatever is left: retries, the reads the controller asks for.
    RunTicks(30);

    EXPECT_EQ(Held(), row.controllerTakesEdit ? edited : before);
    // The window shows what the controller holds, and knows it holds it.
    EXPECT_EQ(controlSet.Working(), Held());
    EXPECT_EQ(controlSet.Device(), Held());
    EXPECT_EQ(controlSet.Confirmed(), Held());
    EXPECT_FALSE(controlSet.HasUnsentEdits());
    EXPECT_TRUE(unsentAsked.empty()) << "nothing was lost, so nothing is to be asked";
    EXPECT_EQ(int(protocol->StrayAnswers() - straysBefore), row.strays);
    if (row.told) {
        ASSERT_EQ(notices.size(), 1) << notices.join(u'\n').toStdString();
        EXPECT_TRUE(notices[0].contains(QString::fromUtf8(row.told)))
            << notices[0].toStdString();
    } else {
        EXPECT_TRUE(notices.isEmpty()) << notices.join(u'\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Memory, ExchangeFaults,
    ::testing::Values(
        // The read gives up; its answer comes while the next request, a write that is lost on
        // the line, waits. Taken for the write's acknowledgement, it would mark the edit as
        // confirmed, and the next read would replace it without a word.
        ExchangeFaultRow { "LateReadAnswerThenLostWrite",
                           [](ExchangeFaults& t) {
                               t.NextAnswerLate();
                               EXPECT_FALSE(t.memory->BMemLoadClick());
                               auto* lose = new TLoseFirstWrite(*t.controller);
                               t.adapter->AttachPeer(lose);
                               t.Edit();
                               t.RunTicks(12);
                               t.adapter->AttachPeer(t.controller.get());
                               delete lose;
                           },
                           true, 1, nullptr },
        // The write gives up, its acknowledgement comes late, and a read follows at once: the
        // empty acknowledgement is not the read's answer. The write is sent again and confirmed.
        ExchangeFaultRow { "LateWriteAnswerThenRead",
                           [](ExchangeFaults& t) {
                               t.Edit();
                               t.NextAnswerLate();
                               t.Tick(); // the write
                               EXPECT_TRUE(t.SlowRead());
                           },
                           true, 1, nullptr },
        // The version request gives up and a read follows: the version's two bytes are not the
        // read's 48.
        ExchangeFaultRow { "LateVersionAnswerThenRead",
                           [](ExchangeFaults& t) {
                               t.protocol->SetControllerVersion(0);
                               t.NextAnswerLate();
                               t.protocol->GetTargetVersion();
                               EXPECT_EQ(t.protocol->ControllerVersion(), 0);
                               EXPECT_TRUE(t.SlowRead());
                           },
                           false, 1, nullptr },
        // A refused restore is told, and there is nothing to read back.
        ExchangeFaultRow { "NakToRestore",
                           [](ExchangeFaults& t) {
                               t.controller->SetFault(TSimController::fmNakAll, 1);
                               const int reads = t.controller->CommandsReceived(cmdReadSet);
                               t.memory->BMemRestoreClick();
                               EXPECT_EQ(t.controller->CommandsReceived(cmdReadSet), reads);
                           },
                           false, 0, "refused to restore" },
        // An unanswered restore is told. The controller did restore: it asks for its set to be
        // read, and the window follows.
        ExchangeFaultRow { "SilenceToRestore",
                           [](ExchangeFaults& t) {
                               t.controller->SetFault(TSimController::fmDropAnswer, 1);
                               t.memory->BMemRestoreClick();
                           },
                           false, 0, "did not answer the request to restore" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExchangeFaults, AnAnswerWithNobodyWaitingCompletesNothingLater)
{
    ASSERT_TRUE(Connect());
    RunTicks(2, 20);
    // An acknowledgement nobody asked for, then a read: the read still waits for its own.
    const uint8_t ack[] = { fbAck, fbEot };
    adapter->FeedSerial(ack, sizeof ack);
    Pump(100);
    EXPECT_TRUE(memory->BMemLoadClick());
    EXPECT_EQ(controlSet.Device(), Held());
    EXPECT_EQ(protocol->StrayAnswers(), 1u);
}

} // namespace
