// The telnet byte stream an RFC 2217 port speaks (RFC 854, 855): data bytes
// with IAC (0xFF) doubled, and commands and subnegotiations among them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace brenko {

namespace telnet {
constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250, kSe = 240;
constexpr uint8_t kBinary = 0, kSuppressGoAhead = 3, kComPort = 44;
}  // namespace telnet

// A command out of the stream: WILL/WONT/DO/DONT with its option, or a
// subnegotiation (verb SB) with its bytes, IAC pairs already undone.
struct TelnetCommand {
  uint8_t verb = 0;
  uint8_t option = 0;
  std::vector<uint8_t> payload;
  bool operator==(const TelnetCommand& o) const {
    return verb == o.verb && option == o.option && payload == o.payload;
  }
};

// Splits what the server sends into data and commands. It keeps its place
// between calls, so an IAC at the end of one read pairs with the byte that
// starts the next.
class TelnetDecoder {
 public:
  void Feed(const uint8_t* in, size_t n, std::vector<uint8_t>& data, std::vector<TelnetCommand>& commands);

 private:
  enum class State { Data, Iac, Option, SubOption, Sub, SubIac };
  void AfterIac(uint8_t b, std::vector<uint8_t>& data);

  State state_ = State::Data;
  TelnetCommand pending_;
};

// `n` data bytes as they go on the wire: each 0xFF doubled.
void AppendEscaped(std::vector<uint8_t>& out, const uint8_t* data, size_t n);
// IAC verb option.
std::vector<uint8_t> NegotiationBytes(uint8_t verb, uint8_t option);
// IAC SB option payload IAC SE, the payload escaped.
std::vector<uint8_t> SubnegotiationBytes(uint8_t option, const std::vector<uint8_t>& payload);

}  // namespace brenko
