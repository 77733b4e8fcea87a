// Opening the port by its stored name, with the line settings of the stored
// configuration and the time-outs every exchange on it counts on.
#include "link/line/serial_params.h"
#include "link/modem_link.h"

namespace brenko {

bool ModemLink::OpenPort(const char* portName, const uint8_t* commConfig) {
  std::unique_ptr<SerialPort> device = OpenSerialDevice(portName, programDir_, &portTrouble);
  if (!device) {
    portOpen = false;
    return false;
  }
  portTrouble.clear();
  device->Configure(SerialParamsFromCommConfig(commConfig));
  UseLineTimeouts(*device);
  device->Flush();
  AttachPort(std::move(device));
  return true;
}

void ModemLink::UseLineTimeouts(SerialPort& device) {
  timeouts = device.GetTimeouts();
  timeouts.readInterval = 50;
  timeouts.readTotalMultiplier = 1;
  timeouts.readTotalConstant = 50;
  timeouts.writeTotalMultiplier = 1;
  timeouts.writeTotalConstant = 50;
  device.SetTimeouts(timeouts);
}

}  // namespace brenko
