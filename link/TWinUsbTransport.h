#pragma once

#include "link/TUsbTransport.h"
#include "link/TWinUsbApi.h"

#include <array>
#include <cstdint>

// The KORVEL-CONNECT adapter through WinUSB, found by SetupAPI under one of the adapter's three
// device-interface GUIDs. Every platform call goes through a TWinUsbApi table: the real one on
// Windows, a fake in the tests. Any failure on the way leaves the adapter not found, so that the
// link tries the next stack (libusb) in the same open attempt; whatever the failed road had
// opened is released before that.
//
// Open holds three handles until Close: the device information set, the device file and the
// WinUSB interface handle. Close releases each once and forgets it.
//
// The bulk pipes run with the link's time-outs, set as the pipe's transfer time-out policy when
// it changes: WinUSB's own default for a bulk pipe is to wait for ever, which would hold the
// link thread on an adapter that stopped answering. The default pipe keeps WinUSB's own limit.
class TWinUsbTransport : public TUsbTransport {
public:
    // A device path holds at most 2047 characters and its terminating zero.
    static constexpr int kDevicePathSize = 2048;
    // The adapter's device-interface GUIDs, in the order tried.
    static constexpr std::array<winusb::GUID, 3> kInterfaceGuids { {
        { 0xEB781AAF, 0x9C70, 0x4523, { 0xA5, 0xDF, 0x64, 0x2A, 0x87, 0xEC, 0xA5, 0x67 } },
        { 0x50C76B6F, 0xC2F4, 0x4205, { 0x95, 0xBA, 0xC3, 0xB5, 0xE4, 0x04, 0x8C, 0xC1 } },
        { 0x88BAE032, 0x5A81, 0x49F0, { 0xBC, 0x3D, 0xA4, 0xFF, 0x13, 0x82, 0x16, 0xD6 } },
    } };

    // `api` must outlive the transport.
    explicit TWinUsbTransport(const TWinUsbApi& api);
#ifdef _WIN32
    TWinUsbTransport() : TWinUsbTransport(Win32WinUsbApi()) {}
#endif
    ~TWinUsbTransport() override;
    TWinUsbTransport(const TWinUsbTransport&) = delete;
    TWinUsbTransport& operator=(const TWinUsbTransport&) = delete;

    TUsbBackend Kind() const override { return beWinUsb; }
    // Opened, or NotFound after any failure (the next stack is tried).
    TOpenOutcome Open(uint8_t& epIn, uint8_t& epOut) override;
    void Close() override;
    bool VendorRequest(uint8_t bmRequestType, uint8_t bRequest, uint16_t wValue, uint16_t wIndex,
                       uint8_t* data, uint16_t wLength, uint32_t timeoutMs) override;
    int32_t BulkRead(uint8_t endpoint, uint8_t* buffer, uint32_t length,
                     uint32_t timeoutMs) override;
    int32_t BulkWrite(uint8_t endpoint, const uint8_t* buffer, uint32_t length,
                      uint32_t timeoutMs) override;

    // The path of the interface found by the last open that got that far.
    const char* DevicePath() const { return FDevicePath.data(); }

private:
    bool FindInterface();
    bool ReadDevicePath();
    bool OpenDevice();
    bool InitializeWinUsb(uint8_t& epIn, uint8_t& epOut);
    void Fail(const char* step);
    void ApplyTimeout(uint8_t endpoint, uint32_t timeoutMs);

    const TWinUsbApi& FApi;
    winusb::HDEVINFO FDevInfo;                        // the set the interface was found in
    winusb::SP_DEVICE_INTERFACE_DATA FInterfaceData {}; // the interface at member index 0
    std::array<char, kDevicePathSize> FDevicePath {};
    winusb::HANDLE FDevice;                           // the device path opened as a file
    winusb::WINUSB_INTERFACE_HANDLE FWinUsb = nullptr;
    const char* FLastFailure = nullptr; // the step the last failed open stopped at
    // The transfer time-out each bulk pipe was last given, by direction and endpoint number.
    static constexpr uint32_t kNoTimeout = UINT32_MAX;
    std::array<uint32_t, 32> FPipeTimeouts {};
};
