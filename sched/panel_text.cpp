#include "sched/panel_text.h"

#include <cstring>

#include "sched/front_end.h"

namespace brenko {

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

void PanelText::Show(const char* text) {
  std::lock_guard<std::mutex> lock(mutex_);
  char next[kStatusCapacity];
  ComposeStatus(text_, text, next);
  std::memcpy(text_, next, sizeof text_);
  frontEnd_.StatusChanged(text_, text);
}

void PanelText::Current(char out[kStatusCapacity]) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::memcpy(out, text_, kStatusCapacity);
}

}  // namespace brenko
