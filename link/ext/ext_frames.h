// The frames of the extended transfer: a byte stream of variable-length
// frames, each found by its two sync bytes, its header checked before its
// length is trusted, and the whole frame covered by a CRC-32.
//
//   0  2  sync 0xB7 0x5E
//   2  1  type
//   3  1  flags
//   4  2  data length, little-endian (at most kExtMaxData)
//   6  4  sequence number, little-endian (0 in acknowledgements)
//  10  2  the low 16 bits of the CRC-32 of bytes 0..9
//  12  n  data
//  12+n 4 CRC-32 of bytes 0..11+n
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace brenko {

inline constexpr uint8_t kExtSync0 = 0xB7;
inline constexpr uint8_t kExtSync1 = 0x5E;
inline constexpr size_t kExtHeaderSize = 12;
inline constexpr size_t kExtOverhead = kExtHeaderSize + 4;
inline constexpr size_t kExtMaxData = 8192;

enum class ExtType : uint8_t {
  // From the sending side, in sequence.
  File = 1,    // a file's name, size and content hash
  Start = 2,   // where its data begins, and whether it comes compressed
  Data = 3,    // the file's bytes (or its compressed stream)
  NoMore = 4,  // no more files in this call
  // From the receiving side, out of sequence.
  Ack = 16,
  // A secure call's caller found the answerer holds another password (not
  // sealed: there is no common key).
  Refused = 17,
};

// In a call that carries files both ways every frame the answerer sends has
// this flag, and a station takes only frames marked as the far side's: a
// modem that lost the carrier sends a station's own frames back to it.
inline constexpr uint8_t kExtFromAnswerer = 0x80;

struct ExtFrame {
  ExtType type = ExtType::Data;
  uint8_t flags = 0;
  uint32_t seq = 0;
  std::vector<uint8_t> data;
};

// The frame as it goes on the line.
std::vector<uint8_t> EncodeExtFrame(const ExtFrame& frame);

// Takes the received stream in pieces and gives out every frame that passes
// its checks. After damage it looks for the next sync bytes, one byte further
// on each time, so one bad frame costs that frame only.
class ExtScanner {
 public:
  void Feed(const uint8_t* bytes, size_t n);
  // The next whole, checked frame; false when none is complete yet.
  bool Next(ExtFrame& out);
  // The line has gone quiet while a frame waits for the rest of its
  // length, and a whole good frame lies within what came: the waiting one
  // was cut short on the line, and is passed over. (Not done on every read,
  // since a file's bytes may hold a frame of their own.)
  bool DropCutFrame();
  // Frames whose header passed but whose data did not (damaged on the line).
  uint64_t damagedFrames() const { return damaged_; }
  // Bytes passed over that belonged to no good frame.
  uint64_t skippedBytes() const { return skipped_; }
  // The bytes passed over most recently, for a look for the modem's text.
  const std::vector<uint8_t>& recentJunk() const { return junk_; }
  // Whether any frame has been found at all.
  bool anyFrame() const { return any_; }
  // Bytes gathered and not yet taken (for a look at a basic frame).
  const uint8_t* pending() const { return buf_.data() + head_; }
  size_t pendingSize() const { return buf_.size() - head_; }

 private:
  void Skip(size_t n);
  void Take(size_t n);
  std::vector<uint8_t> buf_;
  size_t head_ = 0;  // where the untaken bytes begin
  std::vector<uint8_t> junk_;
  uint64_t damaged_ = 0, skipped_ = 0;
  bool any_ = false;
};

}  // namespace brenko
