// The two persistent records of config.bin, byte for byte as stored.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

namespace brenko {

static_assert(std::endian::native == std::endian::little,
              "records are stored little-endian and used in place");

#pragma pack(push, 1)
struct SettingsBlock {
  int32_t toneDial;       // 1: "ATDT", 0: "ATDP"
  int32_t autoStart;
  int32_t keepLog;
  int32_t hideToTray;
  int32_t alwaysOnTop;
  char portName[8];       // at most 7 characters
  int32_t checkInterval;  // seconds
  int32_t answerRings;
  int32_t dialAttempts;
  int32_t retryPause;     // seconds
  int32_t stationCount;
  uint8_t commConfig[52]; // COMMCONFIG as the port dialog returned it
};

struct StationRecord {
  char name[100];
  char inboxDir[255];
  char outboxDir[255];
  char phone[100];
  char login[100];
  char password[100];
  uint8_t reserved[2];
  int32_t windowStartHour;
  int32_t windowStartMinute;
  int32_t windowEndHour;
  int32_t windowEndMinute;
};
#pragma pack(pop)

static_assert(sizeof(SettingsBlock) == 100);
static_assert(offsetof(SettingsBlock, toneDial) == 0);
static_assert(offsetof(SettingsBlock, autoStart) == 4);
static_assert(offsetof(SettingsBlock, keepLog) == 8);
static_assert(offsetof(SettingsBlock, hideToTray) == 12);
static_assert(offsetof(SettingsBlock, alwaysOnTop) == 16);
static_assert(offsetof(SettingsBlock, portName) == 20);
static_assert(offsetof(SettingsBlock, checkInterval) == 28);
static_assert(offsetof(SettingsBlock, answerRings) == 32);
static_assert(offsetof(SettingsBlock, dialAttempts) == 36);
static_assert(offsetof(SettingsBlock, retryPause) == 40);
static_assert(offsetof(SettingsBlock, stationCount) == 44);
static_assert(offsetof(SettingsBlock, commConfig) == 48);

static_assert(sizeof(StationRecord) == 928);
static_assert(offsetof(StationRecord, name) == 0);
static_assert(offsetof(StationRecord, inboxDir) == 100);
static_assert(offsetof(StationRecord, outboxDir) == 355);
static_assert(offsetof(StationRecord, phone) == 610);
static_assert(offsetof(StationRecord, login) == 710);
static_assert(offsetof(StationRecord, password) == 810);
static_assert(offsetof(StationRecord, reserved) == 910);
static_assert(offsetof(StationRecord, windowStartHour) == 912);
static_assert(offsetof(StationRecord, windowStartMinute) == 916);
static_assert(offsetof(StationRecord, windowEndHour) == 920);
static_assert(offsetof(StationRecord, windowEndMinute) == 924);

// Offsets inside the stored COMMCONFIG (its DCB starts at 8).
inline constexpr int kCommConfigSize = 52;
inline constexpr int kCommConfigBaudRate = 12;  // DCB.BaudRate, 32-bit
inline constexpr int kCommConfigFlags = 16;     // DCB flag word, bit 1 = fParity
inline constexpr int kCommConfigByteSize = 26;  // DCB.ByteSize
inline constexpr int kCommConfigParity = 27;    // DCB.Parity (never taken)
inline constexpr int kCommConfigStopBits = 28;  // DCB.StopBits

// Every text field of `r` ends in a zero within its field, also in a
// record read from a damaged or foreign config.bin: every reader of a
// record relies on finding one.
inline StationRecord Terminated(StationRecord r) {
  r.name[sizeof r.name - 1] = 0;
  r.inboxDir[sizeof r.inboxDir - 1] = 0;
  r.outboxDir[sizeof r.outboxDir - 1] = 0;
  r.phone[sizeof r.phone - 1] = 0;
  r.login[sizeof r.login - 1] = 0;
  r.password[sizeof r.password - 1] = 0;
  return r;
}

}  // namespace brenko
