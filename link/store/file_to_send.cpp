/*
 * Checks a file's name, hold, identity and size in turn before it is sent, logging each refusal.
 * The hold moves into `result` only at the end, so a refusal on the way releases it on return.
 */
#include "link/store/file_to_send.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "link/call/frames.h"

namespace brenko {

namespace {

// The name travels with its NUL in the basic header's payload.
constexpr size_t kMaxSentName = PAYLOAD_SIZE - 1;

}  // namespace

FileHandle* OpenFileToSend(CallContext& call, const char* path, const char* name, SendResult& result) {
  result = SendResult{};
  if (strnlen(name, kMaxSentName + 1) > kMaxSentName) {
    call.LogLine(("Слишком длинное имя файла: " + std::string(name)).c_str());
    return nullptr;
  }
  std::unique_ptr<HeldFile> held;
  const Hold hold = HoldForSending(path, held);
  if (hold == Hold::InUse) {
    // The other refusals leave the outcome at its default.
    result.outcome = Sent::InUse;
    call.LogLine(("Файл открыт другой программой, передача отложена: " + std::string(path)).c_str());
    return nullptr;
  }
  if (hold != Hold::Held || !held->file().Identify(result.file)) {
    call.LogLine(("Ошибка открытия файла " + std::string(path)).c_str());
    return nullptr;
  }
  // The largest size accepted is 2147483647 bytes; a file of exactly 2 GiB is refused.
  if (result.file.size < 0 || result.file.size > INT32_MAX) {
    call.LogLine(("Файл слишком велик для передачи: " + std::string(path)).c_str());
    return nullptr;
  }
  result.held = std::move(held);
  // Valid only while `result` keeps the hold.
  return &result.held->file();
}

}  // namespace brenko
