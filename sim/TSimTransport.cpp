/*
 * Presents the simulated adapter as an in-process USB transport. Open builds a report of one
 * device on bus 0 and hands out endpoints 0x81 and 0x01. The transfer primitives forward control
 * and bulk transfers to the adapter. Atomic flags, which tests may flip from another thread,
 * select the plug state, access denial, set-up failure, delay and one-shot exceptions; the report
 * has its own mutex. Each primitive first runs Delay, then fails as a time-out would if the
 * transport is closed or unplugged.
 */
#include "sim/TSimTransport.h"

#include "sim/TSimAdapter.h"

#include <chrono>
#include <stdexcept>
#include <thread>

TSimTransport::TSimTransport(std::shared_ptr<TSimAdapter> adapter)
    : FAdapter(std::move(adapter))
{
}

// The order is the hook, then the wait, then the exception. `exchange` clears the flag, so only
// one call throws.
void TSimTransport::Delay()
{
    if (FBeforeCall)
        FBeforeCall();
    if (const int ms = FDelayMs.load(); ms > 0) {
        if (FDelayClock)
            FDelayClock(ms);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    if (FThrow.exchange(false))
        throw std::runtime_error("Simulated adapter fault");
}

TUsbReport TSimTransport::LastReport() const
{
    std::lock_guard lock(FReportLock);
    return FReport;
}

TOpenOutcome TSimTransport::Open(uint8_t& epIn, uint8_t& epOut)
{
    if (FBeforeCall)
        FBeforeCall();
    FAttempts.fetch_add(1);
    // The simulated adapter sits on a bus of its own, as the check shows it.
    TUsbReport report;
    report.searched = true;
    TUsbDeviceSeen seen;
    seen.productId = 0x0033;
    seen.port = "0"; // bus 0: no real bus has it
    // Records the device's result in the shared report under its lock and returns `outcome`.
    const auto done = [&](TUsbDeviceSeen::TResult result, const char* error, TOpenOutcome outcome) {
        seen.result = result;
        seen.error = error;
        report.devices.push_back(seen);
        std::lock_guard lock(FReportLock);
        FReport = report;
        return outcome;
    };
    // When unplugged, the report shows a search that found no device.
    if (!FPlugged.load()) {
        std::lock_guard lock(FReportLock);
        FReport = report;
        return TOpenOutcome::NotFound;
    }
    if (FAccessDenied.load())
        return done(TUsbDeviceSeen::TResult::AccessDenied, "LIBUSB_ERROR_ACCESS",
                    TOpenOutcome::AccessDenied);
    // A set-up failure still counts as an open and leaves FOpen true, so a following Close counts
    // a close.
    FOpens.fetch_add(1);
    FOpen.store(true);
    if (FSetupFails.load())
        return done(TUsbDeviceSeen::TResult::Busy, "LIBUSB_ERROR_BUSY", TOpenOutcome::SetupFailed);
    done(TUsbDeviceSeen::TResult::Opened, "", TOpenOutcome::Opened);
    epIn = 0x81;
    epOut = 0x01;
    return TOpenOutcome::Opened;
}

void TSimTransport::Close()
{
    // `exchange` makes a repeated Close count only once.
    if (FOpen.exchange(false))
        FCloses.fetch_add(1);
    if (FThrowOnClose.exchange(false))
        throw std::runtime_error("Simulated fault while closing the adapter");
}

bool TSimTransport::VendorRequest(uint8_t bmRequestType, uint8_t bRequest, uint16_t wValue,
                                  uint16_t wIndex, uint8_t* data, uint16_t wLength,
                                  uint32_t /*timeoutMs*/)
{
    Delay();
    if (!FOpen.load() || !FPlugged.load())
        return false;
    return FAdapter->ControlTransfer(bmRequestType, bRequest, wValue, wIndex, data, wLength) >= 0;
}

int32_t TSimTransport::BulkRead(uint8_t /*endpoint*/, uint8_t* buffer, uint32_t length,
                                uint32_t /*timeoutMs*/)
{
    Delay();
    if (!FOpen.load() || !FPlugged.load())
        return -1;
    const int n = FAdapter->BulkIn(buffer, length);
    // Nothing to deliver means the transfer would run into its time-out.
    return n > 0 ? n : -1;
}

int32_t TSimTransport::BulkWrite(uint8_t /*endpoint*/, const uint8_t* buffer, uint32_t length,
                                 uint32_t /*timeoutMs*/)
{
    Delay();
    if (!FOpen.load() || !FPlugged.load())
        return -1;
    return FAdapter->BulkOut(buffer, length);
}

void TSimTransport::SetPlugged(bool plugged)
{
    FPlugged.store(plugged);
    // Unplugging also resets the adapter's state.
    if (!plugged)
        FAdapter->Reset();
}
