/*
 * Tests the read, write and restore paths of the memory operations against the simulated
 * controller held by MemoryFixture, each first reaching the receiving link state. A successful
 * read sets the device, working and confirmed copies to the controller's set and refreshes the
 * displays once. A change already committed but unsent is laid over a fresh read and stays
 * pending. A failed read leaves the copies, the pending flag and the controls as they were. A
 * restore is read back only when acknowledged; otherwise one notice is shown.
 */
#include "MemoryFixture.h"

#include "protocol/TCommandCodes.h"

namespace {

using ReadWrite = MemoryFixture;

// The tests compare whole sets against this one, so its two assigned fields and the
// default-constructed rest are what count.
CtrlSet Sentinel()
{
    CtrlSet s;
    s.AperturaPos = 321;
    s.SondaRica = 77;
    return s;
}

TEST_F(ReadWrite, ReadFillsBothCopiesAndRefreshesWithTheGuardOff)
{
    ASSERT_TRUE(ReachReceiving());
    // BMemLoadClick reports whether the read succeeded; the parameterized suite below expects
    // false.
    ASSERT_TRUE(memory->BMemLoadClick());
    // The expected set is decoded from the simulator's own default bytes, so the test holds
    // whatever values those are.
    const CtrlSet expected = CtrlSet::FromBytes(TSimController::DefaultControlSet().data());
    EXPECT_EQ(controlSet.Device(), expected);
    EXPECT_EQ(controlSet.Working(), expected);
    EXPECT_EQ(controlSet.Confirmed(), expected);
    EXPECT_FALSE(controlSet.PendingSend());
    // One refresh, made while the guard was off and seeing the read set, so the refresh itself
    // raised no edit.
    EXPECT_EQ(refresher->refreshes, 1);
    EXPECT_TRUE(refresher->guardWasOff);
    EXPECT_EQ(refresher->seen, expected);
    EXPECT_TRUE(displays.editsEnabled);
    // A read with nothing unsent asks the user nothing.
    EXPECT_TRUE(unsentAsked.empty());
}

TEST_F(ReadWrite, ReadKeepsACommittedChangeOnItsWay)
{
    ASSERT_TRUE(ReachReceiving());
    ASSERT_TRUE(memory->BMemLoadClick());
    controlSet.Working().AperturaPos = Sentinel().AperturaPos;
    controlSet.Working().SondaRica = Sentinel().SondaRica;
    // Committing marks the change pending, so the second read must keep it rather than take the
    // controller's values.
    controlSet.CommitWorkingCopy();
    ASSERT_TRUE(memory->BMemLoadClick());
    // The controller's values, with the two edited fields laid over them, still to be sent.
    CtrlSet expected = CtrlSet::FromBytes(TSimController::DefaultControlSet().data());
    expected.AperturaPos = Sentinel().AperturaPos;
    expected.SondaRica = Sentinel().SondaRica;
    EXPECT_EQ(controlSet.Working(), expected);
    EXPECT_EQ(controlSet.Device(), expected);
    EXPECT_TRUE(controlSet.PendingSend());
    EXPECT_EQ(refresher->seen, expected);
    EXPECT_TRUE(unsentAsked.empty()) << "the user asked for it already";
}

struct BadRead {
    const char* name;
    TSimController::TFaultMode fault;
    int feedPayload; // bytes of a forged ACK frame fed while the read waits; -1 none
};

void PrintTo(const BadRead& row, std::ostream* os)
{
    *os << row.name;
}

class ReadThatChangesNothing : public MemoryFixture, public ::testing::WithParamInterface<BadRead> {};

TEST_P(ReadThatChangesNothing, LeavesCopiesFlagAndControls)
{
    ASSERT_TRUE(ReachReceiving());
    controlSet.Working() = Sentinel();
    controlSet.CommitWorkingCopy();
    controller->SetFault(GetParam().fault, 1);
    // The forged frame arrives 30 ms into the wait as fbAck, n bytes of 0x20, then fbEot; with 47
    // that is 49 bytes, and neither 0 nor 47 payload bytes may be taken as a set.
    if (GetParam().feedPayload >= 0) {
        QTimer::singleShot(30, window.get(), [this] {
            std::vector<uint8_t> frame { fbAck };
            frame.insert(frame.end(), size_t(GetParam().feedPayload), 0x20);
            frame.push_back(fbEot);
            adapter->FeedSerial(frame.data(), frame.size());
        });
    }
    EXPECT_FALSE(memory->BMemLoadClick());
    EXPECT_EQ(controlSet.Device(), Sentinel());
    EXPECT_EQ(controlSet.Working(), Sentinel());
    EXPECT_TRUE(controlSet.PendingSend());
    // No refresh on failure: the controls keep the sentinel's values.
    EXPECT_EQ(refresher->refreshes, 0);
    EXPECT_TRUE(displays.editsEnabled);
}

// The lambda names each instance after its row, and PrintTo gives the same name in failure output.
INSTANTIATE_TEST_SUITE_P(
    Memory, ReadThatChangesNothing,
    ::testing::Values(BadRead { "nak_without_data", TSimController::fmNakAll, -1 },
                      BadRead { "zero_bytes", TSimController::fmDropAnswer, 0 },
                      BadRead { "forty_seven_bytes", TSimController::fmDropAnswer, 47 },
                      BadRead { "no_answer", TSimController::fmDropAnswer, -1 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReadWrite, WriteSendsTheDeviceCopy)
{
    ASSERT_TRUE(ReachReceiving());
    CtrlSet s = Sentinel();
    // The decode at the end reads the controller's stored bytes, so the escape must be undone on
    // the way in for equality to hold.
    s.Flags = 0x10; // escaped on the wire
    controlSet.Device() = s;
    // WriteCtrlSet returns the answer byte, fbAck when the controller accepted the set.
    EXPECT_EQ(memory->WriteCtrlSet(), fbAck);
    EXPECT_EQ(CtrlSet::FromBytes(controller->ControlSet().data()), s);
}

struct RestoreRow {
    const char* name;
    TSimController::TFaultMode fault; // of the restore's answer
    bool readBack;                    // the set is read again after it
    const char* told;                 // part of the notice, or nullptr for none
};

void PrintTo(const RestoreRow& row, std::ostream* os)
{
    *os << row.name;
}

class RestoreOutcome : public MemoryFixture, public ::testing::WithParamInterface<RestoreRow> {};

TEST_P(RestoreOutcome, ReadsBackOnlyWhenAcknowledgedAndTellsTheRest)
{
    const RestoreRow& row = GetParam();
    ASSERT_TRUE(ReachReceiving());
    // A short reply timeout keeps the unanswered row from waiting long.
    protocol->SetReplyTimeoutMs(300);
    QStringList told;
    memory->ShowNotice = [&told](const QString& text) { told << text; };
    controller->SetFault(row.fault, 1);
    memory->BMemRestoreClick();
    EXPECT_EQ(controller->CommandsReceived(cmdRestore), 1);
    EXPECT_EQ(controller->CommandsReceived(cmdReadSet), row.readBack ? 1 : 0);
    EXPECT_EQ(refresher->refreshes, row.readBack ? 1 : 0);
    if (row.told) {
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].contains(QString::fromUtf8(row.told))) << told[0].toStdString();
    } else {
        EXPECT_TRUE(told.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Memory, RestoreOutcome,
    ::testing::Values(RestoreRow { "Acknowledged", TSimController::fmNone, true, nullptr },
                      RestoreRow { "Refused", TSimController::fmNakAll, false,
                                   "refused to restore" },
                      RestoreRow { "Unanswered", TSimController::fmDropAnswer, false,
                                   "did not answer the request to restore" }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
