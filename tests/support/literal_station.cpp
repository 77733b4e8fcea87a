// The far station that keeps its buffer.
#include "tests/support/literal_station.h"

#include <cstdio>
#include <cstring>
#include <vector>

using namespace brenko;

namespace {

constexpr int kPayload = 9;     // first payload byte
constexpr int kBlock = 246;
constexpr uint8_t kBase = 0x4D;

}  // namespace

void LiteralStation::Connect(SerialPort& port, Clock& clock) {
  port_ = &port;
  clock_ = &clock;
}

bool LiteralStation::ReadExact(uint8_t* dst, int count, int patience) {
  std::vector<uint8_t> scratch(static_cast<size_t>(count));
  int gathered = 0, attempts = 0;
  do {
    int got = port_->Read(scratch.data(), count);
    if (got == count) {
      std::memcpy(dst, scratch.data(), size_t(count));
      return true;
    }
    for (int i = 0; i < got && gathered + i < count; ++i) dst[gathered + i] = scratch[size_t(i)];
    gathered += got > 0 ? got : 0;
    ++attempts;
    clock_->SleepMs(10);
  } while (gathered != count && attempts < patience * 10);
  return gathered == count;
}

void LiteralStation::WriteFrame(uint8_t kind) {
  frame[1] = kind;
  port_->Write(frame, 256);
}

void LiteralStation::PutText(const std::string& text) {
  std::memcpy(frame + kPayload, text.c_str(), text.size() + 1);
}

std::string LiteralStation::Text() const {
  const void* end = std::memchr(frame + kPayload, 0, kBlock);
  size_t n = end ? size_t(static_cast<const uint8_t*>(end) - (frame + kPayload)) : size_t(kBlock);
  return std::string(reinterpret_cast<const char*>(frame + kPayload), n);
}

uint32_t LiteralStation::Length() const {
  return uint32_t(frame[4]) | uint32_t(frame[5]) << 8 | uint32_t(frame[6]) << 16 |
         uint32_t(frame[7]) << 24;
}

void LiteralStation::SetLength(uint32_t v) {
  for (int i = 0; i < 4; ++i) frame[4 + i] = uint8_t(v >> (8 * i));
}

void LiteralStation::Seal() {
  frame[0] = frame[2] = frame[8] = frame[255] = kBase;
  uint8_t dataLength = frame[4];
  uint32_t sum = frame[1];
  for (int i = 0; i < kBlock; ++i) sum += frame[kPayload + i];
  SetLength(sum);
  frame[7] = dataLength;
  frame[2] ^= frame[1] ^ frame[4] ^ frame[5] ^ frame[6] ^ frame[7];
  for (int i = 0; i <= 122; ++i) {
    frame[8] ^= frame[9 + i];
    frame[255] ^= frame[132 + i];
  }
  frame[0] = kBase ^ frame[2] ^ frame[8] ^ frame[255];
}

bool LiteralStation::Check() {
  uint8_t h = kBase ^ frame[1] ^ frame[4] ^ frame[5] ^ frame[6] ^ frame[7];
  uint8_t a = kBase, b = kBase;
  for (int i = 9; i <= 131; ++i) a ^= frame[i];
  for (int i = 132; i <= 254; ++i) b ^= frame[i];
  uint8_t f = kBase ^ frame[2] ^ frame[8] ^ frame[255];
  uint32_t stored = uint32_t(frame[4]) | uint32_t(frame[5]) << 8 | uint32_t(frame[6]) << 16;
  frame[4] = frame[7];
  frame[5] = frame[6] = frame[7] = 0;
  uint32_t sum = frame[1];
  for (int i = 0; i < kBlock; ++i) sum += frame[kPayload + i];
  return frame[0] == f && frame[2] == h && frame[8] == a && frame[255] == b && stored == sum;
}

bool LiteralStation::Login(const std::string& login, const std::string& password) {
  WriteFrame(2);
  if (!ReadFrame(100) || frame[1] != 3) return false;
  PutText(login);
  WriteFrame(7);
  if (!ReadFrame(100) || frame[1] != 4) return false;
  PutText(password);
  WriteFrame(8);
  return ReadFrame(100) && frame[1] == 12;
}

bool LiteralStation::SendFile(const std::string& path, const std::string& name) {
  PutText(name);
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  std::fseek(file, 0, SEEK_END);
  SetLength(uint32_t(std::ftell(file)));
  WriteFrame(11);
  bool ok = false;
  if (ReadFrame(100) && frame[1] == 16) {
    long offset = long(Length());
    int misses = 0, repeats = 0;
    for (bool going = true; going;) {
      clock_->SleepMs(10);
      std::fseek(file, offset, SEEK_SET);
      size_t n = std::fread(frame + kPayload, 1, kBlock, file);
      SetLength(uint32_t(n));
      frame[1] = 15;
      Seal();
      port_->Write(frame, 256);
      for (;;) {
        bool got = ReadExact(ack, 2, 30);
        if (got && ack[1] == (ack[0] ^ kBase)) break;
        if (!got && misses > 7) {
          going = false;
          break;
        }
        port_->Flush();
        WriteFrame(18);
        ++misses;
      }
      if (!going) break;
      misses = 0;
      if (ack[0] == 18 && ++repeats > 3) break;
      if (ack[0] == 17) {
        repeats = 0;
        offset += long(n);
      }
      if (ack[0] == 12) {
        ok = true;
        going = false;
      }
    }
  }
  std::fclose(file);
  return ok;
}

void LiteralStation::SendNoMoreFiles() { WriteFrame(13); }

bool LiteralStation::VerifyCaller(const std::string& login, const std::string& password) {
  if (!ReadFrame(100) || frame[1] != 2) return false;
  WriteFrame(3);
  if (!ReadFrame(100) || frame[1] != 7 || Text() != login) return false;
  WriteFrame(4);
  if (!ReadFrame(100) || frame[1] != 8 || Text() != password) return false;
  WriteFrame(12);
  return true;
}

bool LiteralStation::ReceiveOne(const std::string& inboxDir) {
  int32_t remaining = int32_t(Length());
  int32_t received = 0;
  std::string name = Text();
  size_t cut = name.find_last_of("\\/:");
  if (cut != std::string::npos) name = name.substr(cut + 1);
  std::string path = inboxDir + "/" + name;
  FILE* file = std::fopen(path.c_str(), "ab+");
  if (!file) return false;
  std::fseek(file, 0, SEEK_END);
  int32_t held = int32_t(std::ftell(file));
  SetLength(uint32_t(held));
  remaining -= held;
  WriteFrame(16);
  int misses = 0;
  for (;;) {
    clock_->SleepMs(10);
    for (;;) {
      bool got = ReadFrame(20);
      if (got && Check()) break;
      if (!got && misses > 7) {
        std::fclose(file);
        return false;
      }
      port_->Flush();
      ack[0] = 18;
      ack[1] = 18 ^ kBase;
      port_->Write(ack, 2);
      ++misses;
    }
    misses = 0;
    if (frame[1] == 15) {
      std::fwrite(frame + kPayload, 1, Length(), file);
      received += int32_t(Length());
    }
    ack[0] = remaining > received ? 17 : 12;
    ack[1] = ack[0] ^ kBase;
    port_->Write(ack, 2);
    if (ack[0] == 12) break;
  }
  std::fclose(file);
  return true;
}

bool LiteralStation::ReceiveFiles(const std::string& inboxDir) {
  for (;;) {
    if (!ReadFrame(100)) return false;
    if (frame[1] == 13) return true;
    if (frame[1] == 11 && !ReceiveOne(inboxDir)) return false;
  }
}
