/*
 * Tests the WinUSB transport against a table of fake SetupAPI, memory, file and WinUSB functions
 * that share one global fake, so every call the transport makes can be checked, counted and made
 * to fail. Each fake checks its arguments, records the handles it gives out and takes back, and
 * fails at the one step a row picks. The simulated adapter answers the control and bulk transfers,
 * so a road that opens reads the same information block as the next stack. The row test runs a
 * link through its first attempt and then counts handles, and two more tests cover a reopen after
 * a loss and the transport used alone.
 */
#include "link/TKorvelComm.h"
#include "link/TWinUsbTransport.h"
#include "sim/TSimAdapter.h"
#include "sim/TSimTransport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

// The WinUSB road against a fake SetupAPI and WinUSB whose device is the simulated adapter's
// firmware: each step of the road fails in turn, and every attempt ends either opened through
// WinUSB or on the next stack in the same attempt, with every handle the road took released
// exactly once.
namespace {

using namespace winusb;

// Where the fake fails, one step per row.
enum TFault {
    // No step fails, so the road is walked to its end under whichever GUID carries the interface.
    fNone,
    fClassDevs,     // SetupDiGetClassDevsA gives an invalid set
    fDetailSize,    // the size query reports no size
    fAlloc,         // LocalAlloc gives nothing
    fDetail,        // the second detail call fails
    fCreateFile,    // CreateFileA gives an invalid handle
    fInitialize,    // WinUsb_Initialize fails
    fSpeed,         // WinUsb_QueryDeviceInformation fails
    fSettings,      // WinUsb_QueryInterfaceSettings fails
    fQueryPipe,     // WinUsb_QueryPipe fails for the last pipe
};

// One kind of handle the fake gives out: which are live, and releases of handles that are not.
struct THandles {
    // Made and released count every call, so made equal to released with no stray release means
    // each handle was released exactly once.
    int made = 0;
    int released = 0;
    int strayReleases = 0; // released twice, or never given out
    std::set<void*> live;

    // Returns the handle unchanged so a fake can make and return it in one statement.
    void* Make(void* handle)
    {
        ++made;
        live.insert(handle);
        return handle;
    }
    // Any handle not currently live counts as stray when released: one released a second time, one
    // never made, or null.
    void Release(void* handle)
    {
        ++released;
        if (live.erase(handle) == 0)
            ++strayReleases;
    }
};

// The platform as the road sees it: the adapter's interface under one GUID, its path and pipes.
struct TFakeWinUsb {
    // Set up by the row.
    int interfaceGuid = 0; // index into the transport's GUIDs; -1: no interface anywhere
    // CreateFileA succeeds only for exactly this path, and the path rows swap in a 2047- or
    // 2048-character string.
    std::string path = R"(\\?\usb#vid_ffff&pid_0033#5&1b2c3d4e&0&2#{eb781aaf-9c70-4523-a5df-642a87eca567})";
    // The default pipe set is one bulk IN endpoint (0x81) and one bulk OUT endpoint (0x01), 64
    // bytes each; the settings fake reports their count and QueryPipe hands them out by index.
    std::vector<WINUSB_PIPE_INFORMATION> pipes = { { kPipeTypeBulk, 0x81, 64, 0 },
                                                   { kPipeTypeBulk, 0x01, 64, 0 } };
    // At most one fault per row, checked by the fake of that step.
    TFault fault = fNone;
    // Set in SetUp; the transfer fakes forward to it, so WinUSB and the next stack talk to the
    // same adapter.
    TSimAdapter* adapter = nullptr;

    // Seen.
    std::vector<int> guidsAsked; // GUID indexes given to SetupDiGetClassDevsA, in order
    // Each test expects this to stay empty.
    std::vector<std::string> argumentFaults; // arguments that differ from what the road must pass
    std::string openedPath;
    // Device sets, files, WinUSB handles and LocalAlloc blocks are counted separately, so a leak
    // or a double release is tied to one kind.
    THandles sets, files, winusb, memory;
    // The endpoint of each transfer in call order; the tests check the first read used the scanned
    // IN pipe and that a closed transport adds nothing.
    std::vector<UCHAR> readPipes, writePipes;
    std::map<UCHAR, ULONG> timeouts; // the transfer time-out policy of each pipe
    // Counts every SetPipePolicy call, including ones the fake rejects.
    int policyCalls = 0;

    // A failed check is recorded, not asserted, so the fake still returns normally and every wrong
    // argument of a run is reported together.
    void Check(bool ok, const std::string& what)
    {
        if (!ok)
            argumentFaults.push_back(what);
    }
    bool AllReleased() const
    {
        return sets.live.empty() && files.live.empty() && winusb.live.empty()
            && memory.live.empty();
    }
    int StrayReleases() const
    {
        return sets.strayReleases + files.strayReleases + winusb.strayReleases
            + memory.strayReleases;
    }
};

// SetUp sets it before any transport exists and TearDown clears it only after the link is gone, so
// every call from a close still finds the fake.
TFakeWinUsb* gFake = nullptr; // the platform functions are plain functions: they find it here

// Compares the GUID byte for byte with each of the transport's GUIDs and gives its position, or -1
// when none matches.
int GuidIndex(const GUID* guid)
{
    for (size_t i = 0; i < TWinUsbTransport::kInterfaceGuids.size(); ++i)
        if (std::memcmp(guid, &TWinUsbTransport::kInterfaceGuids[i], sizeof(GUID)) == 0)
            return int(i);
    return -1;
}

// Handles are numbers the road never dereferences, each given out once.
void* NewHandle()
{
    // The counter is static, so handles stay distinct across test cases too; each is 0x10 past the
    // one before.
    static uintptr_t next = 0x10000;
    return reinterpret_cast<void*>(next += 0x10);
}

// The GUID is recorded before the fault check, so a failed set still shows up in guidsAsked; with
// fClassDevs the rows expect only GUID 0, meaning the road gives up without asking the others.
HDEVINFO FakeGetClassDevs(const GUID* guid, const char* enumerator, HWND parent, DWORD flags)
{
    gFake->guidsAsked.push_back(GuidIndex(guid));
    gFake->Check(!enumerator && !parent, "SetupDiGetClassDevsA: an enumerator or a window");
    gFake->Check(flags == (kDigcfPresent | kDigcfDeviceInterface), "SetupDiGetClassDevsA flags");
    // No set is made here, so the road has nothing of this step to release.
    if (gFake->fault == fClassDevs)
        return InvalidHandle();
    // The set remembers its GUID through the handle: a set per call.
    return gFake->sets.Make(NewHandle());
}

// Only the GUID chosen by interfaceGuid has an interface at member 0; under any other GUID
// enumeration fails, and the rows expect the road to ask the next GUID, e.g. interfaceGuid 1 gives
// guidsAsked {0, 1}.
BOOL FakeEnumInterfaces(HDEVINFO set, PSP_DEVINFO_DATA info, const GUID* guid, DWORD member,
                        SP_DEVICE_INTERFACE_DATA* data)
{
    gFake->Check(gFake->sets.live.count(set) == 1, "SetupDiEnumDeviceInterfaces on a dead set");
    gFake->Check(!info, "SetupDiEnumDeviceInterfaces: device information data");
    gFake->Check(member == 0, "SetupDiEnumDeviceInterfaces: a member index other than 0");
    gFake->Check(data->cbSize == sizeof(SP_DEVICE_INTERFACE_DATA), "interface data cbSize");
    if (GuidIndex(guid) != gFake->interfaceGuid)
        return 0;
    // Filled in so the detail fake can check it is asked about the interface it just enumerated.
    data->InterfaceClassGuid = *guid;
    return 1;
}

// Follows the two-call pattern: a null buffer only reports the size, the second call fills the
// path. The size is the offset of DevicePath plus the path and its terminator, so a 2047-character
// path needs the offset plus 2048 bytes.
BOOL FakeInterfaceDetail(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* data,
                         SP_DEVICE_INTERFACE_DETAIL_DATA_A* detail, DWORD size, DWORD* required,
                         PSP_DEVINFO_DATA info)
{
    gFake->Check(gFake->sets.live.count(set) == 1, "interface detail of a dead set");
    gFake->Check(GuidIndex(&data->InterfaceClassGuid) == gFake->interfaceGuid,
                 "interface detail of another interface");
    gFake->Check(!info, "interface detail: device information data");
    const DWORD needed =
        DWORD(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) + gFake->path.size() + 1);
    if (!detail) {
        // With fDetailSize the size is reported as 0, which the road must treat as a failure
        // before allocating.
        if (required)
            *required = gFake->fault == fDetailSize ? 0 : needed;
        return 0; // the size query always "fails" with an insufficient buffer
    }
    gFake->Check(detail->cbSize == sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A), "detail cbSize");
    // The buffer must be the start of a block the LocalAlloc fake gave out and not yet freed.
    gFake->Check(gFake->memory.live.count(detail) == 1, "detail outside the allocation");
    // A buffer smaller than needed fails instead of receiving a cut path, so a path too long for
    // the road ends on the next stack rather than opening a wrong file.
    if (gFake->fault == fDetail || size < needed)
        return 0;
    std::memcpy(detail->DevicePath, gFake->path.c_str(), gFake->path.size() + 1);
    return 1;
}

// Always succeeds; the release is what the tests count.
BOOL FakeDestroySet(HDEVINFO set)
{
    gFake->sets.Release(set);
    return 1;
}

// Allocation goes through malloc and is tracked as a memory handle; with fAlloc nothing is made,
// so no block should be freed.
HLOCAL FakeLocalAlloc(UINT flags, SIZE_T bytes)
{
    gFake->Check(flags == kLmemFixed, "LocalAlloc flags");
    if (gFake->fault == fAlloc)
        return nullptr;
    return gFake->memory.Make(std::malloc(bytes));
}

// Returns null, which LocalFree uses for success.
HLOCAL FakeLocalFree(HLOCAL memory)
{
    gFake->memory.Release(memory);
    std::free(memory);
    return nullptr;
}

// The path is recorded before any check, so openedPath shows what was asked even when the open
// fails.
HANDLE FakeCreateFile(const char* path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                      DWORD disposition, DWORD flags, HANDLE templateFile)
{
    gFake->openedPath = path;
    gFake->Check(access == (kGenericRead | kGenericWrite), "CreateFileA access");
    gFake->Check(share == (kFileShareRead | kFileShareWrite), "CreateFileA sharing");
    gFake->Check(!security && !templateFile, "CreateFileA security or template");
    gFake->Check(disposition == kOpenExisting, "CreateFileA disposition");
    gFake->Check(flags == (kFileAttributeNormal | kFileFlagOverlapped), "CreateFileA flags");
    // Any path other than the fake's own fails, so a truncated or altered path can never open.
    if (gFake->fault == fCreateFile || path != gFake->path)
        return InvalidHandle();
    return gFake->files.Make(NewHandle());
}

// Requires every WinUSB handle to be freed before the file under it is closed.
BOOL FakeCloseHandle(HANDLE handle)
{
    gFake->Check(gFake->winusb.live.empty(), "the file closed under a live WinUSB handle");
    gFake->files.Release(handle);
    return 1;
}

DWORD FakeGetLastError()
{
    return 31; // ERROR_GEN_FAILURE
}

// The device handle must be a live file; with fInitialize no WinUSB handle is made, leaving only
// the set and file to release.
BOOL FakeInitialize(HANDLE device, WINUSB_INTERFACE_HANDLE* iface)
{
    gFake->Check(gFake->files.live.count(device) == 1, "WinUsb_Initialize on a closed file");
    if (gFake->fault == fInitialize)
        return 0;
    *iface = gFake->winusb.Make(NewHandle());
    return 1;
}

BOOL FakeFree(WINUSB_INTERFACE_HANDLE iface)
{
    gFake->winusb.Release(iface);
    return 1;
}

bool LiveInterface(WINUSB_INTERFACE_HANDLE iface)
{
    return gFake->winusb.live.count(iface) == 1;
}

// The length must be 1 on entry, the size of the speed byte.
BOOL FakeDeviceInformation(WINUSB_INTERFACE_HANDLE iface, ULONG type, ULONG* length, void* buffer)
{
    gFake->Check(LiveInterface(iface), "WinUsb_QueryDeviceInformation on a dead handle");
    gFake->Check(type == kDeviceSpeed && *length == 1, "WinUsb_QueryDeviceInformation arguments");
    if (gFake->fault == fSpeed)
        return 0;
    *static_cast<UCHAR*>(buffer) = 3; // high speed
    return 1;
}

BOOL FakeInterfaceSettings(WINUSB_INTERFACE_HANDLE iface, UCHAR alternate,
                           USB_INTERFACE_DESCRIPTOR* descriptor)
{
    // Only alternate setting 0 is expected.
    gFake->Check(LiveInterface(iface) && alternate == 0, "WinUsb_QueryInterfaceSettings");
    if (gFake->fault == fSettings)
        return 0;
    *descriptor = { 9, 4, 0, 0, UCHAR(gFake->pipes.size()), 0xFF, 0, 0, 0 };
    return 1;
}

BOOL FakeQueryPipe(WINUSB_INTERFACE_HANDLE iface, UCHAR alternate, UCHAR index,
                   WINUSB_PIPE_INFORMATION* pipe)
{
    gFake->Check(LiveInterface(iface) && alternate == 0, "WinUsb_QueryPipe");
    // With fQueryPipe only the last index fails; with the default two pipes index 0 succeeds and
    // index 1 fails, so the road has to drop a scan that failed partway through.
    if (index >= gFake->pipes.size()
        || (gFake->fault == fQueryPipe && index + 1u == gFake->pipes.size()))
        return 0;
    *pipe = gFake->pipes[index];
    return 1;
}

// Only the transfer time-out policy with a ULONG value is accepted and stored per pipe;
// policyCalls counts every call regardless.
BOOL FakeSetPipePolicy(WINUSB_INTERFACE_HANDLE iface, UCHAR pipe, ULONG policy, ULONG length,
                       void* value)
{
    gFake->Check(LiveInterface(iface), "WinUsb_SetPipePolicy on a dead handle");
    ++gFake->policyCalls;
    if (policy != kPipeTransferTimeout || length != sizeof(ULONG))
        return 0;
    gFake->timeouts[pipe] = *static_cast<ULONG*>(value);
    return 1;
}

// Only synchronous transfers are accepted; the setup packet goes to the simulated adapter, and a
// negative result from it is a failed transfer.
BOOL FakeControlTransfer(WINUSB_INTERFACE_HANDLE iface, WINUSB_SETUP_PACKET setup, UCHAR* buffer,
                         ULONG length, ULONG* transferred, LPOVERLAPPED overlapped)
{
    gFake->Check(LiveInterface(iface) && !overlapped, "WinUsb_ControlTransfer");
    gFake->Check(setup.Length == length, "setup packet length and buffer length differ");
    const int n = gFake->adapter->ControlTransfer(setup.RequestType, setup.Request, setup.Value,
                                                  setup.Index, buffer, setup.Length);
    if (n < 0)
        return 0;
    *transferred = ULONG(n);
    return 1;
}

// Zero bytes as well as an error count as a failure here, the way an unarmed transfer would time
// out.
BOOL FakeReadPipe(WINUSB_INTERFACE_HANDLE iface, UCHAR pipe, UCHAR* buffer, ULONG length,
                  ULONG* transferred, LPOVERLAPPED overlapped)
{
    gFake->Check(LiveInterface(iface) && !overlapped, "WinUsb_ReadPipe");
    gFake->readPipes.push_back(pipe);
    const int n = gFake->adapter->BulkIn(buffer, length);
    if (n <= 0)
        return 0; // nothing armed: the transfer runs into its time-out
    *transferred = ULONG(n);
    return 1;
}

// Unlike a read, a write of zero bytes succeeds; only a negative result fails.
BOOL FakeWritePipe(WINUSB_INTERFACE_HANDLE iface, UCHAR pipe, UCHAR* buffer, ULONG length,
                   ULONG* transferred, LPOVERLAPPED overlapped)
{
    gFake->Check(LiveInterface(iface) && !overlapped, "WinUsb_WritePipe");
    gFake->writePipes.push_back(pipe);
    const int n = gFake->adapter->BulkOut(buffer, length);
    if (n < 0)
        return 0;
    *transferred = ULONG(n);
    return 1;
}

// The transport calls this table instead of the platform, so each entry routes to the fake through
// gFake.
constexpr TWinUsbApi kFakeApi {
    .SetupDiGetClassDevsA = FakeGetClassDevs,
    .SetupDiEnumDeviceInterfaces = FakeEnumInterfaces,
    .SetupDiGetDeviceInterfaceDetailA = FakeInterfaceDetail,
    .SetupDiDestroyDeviceInfoList = FakeDestroySet,
    .LocalAlloc = FakeLocalAlloc,
    .LocalFree = FakeLocalFree,
    .CreateFileA = FakeCreateFile,
    .CloseHandle = FakeCloseHandle,
    .GetLastError = FakeGetLastError,
    .WinUsb_Initialize = FakeInitialize,
    .WinUsb_Free = FakeFree,
    .WinUsb_QueryDeviceInformation = FakeDeviceInformation,
    .WinUsb_QueryInterfaceSettings = FakeInterfaceSettings,
    .WinUsb_QueryPipe = FakeQueryPipe,
    .WinUsb_SetPipePolicy = FakeSetPipePolicy,
    .WinUsb_ControlTransfer = FakeControlTransfer,
    .WinUsb_ReadPipe = FakeReadPipe,
    .WinUsb_WritePipe = FakeWritePipe,
};

// Every helper pipe has a 64-byte packet size and interval 0; only type and address vary.
WINUSB_PIPE_INFORMATION Pipe(USBD_PIPE_TYPE type, UCHAR id)
{
    return { type, id, 64, 0 };
}

// The link on [WinUSB over the fake, the simulated adapter's own transport]: the second stands
// for libusb, the stack tried next in the same attempt.
class WinUsbRoad : public ::testing::Test {
protected:
    // gFake must be set before any transport is built or called.
    void SetUp() override
    {
        fake.adapter = adapter.get();
        gFake = &fake;
    }
    // The link goes first so the transport's close still reaches the fake.
    void TearDown() override
    {
        link.reset();
        gFake = nullptr;
    }

    // WinUSB is tried first and the simulated transport second; the link owns both, and nextStack
    // is a raw pointer valid only while the link lives. Without auto ticks or a thread, the test
    // drives every tick.
    void BuildLink()
    {
        TKorvelComm::TTransports transports;
        transports.push_back(std::make_unique<TWinUsbTransport>(kFakeApi));
        auto next = std::make_unique<TSimTransport>(adapter);
        nextStack = next.get();
        transports.push_back(std::move(next));
        TKorvelComm::TOptions options;
        options.autoTick = false;
        options.ownThread = false;
        link = std::make_unique<TKorvelComm>(std::move(transports), options);
    }

    // Ticks until the first open attempt has been made and the adapter's information block
    // read through the stack that opened it.
    void FirstAttempt()
    {
        // Twelve ticks bound the wait; the loop stops as soon as the link polls.
        for (int tick = 0; tick < 12 && link->Phase() != phPoll; ++tick) {
            link->Tick();
            link->WaitIdle();
        }
    }

    std::shared_ptr<TSimAdapter> adapter = std::make_shared<TSimAdapter>();
    TFakeWinUsb fake;
    TSimTransport* nextStack = nullptr;
    std::unique_ptr<TKorvelComm> link;
};

struct TRoadRow {
    const char* name;
    void (*arrange)(TFakeWinUsb& fake);
    bool opened;               // through WinUSB; otherwise on the next stack
    std::vector<int> guids;    // the GUIDs asked for, in order
    uint8_t epIn = 0x81;       // the endpoints of an open through WinUSB
    uint8_t epOut = 0x01;
};

// Lets googletest print the row's name instead of its bytes.
void PrintTo(const TRoadRow& row, std::ostream* os)
{
    *os << row.name;
}

class WinUsbRoadRows : public WinUsbRoad, public ::testing::WithParamInterface<TRoadRow> {};

TEST_P(WinUsbRoadRows, EndsOpenedOrOnTheNextStackWithEveryHandleReleasedOnce)
{
    const TRoadRow& row = GetParam();
    // The row changes the fake before the link exists, so the first open already sees it.
    row.arrange(fake);
    BuildLink();

    FirstAttempt();

    // Every row must reach polling, through WinUSB or through the next stack, which always opens;
    // the rest would mean nothing otherwise.
    ASSERT_EQ(link->Phase(), phPoll) << "the first attempt opened no stack";
    // The same version either way, as both stacks read the same simulated adapter.
    EXPECT_EQ(link->GetAdapterVersion(), 0x0171);
    EXPECT_EQ(fake.guidsAsked, row.guids) << "the WinUSB road was walked once, in GUID order";
    // The message is streamed only when the check fails, so front is called only on a non-empty
    // vector.
    EXPECT_TRUE(fake.argumentFaults.empty()) << fake.argumentFaults.front();
    if (row.opened) {
        EXPECT_EQ(link->Backend(), beWinUsb);
        // Zero attempts shows WinUSB opened on its own without the next stack being tried.
        EXPECT_EQ(nextStack->Attempts(), 0);
        EXPECT_EQ(link->EpIn(), row.epIn);
        EXPECT_EQ(link->EpOut(), row.epOut);
        EXPECT_EQ(fake.openedPath, fake.path);
        // The information block came through the bulk IN pipe found by the scan.
        ASSERT_FALSE(fake.readPipes.empty());
        EXPECT_EQ(fake.readPipes.front(), row.epIn);
        EXPECT_EQ(fake.sets.live.size(), 1u) << "the matched set is held while open";
        EXPECT_EQ(fake.files.live.size(), 1u);
        EXPECT_EQ(fake.winusb.live.size(), 1u);
        EXPECT_TRUE(fake.memory.live.empty()) << "the detail is freed after the copy";
    } else {
        // A failed road must leave everything released before the next stack opens.
        EXPECT_EQ(link->Backend(), beSimulated);
        EXPECT_EQ(nextStack->Attempts(), 1) << "the next stack is tried in the same attempt";
        EXPECT_TRUE(fake.AllReleased()) << "the failed road keeps nothing";
    }

    link.reset(); // closes the adapter

    // Checked in both branches: after closing, nothing of any kind stays live.
    EXPECT_TRUE(fake.AllReleased());
    EXPECT_EQ(fake.StrayReleases(), 0) << "a handle was released twice";
    // Together with no stray release, equal counts mean each handle was released exactly once.
    EXPECT_EQ(fake.sets.released, fake.sets.made);
    EXPECT_EQ(fake.files.released, fake.files.made);
    EXPECT_EQ(fake.winusb.released, fake.winusb.made);
    EXPECT_EQ(fake.memory.released, fake.memory.made);
}

// Index sequences of GUIDs asked for: kFirst stops at the first, kAll walks all three.
const std::vector<int> kFirst { 0 };
const std::vector<int> kAll { 0, 1, 2 };

// Each row sets one condition and the path the road must take.
INSTANTIATE_TEST_SUITE_P(
    Steps, WinUsbRoadRows,
    ::testing::Values(
        TRoadRow { "OpensUnderTheFirstGuid", [](TFakeWinUsb&) {}, true, kFirst },
        TRoadRow { "OpensUnderTheSecondGuid", [](TFakeWinUsb& f) { f.interfaceGuid = 1; }, true,
                   { 0, 1 } },
        TRoadRow { "OpensUnderTheThirdGuid", [](TFakeWinUsb& f) { f.interfaceGuid = 2; }, true,
                   kAll },
        TRoadRow { "NoInterfaceUnderAnyGuid", [](TFakeWinUsb& f) { f.interfaceGuid = -1; },
                   false, kAll },
        TRoadRow { "SetCannotBeBuiltLeavesTheRoadAtOnce",
                   [](TFakeWinUsb& f) { f.fault = fClassDevs; }, false, kFirst },
        TRoadRow { "DetailSizeUnknown", [](TFakeWinUsb& f) { f.fault = fDetailSize; }, false,
                   kFirst },
        TRoadRow { "DetailAllocationFails", [](TFakeWinUsb& f) { f.fault = fAlloc; }, false,
                   kFirst },
        TRoadRow { "DetailFails", [](TFakeWinUsb& f) { f.fault = fDetail; }, false, kFirst },
        TRoadRow { "PathOf2047CharactersOpens",
                   [](TFakeWinUsb& f) { f.path = std::string(2047, 'p'); }, true, kFirst },
        TRoadRow { "PathOf2048CharactersIsNotCutShort",
                   [](TFakeWinUsb& f) { f.path = std::string(2048, 'p'); }, false, kFirst },
        TRoadRow { "FileCannotBeOpened", [](TFakeWinUsb& f) { f.fault = fCreateFile; }, false,
                   kFirst },
        TRoadRow { "InitializeFails", [](TFakeWinUsb& f) { f.fault = fInitialize; }, false,
                   kFirst },
        TRoadRow { "SpeedQueryFails", [](TFakeWinUsb& f) { f.fault = fSpeed; }, false,
                   kFirst },
        TRoadRow { "SettingsQueryFails", [](TFakeWinUsb& f) { f.fault = fSettings; }, false,
                   kFirst },
        TRoadRow { "PipeQueryFails", [](TFakeWinUsb& f) { f.fault = fQueryPipe; }, false,
                   kFirst },
        TRoadRow { "IsochronousPipeFallsThrough",
                   [](TFakeWinUsb& f) { f.pipes.push_back(Pipe(kPipeTypeIsochronous, 0x83)); },
                   false, kFirst },
        TRoadRow { "ControlPipeFallsThrough",
                   [](TFakeWinUsb& f) { f.pipes.insert(f.pipes.begin(),
                                                       Pipe(kPipeTypeControl, 0x00)); },
                   false, kFirst },
        TRoadRow { "InterruptPipeBesideTheBulkPipesIsAccepted",
                   [](TFakeWinUsb& f) { f.pipes.push_back(Pipe(kPipeTypeInterrupt, 0x83)); },
                   true, kFirst },
        TRoadRow { "OnlyInterruptPipesKeepTheAddressesOfTheReset",
                   [](TFakeWinUsb& f) {
                       // No bulk pipe is present, so the expected endpoints are 0x85 and 0x02
                       // rather than the interrupt addresses, the pair the transport-only test
                       // also passes into Open.
                       f.pipes = { Pipe(kPipeTypeInterrupt, 0x81), Pipe(kPipeTypeInterrupt, 0x01) };
                   },
                   true, kFirst, 0x85, 0x02 },
        TRoadRow { "LaterBulkPipeOfADirectionWins",
                   [](TFakeWinUsb& f) {
                       // Two bulk pipes per direction; the later one of each direction is
                       // expected, 0x83 IN and 0x04 OUT.
                       f.pipes = { Pipe(kPipeTypeBulk, 0x81), Pipe(kPipeTypeBulk, 0x02),
                                   Pipe(kPipeTypeBulk, 0x83), Pipe(kPipeTypeBulk, 0x04) };
                   },
                   true, kFirst, 0x83, 0x04 }),
    [](const ::testing::TestParamInfo<TRoadRow>& info) { return std::string(info.param.name); });

// A lost adapter is closed once and found again on the next attempt; the road keeps no handle
// of the first open.
TEST_F(WinUsbRoad, ReopenAfterALossReleasesTheFirstOpenOnce)
{
    BuildLink();
    FirstAttempt();
    ASSERT_EQ(link->Phase(), phPoll);
    ASSERT_EQ(link->Backend(), beWinUsb);
    // Counted so the reopen can be shown to build a new device set.
    const int setsBefore = fake.sets.made;

    adapter->SetFaults(TSimAdapter::fFailPoll); // the adapter stops answering
    // Up to twenty ticks for the link to notice the silent adapter.
    for (int tick = 0; tick < 20 && link->GetLinkStatus() != lkNoAdapter; ++tick) {
        link->Tick();
        link->WaitIdle();
    }
    ASSERT_EQ(link->GetLinkStatus(), lkNoAdapter);
    // The lost adapter's handles are all released before any reopen starts.
    EXPECT_TRUE(fake.AllReleased());

    adapter->SetFaults(TSimAdapter::fNone);
    // Two hundred ticks leave room for the link's wait before it tries again.
    for (int tick = 0; tick < 200 && link->Phase() != phPoll; ++tick) {
        link->Tick();
        link->WaitIdle();
    }
    ASSERT_EQ(link->Phase(), phPoll);
    EXPECT_EQ(link->Backend(), beWinUsb);
    // More sets made shows the reopen walked the road again instead of reusing the first open.
    EXPECT_GT(fake.sets.made, setsBefore);
    EXPECT_EQ(nextStack->Attempts(), 0) << "the next stack was never needed";

    link.reset();
    EXPECT_TRUE(fake.AllReleased());
    EXPECT_EQ(fake.StrayReleases(), 0);
}

// The transport alone: a second close releases nothing, the primitives of a closed transport
// touch nothing, and the bulk pipes get the link's time-outs, each change once.
TEST_F(WinUsbRoad, ClosedTransportAndPipeTimeouts)
{
    // Used without a link; the fixture still points gFake at the fake.
    TWinUsbTransport transport(kFakeApi);
    uint8_t block[12] {};
    uint8_t bytes[64] {};
    // Before Open, each primitive fails and none reaches the fake, which readPipes later confirms.
    EXPECT_FALSE(transport.VendorRequest(0xC0, 1, 0, 0, block, 12, 100));
    EXPECT_EQ(transport.BulkRead(0x81, bytes, 64, 100), -1);
    EXPECT_EQ(transport.BulkWrite(0x01, bytes, 64, 100), -1);

    uint8_t epIn = 0x85, epOut = 0x02;
    ASSERT_EQ(transport.Open(epIn, epOut), TOpenOutcome::Opened);
    EXPECT_STREQ(transport.DevicePath(), fake.path.c_str());

    // Time-outs: the first read sets pipe 0x81 to 100 (call 1), the second read keeps 100 (no
    // call), the write sets 0x01 to 100 (call 2), and the 250 read changes 0x81 (call 3).
    transport.BulkRead(0x81, bytes, 64, 100);
    transport.BulkRead(0x81, bytes, 64, 100);
    transport.BulkWrite(0x01, bytes, 1, 100);
    transport.BulkRead(0x81, bytes, 64, 250);
    EXPECT_EQ(fake.policyCalls, 3) << "a time-out is set when it changes, not at every transfer";
    EXPECT_EQ(fake.timeouts[0x81], 250u);
    EXPECT_EQ(fake.timeouts[0x01], 100u);

    transport.Close();
    // The second close must release nothing, so each count below stays at 1.
    transport.Close();
    EXPECT_TRUE(fake.AllReleased());
    EXPECT_EQ(fake.StrayReleases(), 0);
    EXPECT_EQ(fake.winusb.released, 1);
    EXPECT_EQ(fake.files.released, 1);
    EXPECT_EQ(fake.sets.released, 1);
    EXPECT_EQ(transport.BulkRead(0x81, bytes, 64, 100), -1);
    // Three reads happened while open; neither the reads before Open nor the one after Close add
    // any.
    EXPECT_EQ(fake.readPipes.size(), 3u) << "a closed transport reads nothing";

    // A new open gives every pipe its time-out again: the new handle starts with WinUSB's own.
    ASSERT_EQ(transport.Open(epIn, epOut), TOpenOutcome::Opened);
    // 250 is what pipe 0x81 last had, yet the call is made again, because the new handle starts
    // over.
    transport.BulkRead(0x81, bytes, 64, 250);
    EXPECT_EQ(fake.policyCalls, 4);
}

} // namespace
