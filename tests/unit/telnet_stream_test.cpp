// The telnet stream of a network serial port: data bytes out of every way
// the server may send them, however the reads cut the stream.
#include "platform/posix/telnet_stream.h"

#include <gtest/gtest.h>

#include <vector>

namespace brenko {
namespace {

using namespace telnet;
using Bytes = std::vector<uint8_t>;

// Checks both directions of the telnet coding: a table of wire bytes with the data and commands
// they must yield, and the escaping of outgoing bytes. Each table case goes through TelnetDecoder
// under many cuttings of the stream. The decoder remembers an unfinished command or IAC pair
// between Feed calls, and each Feed appends to the same data and command lists, so one decoder
// must see all reads of a stream in order.
struct Case {
  const char* what;
  Bytes wire;
  Bytes data;
  std::vector<TelnetCommand> commands;
};

const std::vector<Case>& Cases() {
  // After a negotiation verb the next byte is the option whatever its value, so an IAC there means
  // option 255 and is not half of a pair. A subnegotiation interrupted by another command is still
  // reported, with the payload gathered so far, before that command.
  static const std::vector<Case> cases = {
      {"plain bytes", {1, 2, 3}, {1, 2, 3}, {}},
      {"a doubled IAC is one 0xFF", {kIac, kIac}, {0xFF}, {}},
      {"a run of 0xFF", {kIac, kIac, kIac, kIac, kIac, kIac, 7}, {0xFF, 0xFF, 0xFF, 7}, {}},
      {"IAC before the byte 0xFE as data", {kIac, kIac, 0xFE, kIac, kIac}, {0xFF, 0xFE, 0xFF}, {}},
      {"negotiations among data",
       {'a', kIac, kDo, kComPort, 'b', kIac, kWill, kBinary, 'c'},
       {'a', 'b', 'c'},
       {{kDo, kComPort, {}}, {kWill, kBinary, {}}}},
      {"an option numbered 255", {kIac, kDont, kIac, 9}, {9}, {{kDont, 255, {}}}},
      {"a subnegotiation with a doubled IAC inside",
       {1, kIac, kSb, kComPort, 101, 0, kIac, kIac, 0, 0, kIac, kSe, 2},
       {1, 2},
       {{kSb, kComPort, {101, 0, 0xFF, 0, 0}}}},
      {"NOP and GA carry nothing", {kIac, 241, 5, kIac, 249, 6}, {5, 6}, {}},
      {"a subnegotiation cut short by another command",
       {kIac, kSb, kComPort, 107, 0x30, kIac, kWill, kSuppressGoAhead, 8},
       {8},
       {{kSb, kComPort, {107, 0x30}}, {kWill, kSuppressGoAhead, {}}}},
      {"the bytes 0xF0..0xFE as data", {0xF0, 0xFA, 0xFB, 0xFE}, {0xF0, 0xFA, 0xFB, 0xFE}, {}},
  };
  return cases;
}

// Every way to cut `wire` into two reads, and one byte a read.
std::vector<std::vector<Bytes>> Cuttings(const Bytes& wire) {
  std::vector<std::vector<Bytes>> all;
  // Both ends are included, so an empty first or last read is tried too: a wire of 2 bytes gives 3
  // such pairs, plus the byte-by-byte cutting.
  for (size_t at = 0; at <= wire.size(); ++at)
    all.push_back({Bytes(wire.begin(), wire.begin() + at), Bytes(wire.begin() + at, wire.end())});
  std::vector<Bytes> single;
  for (uint8_t b : wire) single.push_back({b});
  all.push_back(single);
  return all;
}

TEST(TelnetStream, TakesOutCommandsAndUndoesIacPairsWhereverTheReadsEnd) {
  for (const Case& c : Cases()) {
    for (const std::vector<Bytes>& reads : Cuttings(c.wire)) {
      // A new decoder for each cutting, so that nothing remembered from one reaches the next.
      TelnetDecoder decoder;
      Bytes data;
      std::vector<TelnetCommand> commands;
      for (const Bytes& r : reads) decoder.Feed(r.data(), r.size(), data, commands);
      EXPECT_EQ(data, c.data) << c.what << ", first read " << reads[0].size() << " of " << reads.size();
      EXPECT_EQ(commands, c.commands) << c.what << ", first read " << reads[0].size() << " of " << reads.size();
    }
  }
}

TEST(TelnetStream, EveryByteValueComesBackAsItWent) {
  Bytes sent;
  for (int round = 0; round < 3; ++round)
    for (int v = 0; v < 256; ++v) sent.push_back(uint8_t(v));
  // The last round already ends in 0xFF, so this makes a run of ten, where losing track of the
  // pairs would show.
  sent.insert(sent.end(), 9, 0xFF);
  Bytes wire;
  AppendEscaped(wire, sent.data(), sent.size());
  // 777 bytes sent, 12 of them 0xFF, make 789 on the wire.
  EXPECT_EQ(wire.size(), sent.size() + 3 + 9);  // one more byte per 0xFF
  for (size_t chunk : {size_t(1), size_t(2), size_t(7), size_t(256), wire.size()}) {
    TelnetDecoder decoder;
    Bytes data;
    std::vector<TelnetCommand> commands;
    // The last read may be short: 789 bytes in reads of 256 leave 21.
    for (size_t at = 0; at < wire.size(); at += chunk)
      decoder.Feed(wire.data() + at, std::min(chunk, wire.size() - at), data, commands);
    EXPECT_EQ(data, sent) << "reads of " << chunk;
    EXPECT_TRUE(commands.empty());
  }
}

TEST(TelnetStream, CommandsAsTheyGoOut) {
  EXPECT_EQ(NegotiationBytes(kWill, kComPort), (Bytes{kIac, kWill, kComPort}));
  // SET-BAUDRATE 65535 (00 00 FF FF): each 0xFF of the value doubled.
  EXPECT_EQ(SubnegotiationBytes(kComPort, {1, 0, 0, 0xFF, 0xFF}),
            (Bytes{kIac, kSb, kComPort, 1, 0, 0, kIac, kIac, kIac, kIac, kIac, kSe}));
}

TEST(TelnetStream, AnEndlessSubnegotiationStaysBounded) {
  TelnetDecoder decoder;
  Bytes wire{kIac, kSb, kComPort};
  wire.insert(wire.end(), 100000, 'x');
  wire.insert(wire.end(), {kIac, kSe, 'd'});
  Bytes data;
  std::vector<TelnetCommand> commands;
  decoder.Feed(wire.data(), wire.size(), data, commands);
  ASSERT_EQ(commands.size(), 1u);
  // The payload is capped but the excess is still consumed up to IAC SE. None of it turns into
  // data, and the 'd' after the end comes through.
  EXPECT_LE(commands[0].payload.size(), 4096u);
  EXPECT_EQ(data, Bytes{'d'});
}

}  // namespace
}  // namespace brenko
