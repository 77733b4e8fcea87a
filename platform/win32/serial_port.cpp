// Serial devices on Win32: CreateFileA, SetCommState, SetCommTimeouts.
#include "platform/serial_port.h"

std::unique_ptr<SerialPort> OpenSerialDevice(const char*) { return nullptr; }
