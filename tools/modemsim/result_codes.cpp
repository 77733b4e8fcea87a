// Verbose texts of the Hayes result codes.
#include "tools/modemsim/result_codes.h"

namespace modemsim {

const char* ResultText(Result result) {
  switch (result) {
    case Result::kOk: return "OK";
    case Result::kConnect: return "CONNECT";
    case Result::kRing: return "RING";
    case Result::kNoCarrier: return "NO CARRIER";
    case Result::kError: return "ERROR";
    case Result::kNoDialtone: return "NO DIALTONE";
    case Result::kBusy: return "BUSY";
    case Result::kNoAnswer: return "NO ANSWER";
    case Result::kRinging: return "RINGING";
  }
  return "ERROR";
}

}  // namespace modemsim
