// The objects one run of the program is made of. The shell builds them and
// keeps them until the process ends: the worker threads use them to the last.
#pragma once

#include <memory>
#include <vector>

#include "config/configuration.h"
#include "link/modem_link.h"
#include "sched/front_end.h"
#include "sched/scheduler.h"

namespace brenko {

struct Program {
  Program(ModemLink& link, FrontEnd& frontEnd) : link(link), frontEnd(frontEnd), scheduler(config, link, frontEnd) {}
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // config.bin's failures as the front end shows them: a box owned by no
  // window, so that it never holds the window up.
  ConfigErrorSink ConfigErrors() {
    return [this](const char* text) { frontEnd.UnownedErrorBox(text, "Error"); };
  }

  Configuration config;
  ModemLink& link;
  FrontEnd& frontEnd;
  Scheduler scheduler;
  // The links of the lines after the first (lines.opt), opened at start.
  std::vector<std::unique_ptr<ModemLink>> extraLinks;
};

}  // namespace brenko
