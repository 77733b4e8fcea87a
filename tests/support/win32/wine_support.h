// Small helpers shared by the Wine tests: scratch directories and files,
// and waiting for something with a generous limit instead of sleeping.
#pragma once
#include <windows.h>

#include <chrono>
#include <string>
#include <thread>

namespace wine_test {

// A new, empty directory under the prefix's temporary directory.
std::string NewScratchDir(const char* tag);
bool WriteWholeFile(const std::string& path, const std::string& content);
// The file's content, or "<missing>" when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// Starts a Unix command line through /bin/sh; Wine does not let us wait
// for it, so its effects are waited for instead.
bool RunUnix(const std::string& script);

// Polls `ready` every 50 ms until it returns true or `limitMs` has passed.
template <typename Ready>
bool WaitFor(Ready ready, DWORD limitMs = 60000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  for (;;) {
    if (ready()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace wine_test
