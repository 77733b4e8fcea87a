// The status panel's text: the six newest entries, each followed by " \n ".
#pragma once
#include <mutex>

namespace brenko {

class FrontEnd;

inline constexpr int kStatusCapacity = 260;  // 259 characters and the zero
inline constexpr int kStatusEntries = 6;

// Composes the panel text that follows `current` once `entry` is added:
// the oldest entry goes when six are there, and further old entries go
// until the new one fits in 259 characters. An entry that cannot fit even
// alone is cut at the panel's end.
void ComposeStatus(const char* current, const char* entry, char out[kStatusCapacity]);

// The panel as the workers and the shell add to it, from any thread.
class PanelText {
 public:
  explicit PanelText(FrontEnd& frontEnd) : frontEnd_(frontEnd) {}
  // Adds an entry and tells the front end.
  void Show(const char* text);
  // The current text (tests, and shells that redraw it).
  void Current(char out[kStatusCapacity]);

 private:
  FrontEnd& frontEnd_;
  std::mutex mutex_;
  char text_[kStatusCapacity] = {};
};

}  // namespace brenko
