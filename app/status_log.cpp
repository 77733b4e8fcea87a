#include "app/status_log.h"

#include <cstring>
#include <mutex>

#include "app/app_state.h"
#include "app/front_end.h"

namespace {

const char kSeparator[] = " \n ";
constexpr size_t kSeparatorLength = 3;
constexpr size_t kMaxText = kStatusCapacity - 1;

// Drops everything up to and including the first line feed; false when
// there is none.
bool DropOldest(const char*& text) {
  const char* lf = std::strchr(text, '\n');
  if (!lf) return false;
  text = lf + 1;
  return true;
}

int CountLineFeeds(const char* text) {
  int n = 0;
  for (; *text; ++text) n += (*text == '\n');
  return n;
}

std::mutex statusMutex;
char panel[kStatusCapacity] = {};

}  // namespace

void ComposeStatus(const char* current, const char* entry, char out[kStatusCapacity]) {
  char read[kStatusCapacity];
  std::strncpy(read, current, kMaxText);
  read[kMaxText] = 0;

  const char* kept = read;
  if (CountLineFeeds(kept) >= kStatusEntries) DropOldest(kept);
  size_t entryLength = std::strlen(entry);
  while (std::strlen(kept) + entryLength + kSeparatorLength > kMaxText && DropOldest(kept)) {
  }
  size_t keptLength = std::strlen(kept);
  if (keptLength + entryLength + kSeparatorLength > kMaxText)
    entryLength = kMaxText - keptLength - kSeparatorLength;

  std::memmove(out, kept, keptLength);
  std::memcpy(out + keptLength, entry, entryLength);
  std::memcpy(out + keptLength + entryLength, kSeparator, kSeparatorLength + 1);
}

void ShowStatus(const char* text) {
  std::lock_guard<std::mutex> lock(statusMutex);
  char next[kStatusCapacity];
  ComposeStatus(panel, text, next);
  std::memcpy(panel, next, sizeof panel);
  if (app.frontEnd) app.frontEnd->StatusChanged(panel, text);
}

void CurrentStatus(char out[kStatusCapacity]) {
  std::lock_guard<std::mutex> lock(statusMutex);
  std::memcpy(out, panel, kStatusCapacity);
}
