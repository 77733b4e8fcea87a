// The two units of the station-to-station protocol: the 256-byte frame and
// the 2-byte acknowledgement, with their kinds and codes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/le_bytes.h"

namespace brenko {

inline constexpr int FRAME_SIZE = 256;
inline constexpr int PAYLOAD_SIZE = 246;
inline constexpr uint8_t CHECK_BASE = 0x4D;

enum FrameKind : uint8_t {
  FRAME_HELLO = 2,
  FRAME_HELLO_REPLY = 3,
  FRAME_LOGIN_ACCEPTED = 4,
  FRAME_LOGIN = 7,
  FRAME_PASSWORD = 8,
  FRAME_FILE_HEADER = 11,
  FRAME_OK = 12,
  FRAME_NO_MORE = 13,
  FRAME_DATA = 15,
  FRAME_RESUME = 16,
  ACK_NEXT = 17,
  ACK_REPEAT = 18,
};

#pragma pack(push, 1)
struct LinkFrame {
  uint8_t frameCheck;
  uint8_t kind;
  uint8_t headerCheck;
  uint8_t reserved;
  uint8_t length[4];        // little-endian
  uint8_t firstHalfCheck;
  uint8_t payload[PAYLOAD_SIZE];
  uint8_t secondHalfCheck;

  uint32_t Length() const { return ReadLe32(length); }
  void SetLength(uint32_t v) { WriteLe32(length, v); }
  uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(this); }
  const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(this); }
};

struct AckFrame {
  uint8_t code;
  uint8_t check;
  uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(this); }
};
#pragma pack(pop)

static_assert(sizeof(LinkFrame) == FRAME_SIZE);
static_assert(offsetof(LinkFrame, length) == 4);
static_assert(offsetof(LinkFrame, firstHalfCheck) == 8);
static_assert(offsetof(LinkFrame, payload) == 9);
static_assert(offsetof(LinkFrame, secondHalfCheck) == 255);
static_assert(sizeof(AckFrame) == 2);

}  // namespace brenko
