#include "sched/unsendable.h"

#include "link/call/frames.h"
#include "link/store/inbox_names.h"

namespace brenko {

namespace {

// The header carries the name with its NUL.
constexpr size_t kMaxName = PAYLOAD_SIZE - 1;
// Sizes travel as signed 32-bit numbers.
constexpr int64_t kMaxSize = INT32_MAX;

}  // namespace

Unsendable WhyUnsendable(const std::string& fullPath, const std::string& name, int64_t size) {
  // Never cut: a shortened path would name another file.
  if (fullPath.size() > kMaxOutgoingPath) return Unsendable::PathTooLong;
  if (name.size() > kMaxName) return Unsendable::NameTooLong;
  // Names no receiver of ours takes, and that a Windows station would turn
  // into a device or another name.
  if (!IsAcceptableName(name)) return Unsendable::NameRefused;
  if (size > kMaxSize) return Unsendable::TooLarge;
  return Unsendable::No;
}

const char* PassedOverText(Unsendable why) {
  switch (why) {
    case Unsendable::PathTooLong: return "Файл пропущен, путь длиннее 259 символов: ";
    case Unsendable::NameTooLong: return "Файл пропущен, имя длиннее 245 символов: ";
    case Unsendable::NameRefused: return "Файл пропущен, недопустимое имя: ";
    case Unsendable::TooLarge: return "Файл пропущен, размер 2 ГБ и более: ";
    case Unsendable::No: break;
  }
  return "";
}

}  // namespace brenko
