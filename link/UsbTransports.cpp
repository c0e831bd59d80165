/*
 * Builds the transport list in try order: on Windows WinUSB goes in before libusb, which every
 * build adds last.
 */
#include "link/UsbTransports.h"

#include "link/TLibusbTransport.h"
#ifdef _WIN32
#include "link/TWinUsbTransport.h"
#endif

TKorvelComm::TTransports MakeUsbTransports()
{
    TKorvelComm::TTransports transports;
#ifdef _WIN32
    transports.push_back(std::make_unique<TWinUsbTransport>());
#endif
    transports.push_back(std::make_unique<TLibusbTransport>());
    return transports;
}
