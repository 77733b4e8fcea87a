// The state file beside config.bin (status.json): the program's record of
// its far stations, replaced whole after every change, so a reader (the
// tool, a script) meets the last state or the one before, never half. One
// station's object is one line, so `grep` finds a station as `jq` does.
#pragma once
#include <string>

#include "sched/station_state.h"

namespace brenko {

inline constexpr char kStatusFileName[] = "status.json";

// The file's text: when it was written, the stations, the lines.
std::string StatusFileText(const ProgramState& state, const LocalTime& written);
// The state such a text holds; false when it holds none.
bool ParseStatusFile(const std::string& text, ProgramState& state);

enum class StatusLoad { Read, Missing, Unreadable };
// The file in `programDir` (its text into `text` when given); `state` is
// left empty unless it was read.
StatusLoad LoadStatusFile(const char* programDir, ProgramState& state, std::string* text = nullptr);
// False, with the old file untouched, when it cannot be written.
bool SaveStatusFile(const char* programDir, const ProgramState& state, const LocalTime& written);

}  // namespace brenko
