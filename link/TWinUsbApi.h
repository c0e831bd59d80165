/*
 * Gives the WinUSB road one set of names, the winusb namespace, that means the platform's own
 * types and flags on Windows and same-shaped local definitions elsewhere. TWinUsbApi's pointer
 * types are built only from those names, so one transport source compiles on both branches.
 * TWinUsbTransport holds a reference to such a table and makes every platform call through it. The
 * calls have a required order: get the class set, enumerate an interface, read its detail twice,
 * open the file, then initialize WinUSB and query its pipes; they are released in reverse: WinUSB,
 * then the file, then the set.
 */
#pragma once

// The SetupAPI, WinUSB and kernel calls of the WinUSB road, gathered in one table of function
// pointers. On Windows the types are the platform's own and Win32WinUsbApi() binds the real
// functions; elsewhere the same names stand for types of the same shape, so that the road's
// logic builds and runs against a fake table in the tests of any platform.

#ifdef _WIN32
#include <windows.h>
#include <setupapi.h>
#include <winusb.h>
// WINAPI gives each table pointer the platform's calling convention, so the real functions'
// addresses fit the fields in Win32WinUsbApi; elsewhere the macro is empty and a fake uses the
// default convention.
#define BREVON_WINAPI WINAPI
#else
#include <cstddef>
#include <cstdint>
#define BREVON_WINAPI
#endif

namespace winusb {

#ifdef _WIN32

using ::BOOL;
using ::DWORD;
using ::GUID;
using ::HANDLE;
using ::HDEVINFO;
using ::HLOCAL;
using ::HWND;
using ::LPOVERLAPPED;
using ::LPSECURITY_ATTRIBUTES;
using ::PSP_DEVINFO_DATA;
using ::SIZE_T;
using ::SP_DEVICE_INTERFACE_DATA;
using ::SP_DEVICE_INTERFACE_DETAIL_DATA_A;
using ::UCHAR;
using ::UINT;
using ::ULONG;
using ::USB_INTERFACE_DESCRIPTOR;
using ::USBD_PIPE_TYPE;
using ::USHORT;
using ::WINUSB_INTERFACE_HANDLE;
using ::WINUSB_PIPE_INFORMATION;
using ::WINUSB_SETUP_PACKET;

// A function rather than a constant, because INVALID_HANDLE_VALUE is a cast of -1 to a pointer and
// cannot be constexpr; the transport's IsValid rejects both this value and nullptr.
inline HANDLE InvalidHandle() { return INVALID_HANDLE_VALUE; }

constexpr DWORD kDigcfPresent = DIGCF_PRESENT;
constexpr DWORD kDigcfDeviceInterface = DIGCF_DEVICEINTERFACE;
constexpr DWORD kGenericRead = GENERIC_READ;
constexpr DWORD kGenericWrite = GENERIC_WRITE;
constexpr DWORD kFileShareRead = FILE_SHARE_READ;
constexpr DWORD kFileShareWrite = FILE_SHARE_WRITE;
constexpr DWORD kOpenExisting = OPEN_EXISTING;
constexpr DWORD kFileAttributeNormal = FILE_ATTRIBUTE_NORMAL;
constexpr DWORD kFileFlagOverlapped = FILE_FLAG_OVERLAPPED;
constexpr UINT kLmemFixed = LMEM_FIXED;
constexpr ULONG kDeviceSpeed = DEVICE_SPEED;
constexpr ULONG kPipeTransferTimeout = PIPE_TRANSFER_TIMEOUT;
constexpr USBD_PIPE_TYPE kPipeTypeControl = UsbdPipeTypeControl;
constexpr USBD_PIPE_TYPE kPipeTypeIsochronous = UsbdPipeTypeIsochronous;
constexpr USBD_PIPE_TYPE kPipeTypeBulk = UsbdPipeTypeBulk;
constexpr USBD_PIPE_TYPE kPipeTypeInterrupt = UsbdPipeTypeInterrupt;

#else

// Windows' integer types are 32 bits wide on every Windows ABI (LLP64), whatever `long` is here.
using BOOL = int;
using DWORD = uint32_t;
using ULONG = uint32_t;
using UINT = unsigned int;
using UCHAR = unsigned char;
using USHORT = uint16_t;
using SIZE_T = size_t;
using HANDLE = void*;
using HDEVINFO = void*;
using HLOCAL = void*;
using HWND = struct HWND__*;
using WINUSB_INTERFACE_HANDLE = void*;
using LPOVERLAPPED = struct OVERLAPPED*;
using LPSECURITY_ATTRIBUTES = struct SECURITY_ATTRIBUTES*;
using PSP_DEVINFO_DATA = struct SP_DEVINFO_DATA*;

// Same members and layout as the platform's GUID, so kInterfaceGuids' initializers compile
// unchanged on both branches.
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};

struct SP_DEVICE_INTERFACE_DATA {
    DWORD cbSize;
    GUID InterfaceClassGuid;
    DWORD Flags;
    // Pointer-wide like the platform's field, so the sizeof the transport stores in cbSize follows
    // the build's pointer width.
    uintptr_t Reserved;
};

struct SP_DEVICE_INTERFACE_DETAIL_DATA_A {
    DWORD cbSize;
    // ReadDevicePath finds this field with offsetof and allocates the size SetupAPI reports, so
    // the path may run well past one character; a reported size not above that offset is refused.
    char DevicePath[1]; // as long as the detail's size says
};

// VendorRequest builds this with brace initialization in declaration order, so the member order
// must not change.
struct WINUSB_SETUP_PACKET {
    UCHAR RequestType;
    UCHAR Request;
    USHORT Value;
    USHORT Index;
    USHORT Length;
};

// Values 0 to 3 in this order; InitializeWinUsb accepts only bulk and interrupt pipes and fails
// the open on the other two.
enum USBD_PIPE_TYPE {
    UsbdPipeTypeControl,
    UsbdPipeTypeIsochronous,
    UsbdPipeTypeBulk,
    UsbdPipeTypeInterrupt,
};

struct WINUSB_PIPE_INFORMATION {
    USBD_PIPE_TYPE PipeType;
    UCHAR PipeId;
    USHORT MaximumPacketSize;
    UCHAR Interval;
};

struct USB_INTERFACE_DESCRIPTOR {
    UCHAR bLength;
    UCHAR bDescriptorType;
    UCHAR bInterfaceNumber;
    UCHAR bAlternateSetting;
    UCHAR bNumEndpoints;
    UCHAR bInterfaceClass;
    UCHAR bInterfaceSubClass;
    UCHAR bInterfaceProtocol;
    UCHAR iInterface;
};

// All bits set, the pattern of -1 as a pointer, so a fake that returns InvalidHandle() from
// CreateFileA or SetupDiGetClassDevsA makes the open fail as on Windows.
inline HANDLE InvalidHandle() { return reinterpret_cast<HANDLE>(~uintptr_t(0)); }

constexpr DWORD kDigcfPresent = 0x00000002;
constexpr DWORD kDigcfDeviceInterface = 0x00000010;
constexpr DWORD kGenericRead = 0x80000000;
constexpr DWORD kGenericWrite = 0x40000000;
constexpr DWORD kFileShareRead = 0x00000001;
constexpr DWORD kFileShareWrite = 0x00000002;
constexpr DWORD kOpenExisting = 3;
constexpr DWORD kFileAttributeNormal = 0x00000080;
constexpr DWORD kFileFlagOverlapped = 0x40000000;
constexpr UINT kLmemFixed = 0;
constexpr ULONG kDeviceSpeed = 1;
constexpr ULONG kPipeTransferTimeout = 3;
constexpr USBD_PIPE_TYPE kPipeTypeControl = UsbdPipeTypeControl;
constexpr USBD_PIPE_TYPE kPipeTypeIsochronous = UsbdPipeTypeIsochronous;
constexpr USBD_PIPE_TYPE kPipeTypeBulk = UsbdPipeTypeBulk;
constexpr USBD_PIPE_TYPE kPipeTypeInterrupt = UsbdPipeTypeInterrupt;

#endif

} // namespace winusb

// The calls the WinUSB road makes, each with the platform function's own signature.
struct TWinUsbApi {
    using BOOL = winusb::BOOL;
    using DWORD = winusb::DWORD;
    using ULONG = winusb::ULONG;
    using UCHAR = winusb::UCHAR;
    using HANDLE = winusb::HANDLE;
    using HDEVINFO = winusb::HDEVINFO;
    using WINUSB_INTERFACE_HANDLE = winusb::WINUSB_INTERFACE_HANDLE;

    // The set it returns must go back through SetupDiDestroyDeviceInfoList; FindInterface keeps
    // the set only when an interface was found in it.
    HDEVINFO(BREVON_WINAPI* SetupDiGetClassDevsA)(const winusb::GUID* classGuid,
                                                  const char* enumerator, winusb::HWND parent,
                                                  DWORD flags);
    BOOL(BREVON_WINAPI* SetupDiEnumDeviceInterfaces)(HDEVINFO set, winusb::PSP_DEVINFO_DATA info,
                                                     const winusb::GUID* interfaceGuid,
                                                     DWORD memberIndex,
                                                     winusb::SP_DEVICE_INTERFACE_DATA* data);
    // Called twice by ReadDevicePath: first with no buffer and size 0 only to learn requiredSize,
    // then with a buffer of that size.
    BOOL(BREVON_WINAPI* SetupDiGetDeviceInterfaceDetailA)(
        HDEVINFO set, winusb::SP_DEVICE_INTERFACE_DATA* data,
        winusb::SP_DEVICE_INTERFACE_DETAIL_DATA_A* detail, DWORD detailSize, DWORD* requiredSize,
        winusb::PSP_DEVINFO_DATA info);
    BOOL(BREVON_WINAPI* SetupDiDestroyDeviceInfoList)(HDEVINFO set);

    // Allocates the detail buffer; ReadDevicePath frees it with LocalFree on both the success and
    // failure paths.
    winusb::HLOCAL(BREVON_WINAPI* LocalAlloc)(winusb::UINT flags, winusb::SIZE_T bytes);
    winusb::HLOCAL(BREVON_WINAPI* LocalFree)(winusb::HLOCAL memory);
    HANDLE(BREVON_WINAPI* CreateFileA)(const char* path, DWORD access, DWORD share,
                                       winusb::LPSECURITY_ATTRIBUTES security, DWORD disposition,
                                       DWORD flags, HANDLE templateFile);
    BOOL(BREVON_WINAPI* CloseHandle)(HANDLE handle);
    // Read by Fail and the transfer warnings straight after the failing call, before any other
    // table call can change it.
    DWORD(BREVON_WINAPI* GetLastError)();

    // The interface handle made here must be freed with WinUsb_Free before the file handle is
    // closed, the order Close keeps.
    BOOL(BREVON_WINAPI* WinUsb_Initialize)(HANDLE device, WINUSB_INTERFACE_HANDLE* iface);
    BOOL(BREVON_WINAPI* WinUsb_Free)(WINUSB_INTERFACE_HANDLE iface);
    BOOL(BREVON_WINAPI* WinUsb_QueryDeviceInformation)(WINUSB_INTERFACE_HANDLE iface,
                                                       ULONG informationType, ULONG* bufferLength,
                                                       void* buffer);
    BOOL(BREVON_WINAPI* WinUsb_QueryInterfaceSettings)(
        WINUSB_INTERFACE_HANDLE iface, UCHAR alternateSetting,
        winusb::USB_INTERFACE_DESCRIPTOR* descriptor);
    BOOL(BREVON_WINAPI* WinUsb_QueryPipe)(WINUSB_INTERFACE_HANDLE iface,
                                          UCHAR alternateSetting, UCHAR pipeIndex,
                                          winusb::WINUSB_PIPE_INFORMATION* pipe);
    // Takes the value by pointer with its byte length; ApplyTimeout passes a ULONG of milliseconds
    // under kPipeTransferTimeout.
    BOOL(BREVON_WINAPI* WinUsb_SetPipePolicy)(WINUSB_INTERFACE_HANDLE iface, UCHAR pipeId,
                                              ULONG policyType, ULONG valueLength, void* value);
    // The setup packet goes by value; every caller passes a null OVERLAPPED, so each call waits
    // for the transfer to end.
    BOOL(BREVON_WINAPI* WinUsb_ControlTransfer)(WINUSB_INTERFACE_HANDLE iface,
                                                winusb::WINUSB_SETUP_PACKET setup, UCHAR* buffer,
                                                ULONG bufferLength, ULONG* transferred,
                                                winusb::LPOVERLAPPED overlapped);
    BOOL(BREVON_WINAPI* WinUsb_ReadPipe)(WINUSB_INTERFACE_HANDLE iface, UCHAR pipeId,
                                         UCHAR* buffer, ULONG bufferLength, ULONG* transferred,
                                         winusb::LPOVERLAPPED overlapped);
    // The buffer is not const even though a write only reads it, so BulkWrite casts away const to
    // pass its caller's data.
    BOOL(BREVON_WINAPI* WinUsb_WritePipe)(WINUSB_INTERFACE_HANDLE iface, UCHAR pipeId,
                                          UCHAR* buffer, ULONG bufferLength, ULONG* transferred,
                                          winusb::LPOVERLAPPED overlapped);
};

#ifdef _WIN32
// The table of the real functions of setupapi, winusb and kernel32.
const TWinUsbApi& Win32WinUsbApi();
#endif
