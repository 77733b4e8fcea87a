/*
 * Checks the name's length, the hold on the file and its size in turn; the link gets the hold only
 * once all pass, so a refusal leaves heldFile empty.
 */
#include "link/file_to_send.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "link/frames.h"
#include "link/modem_link.h"

namespace brenko {

namespace {

// The name travels with its NUL in the basic header's payload.
constexpr size_t kMaxSentName = PAYLOAD_SIZE - 1;

}  // namespace

FileHandle* OpenFileToSend(ModemLink& link, const char* path, const char* name) {
  link.headerRefused = false;
  link.fileInUse = false;
  link.heldFile.reset();
  if (strnlen(name, kMaxSentName + 1) > kMaxSentName) {
    link.LogLine(("Слишком длинное имя файла: " + std::string(name)).c_str());
    return nullptr;
  }
  link.sentFile = FileIdentity{};
  std::unique_ptr<HeldFile> held;
  const Hold hold = HoldForSending(path, held);
  if (hold == Hold::InUse) {
    link.fileInUse = true;
    link.LogLine(("Файл открыт другой программой, передача отложена: " + std::string(path)).c_str());
    return nullptr;
  }
  // `held` starts out null, so Identify is reached only after a Held result.
  if (hold != Hold::Held || !held->file().Identify(link.sentFile)) {
    link.LogLine(("Ошибка открытия файла " + std::string(path)).c_str());
    return nullptr;
  }
  // A size of 2147483647 still passes, 2147483648 does not; sentFile stays filled in after this
  // refusal.
  if (link.sentFile.size < 0 || link.sentFile.size > INT32_MAX) {
    link.LogLine(("Файл слишком велик для передачи: " + std::string(path)).c_str());
    return nullptr;
  }
  // The returned pointer relies on heldFile: the next call resets it first.
  link.heldFile = std::move(held);
  return &link.heldFile->file();
}

}  // namespace brenko
