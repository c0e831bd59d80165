#pragma once

#include "link/TKorvelComm.h"

// The USB stacks of this platform, in the order every open attempt tries them: WinUSB, then
// libusb, on Windows; libusb alone elsewhere.
TKorvelComm::TTransports MakeUsbTransports();
