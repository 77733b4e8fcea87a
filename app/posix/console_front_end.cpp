#include "app/posix/console_front_end.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/text.h"

namespace brenko {

namespace {

std::mutex outputMutex;

void PrintLine(FILE* stream, const std::string& cp1251) {
  std::lock_guard<std::mutex> lock(outputMutex);
  std::string line = Cp1251ToUtf8(cp1251);
  std::fprintf(stream, "%s\n", line.c_str());
  std::fflush(stream);
}

}  // namespace

void ConsoleFrontEnd::StatusChanged(const char*, const char* entry) { PrintLine(stdout, entry); }

void ConsoleFrontEnd::CallerConnected() {}

void ConsoleFrontEnd::ErrorBox(const char* text, const char* caption, bool) {
  PrintLine(stderr, std::string(caption) + ": " + text);
}

void ConsoleFrontEnd::InboxAlertChanged(bool on, int station) {
  PrintLine(stdout, on ? "[inbox] files waiting in the inbox of station " + std::to_string(station)
                       : std::string("[inbox] inboxes empty"));
}

}  // namespace brenko
