// libFuzzer target: arbitrary bytes from the line to the answering side,
// through the identification and the reception of files (the input is the
// script of port reads fuzz_station.h describes). Files land in a scratch
// inbox that is emptied after every input.
#include <memory>

#include "tests/fuzz/fuzz_station.h"

using namespace fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SteppedClock clock;
  FuzzLink link(clock);
  link.AttachPort(std::make_unique<ScriptPort>(data, size, clock));

  Stations stations;
  int32_t index = -1;
  if (link.VerifyCaller(stations.records, 2, index)) link.ReceiveFiles(stations.records[index].inboxDir);
  CheckAndClearInbox();
  return 0;
}
