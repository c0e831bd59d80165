#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the last search for the adapter on one USB stack found, for the connection check: each
// device with the adapter's ids, where it sits and what opening it gave.
struct TUsbDeviceSeen {
    enum class TResult {
        Opened,       // opened and set up
        AccessDenied, // this user may not open it (Linux: no udev rule)
        Busy,         // another program holds it
        NoDriver,     // no driver this stack can use is bound to it (Windows: no WinUSB)
        Failed,       // any other error; `error` names it
        NotTried,     // found, but another device was opened first
    };
    uint16_t productId = 0;
    int bus = 0;
    std::string port;  // "1-2.3": the bus, then the port numbers from the root
    TResult result = TResult::NotTried;
    std::string error; // the stack's name of the error, empty when opened
};

struct TUsbReport {
    bool searched = false;       // a search was made at all
    std::string listError;       // the devices could not be listed: why
    std::vector<TUsbDeviceSeen> devices;
};
