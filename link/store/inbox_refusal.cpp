/*
 * Checks an announced file's folder, name, path length and size in turn; the first failure decides
 * the text.
 */
#include "link/store/inbox_refusal.h"

#include <cstdint>

#include "link/store/inbox_names.h"
#include "platform/files.h"

namespace brenko {

const char* WhyRefused(const std::string& inboxDir, const std::string& name, int64_t size) {
  if (inboxDir.empty()) return "Нет папки для входящих файлов";
  if (!IsAcceptableName(name)) return "Недопустимое имя файла";
  if (JoinPath(inboxDir, name).size() > kMaxInboxPath) return "Слишком длинный путь к файлу";
  // PartialFile takes the size as int32_t: 0 and 2147483647 pass, 2147483648 is refused.
  if (size < 0 || size > INT32_MAX) return "Недопустимый размер файла";
  return nullptr;
}

}  // namespace brenko
