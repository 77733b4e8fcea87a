// key: a new key, read from the terminal or standard input, and the whole
// file rescrambled with it (loaded under the old key, saved under the new).
#include <cstring>

#include "config/scramble.h"
#include "tools/brenko-config/commands.h"
#include "tools/brenko-config/terminal_text.h"

namespace brenko {

namespace {

constexpr size_t kLongestKey = 254;

int ReadKey(const char* prompt, std::string& key) {
  switch (ReadInputLine(prompt, true, key)) {
    case InputLine::Read:
      return kExitOk;
    case InputLine::End:
      return Fail(kExitBadInput, "no key given (an empty line sets no key)");
    case InputLine::NotCp1251:
      return Fail(kExitBadInput, "the key has characters CP1251 lacks");
  }
  return kExitBadInput;
}

// A control character could equal a byte of the scramble table and end
// the stored key early without a word; it cannot be typed in the dialog
// either.
int CheckKey(const std::string& key) {
  if (key.size() > kLongestKey) {
    return Fail(kExitBadInput, "the key holds at most " + std::to_string(kLongestKey) + " characters");
  }
  for (unsigned char c : key) {
    if (c < 0x20) return Fail(kExitBadInput, "the key must not hold control characters");
  }
  return kExitOk;
}

}  // namespace

int RunKey(ToolSession& session, const Arguments& args) {
  if (!args.empty()) return Fail(kExitBadInput, "key takes no arguments: the key is read from standard input");
  std::string key;
  if (int rc = ReadKey("New key: ", key)) return rc;
  if (InputIsTerminal()) {
    std::string again;
    if (int rc = ReadKey("Repeat the key: ", again)) return rc;
    if (again != key) return Fail(kExitBadInput, "the keys do not match; nothing was written");
  }
  if (int rc = CheckKey(key)) return rc;
  if (!session.Open()) return kExitFileError;
  std::memset(session.config.encryptionKey, 0, sizeof session.config.encryptionKey);
  std::memcpy(session.config.encryptionKey, key.data(), key.size());
  ScrambleKey(session.config.encryptionKey);
  return session.Save() ? kExitOk : kExitFileError;
}

}  // namespace brenko
