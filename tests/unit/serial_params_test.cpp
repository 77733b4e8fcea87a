// The four line settings taken from a stored COMMCONFIG, and the defaults.
#include <gtest/gtest.h>

#include <cstring>

#include "config/records.h"
#include "link/line/serial_params.h"

using namespace brenko;

namespace {

// Starts all zero and is filled by chained setters that each return the record itself, so a table
// row can build one in a single expression and copy it into its Case.
struct Record {
  uint8_t bytes[kCommConfigSize] = {};
  Record& Baud(uint32_t v) { return Put32(kCommConfigBaudRate, v); }
  Record& Flags(uint32_t v) { return Put32(kCommConfigFlags, v); }
  Record& Byte(int at, uint8_t v) {
    bytes[at] = v;
    return *this;
  }
  // Writes low byte first whatever the host's byte order: 0x01C200 (115200) is stored as 00 C2 01
  // 00.
  Record& Put32(int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(v >> (8 * i));
    return *this;
  }
};

// A zero baud rate makes the whole record count as empty: the second case also holds 7 data bits
// and 2 stop bits, yet gives 57600, 8, no check, 0. The flags word counts only through bit 0x2, so
// 0xFFFFFFFD, with just that bit clear, leaves the parity check off.
TEST(SerialParams, TakesBaudByteSizeParityCheckAndStopBitsOnly) {
  struct Case {
    const char* name;
    Record record;
    uint32_t baud;
    uint8_t byteSize;
    bool parityCheck;
    uint8_t stopBits;
  } cases[] = {
      {"empty record", Record{}, 57600, 8, false, 0},
      {"baud 0, other fields set",
       Record{}.Flags(0xFFFFFFFF).Byte(kCommConfigByteSize, 7).Byte(kCommConfigStopBits, 2), 57600,
       8, false, 0},
      {"all four", Record{}.Baud(9600).Flags(0x2).Byte(kCommConfigByteSize, 7).Byte(kCommConfigStopBits, 2),
       9600, 7, true, 2},
      {"every flag but fParity", Record{}.Baud(115200).Flags(0xFFFFFFFD).Byte(kCommConfigByteSize, 8),
       115200, 8, false, 0},
      {"parity mode is not taken",
       Record{}.Baud(2400).Byte(kCommConfigParity, 2).Byte(kCommConfigByteSize, 8).Byte(kCommConfigStopBits, 1),
       2400, 8, false, 1},
      {"baud above 16 bits", Record{}.Baud(0x01C200).Byte(kCommConfigByteSize, 8), 115200, 8, false, 0},
  };
  for (const Case& c : cases) {
    SerialParams p = SerialParamsFromCommConfig(c.record.bytes);
    EXPECT_EQ(p.baudRate, c.baud) << c.name;
    EXPECT_EQ(p.byteSize, c.byteSize) << c.name;
    EXPECT_EQ(p.parityCheck, c.parityCheck) << c.name;
    EXPECT_EQ(p.stopBits, c.stopBits) << c.name;
  }
}

}  // namespace
