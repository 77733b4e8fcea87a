#include "platform/posix/telnet_stream.h"

namespace brenko {

using namespace telnet;

namespace {

// A subnegotiation of the COM-PORT option is a few bytes; a server that
// never ends one must not grow it without bound.
constexpr size_t kMaxSubnegotiation = 512;

bool IsNegotiation(uint8_t b) { return b == kWill || b == kWont || b == kDo || b == kDont; }

}  // namespace

void TelnetDecoder::AfterIac(uint8_t b, std::vector<uint8_t>& data) {
  if (b == kIac) {
    data.push_back(kIac);
    state_ = State::Data;
  } else if (IsNegotiation(b)) {
    pending_.verb = b;
    state_ = State::Option;
  } else if (b == kSb) {
    state_ = State::SubOption;
  } else {
    state_ = State::Data;  // NOP, GA and the like carry nothing for a port
  }
}

void TelnetDecoder::Feed(const uint8_t* in, size_t n, std::vector<uint8_t>& data,
                         std::vector<TelnetCommand>& commands) {
  for (size_t i = 0; i < n; ++i) {
    const uint8_t b = in[i];
    switch (state_) {
      case State::Data:
        if (b == kIac)
          state_ = State::Iac;
        else
          data.push_back(b);
        break;
      case State::Iac:
        AfterIac(b, data);
        break;
      case State::Option:
        commands.push_back({pending_.verb, b, {}});
        state_ = State::Data;
        break;
      case State::SubOption:
        pending_ = {kSb, b, {}};
        state_ = State::Sub;
        break;
      case State::Sub:
        if (b == kIac)
          state_ = State::SubIac;
        else if (pending_.payload.size() < kMaxSubnegotiation)
          pending_.payload.push_back(b);
        break;
      case State::SubIac:
        if (b == kIac) {
          if (pending_.payload.size() < kMaxSubnegotiation) pending_.payload.push_back(kIac);
          state_ = State::Sub;
          break;
        }
        // IAC SE ends it; any other command after IAC ends it as well
        // (RFC 855 leaves that to the receiver) and then counts itself.
        commands.push_back(pending_);
        pending_ = {};
        if (b == kSe)
          state_ = State::Data;
        else
          AfterIac(b, data);
        break;
    }
  }
}

void AppendEscaped(std::vector<uint8_t>& out, const uint8_t* data, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    out.push_back(data[i]);
    if (data[i] == kIac) out.push_back(kIac);
  }
}

std::vector<uint8_t> NegotiationBytes(uint8_t verb, uint8_t option) { return {kIac, verb, option}; }

std::vector<uint8_t> SubnegotiationBytes(uint8_t option, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> out{kIac, kSb, option};
  AppendEscaped(out, payload.data(), payload.size());
  out.push_back(kIac);
  out.push_back(kSe);
  return out;
}

}  // namespace brenko
