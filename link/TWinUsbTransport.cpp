#include "link/TWinUsbTransport.h"

#include "link/LinkLog.h"
#include "link/TAdapterProtocol.h"

#include <climits>
#include <cstddef>
#include <cstring>

using namespace winusb;

namespace {

bool IsValid(HANDLE handle)
{
    return handle != nullptr && handle != InvalidHandle();
}

// Index of a bulk pipe in the table of time-outs: the endpoint number, IN pipes after OUT ones.
size_t PipeSlot(uint8_t endpoint)
{
    return (endpoint & 0x0F) + ((endpoint & 0x80) ? 16 : 0);
}

} // namespace

TWinUsbTransport::TWinUsbTransport(const TWinUsbApi& api)
    : FApi(api)
    , FDevInfo(InvalidHandle())
    , FDevice(InvalidHandle())
{
    FPipeTimeouts.fill(kNoTimeout);
}

TWinUsbTransport::~TWinUsbTransport()
{
    Close();
}

TOpenOutcome TWinUsbTransport::Open(uint8_t& epIn, uint8_t& epOut)
{
    Close(); // what a previous open still holds is released, not leaked
    if (!FindInterface())
        return TOpenOutcome::NotFound; // no interface under any GUID: the plain "no adapter"
    if (!ReadDevicePath() || !OpenDevice() || !InitializeWinUsb(epIn, epOut)) {
        Close();
        return TOpenOutcome::NotFound;
    }
    FLastFailure = nullptr;
    return TOpenOutcome::Opened;
}

// The first of the GUIDs with an interface at member index 0; its set stays held.
bool TWinUsbTransport::FindInterface()
{
    for (const GUID& guid : kInterfaceGuids) {
        const HDEVINFO set = FApi.SetupDiGetClassDevsA(&guid, nullptr, nullptr,
                                                       kDigcfPresent | kDigcfDeviceInterface);
        if (!IsValid(set)) {
            // A set is built even for a GUID nobody registered: a failure here is the system's,
            // and the other GUIDs would fare no better.
            Fail("SetupDiGetClassDevsA");
            return false;
        }
        FInterfaceData = {};
        FInterfaceData.cbSize = sizeof(FInterfaceData);
        if (FApi.SetupDiEnumDeviceInterfaces(set, nullptr, &guid, 0, &FInterfaceData)) {
            FDevInfo = set;
            return true;
        }
        FApi.SetupDiDestroyDeviceInfoList(set);
    }
    FLastFailure = nullptr;
    return false;
}

// The interface's device path, asked for in two calls: the first learns the detail's size.
bool TWinUsbTransport::ReadDevicePath()
{
    DWORD required = 0;
    // Fails by design (the buffer is too small); only the size it reports counts.
    FApi.SetupDiGetDeviceInterfaceDetailA(FDevInfo, &FInterfaceData, nullptr, 0, &required,
                                          nullptr);
    constexpr size_t kPathOffset = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);
    if (required <= kPathOffset) {
        Fail("SetupDiGetDeviceInterfaceDetailA (size)");
        return false;
    }
    auto* detail =
        static_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(FApi.LocalAlloc(kLmemFixed, required));
    if (!detail) {
        Fail("LocalAlloc");
        return false;
    }
    // The fixed size of the structure, not the buffer's: the call checks it against its own.
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    bool copied = false;
    if (!FApi.SetupDiGetDeviceInterfaceDetailA(FDevInfo, &FInterfaceData, detail, required,
                                               nullptr, nullptr)) {
        Fail("SetupDiGetDeviceInterfaceDetailA");
    } else {
        // The path ends inside the buffer, and fits the field with its zero; a path that does
        // not is not cut short, since a shortened path names another device or none.
        const char* path = detail->DevicePath;
        const size_t length = strnlen(path, required - kPathOffset);
        if (length == required - kPathOffset || length >= size_t(kDevicePathSize)) {
            Fail("device path too long");
        } else {
            std::memcpy(FDevicePath.data(), path, length);
            FDevicePath[length] = '\0';
            copied = true;
        }
    }
    FApi.LocalFree(detail);
    return copied;
}

bool TWinUsbTransport::OpenDevice()
{
    // WinUSB wants its file opened for overlapped I/O; the transfers below still pass no
    // OVERLAPPED structure and so wait for their end.
    FDevice = FApi.CreateFileA(FDevicePath.data(), kGenericRead | kGenericWrite,
                               kFileShareRead | kFileShareWrite, nullptr, kOpenExisting,
                               kFileAttributeNormal | kFileFlagOverlapped, nullptr);
    if (IsValid(FDevice))
        return true;
    FDevice = InvalidHandle();
    Fail("CreateFileA");
    return false;
}

// WinUSB on the open file, then the pipes of alternate setting 0. The endpoints are given to the
// caller only when every pipe was accepted.
bool TWinUsbTransport::InitializeWinUsb(uint8_t& epIn, uint8_t& epOut)
{
    WINUSB_INTERFACE_HANDLE handle = nullptr;
    if (!FApi.WinUsb_Initialize(FDevice, &handle) || !handle) {
        Fail("WinUsb_Initialize");
        return false;
    }
    FWinUsb = handle;
    UCHAR speed = 0; // asked for as a check that WinUSB talks to the device; not used
    ULONG speedLength = sizeof(speed);
    if (!FApi.WinUsb_QueryDeviceInformation(FWinUsb, kDeviceSpeed, &speedLength, &speed)) {
        Fail("WinUsb_QueryDeviceInformation");
        return false;
    }
    USB_INTERFACE_DESCRIPTOR setting {};
    if (!FApi.WinUsb_QueryInterfaceSettings(FWinUsb, 0, &setting)) {
        Fail("WinUsb_QueryInterfaceSettings");
        return false;
    }
    uint8_t in = epIn;
    uint8_t out = epOut;
    for (UCHAR index = 0; index < setting.bNumEndpoints; ++index) {
        WINUSB_PIPE_INFORMATION pipe {};
        if (!FApi.WinUsb_QueryPipe(FWinUsb, 0, index, &pipe)) {
            Fail("WinUsb_QueryPipe");
            return false;
        }
        if (pipe.PipeType == kPipeTypeBulk) {
            // A later pipe of the same direction wins.
            if (pipe.PipeId & 0x80)
                in = pipe.PipeId;
            else
                out = pipe.PipeId;
        } else if (pipe.PipeType != kPipeTypeInterrupt) {
            Fail("a control or isochronous pipe");
            return false;
        }
    }
    epIn = in;
    epOut = out;
    FPipeTimeouts.fill(kNoTimeout);
    return true;
}

// An open is retried every second while it fails: the first failure at a step is a warning, its
// repetitions are debug lines.
void TWinUsbTransport::Fail(const char* step)
{
    const DWORD error = FApi.GetLastError();
    const bool repeated = FLastFailure == step;
    FLastFailure = step;
    const char* format = "WinUSB open failed at %s (Windows error %lu); trying libusb";
    if (repeated)
        qCDebug(lcUsb, format, step, static_cast<unsigned long>(error));
    else
        qCWarning(lcUsb, format, step, static_cast<unsigned long>(error));
}

void TWinUsbTransport::Close()
{
    // The WinUSB handle goes before the file it was made on.
    if (FWinUsb) {
        FApi.WinUsb_Free(FWinUsb);
        FWinUsb = nullptr;
    }
    if (IsValid(FDevice)) {
        FApi.CloseHandle(FDevice);
        FDevice = InvalidHandle();
    }
    if (IsValid(FDevInfo)) {
        FApi.SetupDiDestroyDeviceInfoList(FDevInfo);
        FDevInfo = InvalidHandle();
    }
}

bool TWinUsbTransport::VendorRequest(uint8_t bmRequestType, uint8_t bRequest, uint16_t wValue,
                                     uint16_t wIndex, uint8_t* data, uint16_t wLength,
                                     uint32_t /*timeoutMs*/)
{
    if (!FWinUsb)
        return false;
    // The block is the data stage in either direction; the count moved is not compared.
    const WINUSB_SETUP_PACKET setup { bmRequestType, bRequest, wValue, wIndex, wLength };
    ULONG moved = 0;
    if (FApi.WinUsb_ControlTransfer(FWinUsb, setup, data, wLength, &moved, nullptr))
        return true;
    qCWarning(lcUsb,
              "WinUsb_ControlTransfer %s (request %u, type 0x%02x, %u bytes) failed: "
              "Windows error %lu",
              AdapterRequestName(bRequest), unsigned(bRequest), unsigned(bmRequestType),
              unsigned(wLength), static_cast<unsigned long>(FApi.GetLastError()));
    return false;
}

void TWinUsbTransport::ApplyTimeout(uint8_t endpoint, uint32_t timeoutMs)
{
    uint32_t& current = FPipeTimeouts[PipeSlot(endpoint)];
    if (current == timeoutMs)
        return;
    // Tried once per change: a pipe that refuses the policy is not asked again at every read.
    current = timeoutMs;
    ULONG value = timeoutMs;
    if (!FApi.WinUsb_SetPipePolicy(FWinUsb, endpoint, kPipeTransferTimeout, sizeof(value),
                                   &value))
        qCWarning(lcUsb, "WinUsb_SetPipePolicy of a %u ms time-out on pipe 0x%02x failed: "
                  "Windows error %lu",
                  unsigned(timeoutMs), unsigned(endpoint),
                  static_cast<unsigned long>(FApi.GetLastError()));
}

int32_t TWinUsbTransport::BulkRead(uint8_t endpoint, uint8_t* buffer, uint32_t length,
                                   uint32_t timeoutMs)
{
    if (!FWinUsb || length > uint32_t(INT32_MAX))
        return -1;
    ApplyTimeout(endpoint, timeoutMs);
    ULONG moved = 0;
    if (FApi.WinUsb_ReadPipe(FWinUsb, endpoint, buffer, length, &moved, nullptr))
        return int32_t(moved);
    qCWarning(lcUsb, "WinUsb_ReadPipe on pipe 0x%02x (%u bytes) failed: Windows error %lu",
              unsigned(endpoint), unsigned(length),
              static_cast<unsigned long>(FApi.GetLastError()));
    return -1;
}

int32_t TWinUsbTransport::BulkWrite(uint8_t endpoint, const uint8_t* buffer, uint32_t length,
                                    uint32_t timeoutMs)
{
    if (!FWinUsb || length > uint32_t(INT32_MAX))
        return -1;
    ApplyTimeout(endpoint, timeoutMs);
    ULONG moved = 0;
    // WinUSB only reads the buffer of an OUT transfer.
    if (FApi.WinUsb_WritePipe(FWinUsb, endpoint, const_cast<uint8_t*>(buffer), length, &moved,
                              nullptr))
        return int32_t(moved);
    qCWarning(lcUsb, "WinUsb_WritePipe on pipe 0x%02x (%u bytes) failed: Windows error %lu",
              unsigned(endpoint), unsigned(length),
              static_cast<unsigned long>(FApi.GetLastError()));
    return -1;
}

#ifdef _WIN32
const TWinUsbApi& Win32WinUsbApi()
{
    static const TWinUsbApi api {
        .SetupDiGetClassDevsA = &::SetupDiGetClassDevsA,
        .SetupDiEnumDeviceInterfaces = &::SetupDiEnumDeviceInterfaces,
        .SetupDiGetDeviceInterfaceDetailA = &::SetupDiGetDeviceInterfaceDetailA,
        .SetupDiDestroyDeviceInfoList = &::SetupDiDestroyDeviceInfoList,
        .LocalAlloc = &::LocalAlloc,
        .LocalFree = &::LocalFree,
        .CreateFileA = &::CreateFileA,
        .CloseHandle = &::CloseHandle,
        .GetLastError = &::GetLastError,
        .WinUsb_Initialize = &::WinUsb_Initialize,
        .WinUsb_Free = &::WinUsb_Free,
        .WinUsb_QueryDeviceInformation = &::WinUsb_QueryDeviceInformation,
        .WinUsb_QueryInterfaceSettings = &::WinUsb_QueryInterfaceSettings,
        .WinUsb_QueryPipe = &::WinUsb_QueryPipe,
        .WinUsb_SetPipePolicy = &::WinUsb_SetPipePolicy,
        .WinUsb_ControlTransfer = &::WinUsb_ControlTransfer,
        .WinUsb_ReadPipe = &::WinUsb_ReadPipe,
        .WinUsb_WritePipe = &::WinUsb_WritePipe,
    };
    return api;
}
#endif
