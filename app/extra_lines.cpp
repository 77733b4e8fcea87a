/*
 * Builds a link for each entry of the extra-lines table, opens its port and hands it to the
 * scheduler. A table that cannot be read or a port that fails is told through the front end, and
 * start-up goes on. The first line's link gives the others its clock, offer and log, so it has to
 * be set up before this runs.
 */
#include "app/extra_lines.h"

#include <memory>
#include <string>

#include "app/program.h"
#include "config/line_options.h"

namespace brenko {

namespace {

// "Линия 2: " before each of a line's lines in term.log.
std::string LogMark(size_t number) { return "Линия " + std::to_string(number) + ": "; }

}  // namespace

void OpenExtraLines(Program& program) {
  LineTable table;
  if (!LoadLineOptions(program.config.programDir, table)) {
    program.frontEnd.ErrorBox((std::string(kLineOptionsFileName) +
                               " cannot be read: the program runs on the settings' port alone").c_str(),
                              "error", true);
    return;
  }
  // With no extra lines the first line writes its log lines without a mark.
  if (table.lines().empty()) return;
  program.link.ShareLog(nullptr, LogMark(1));
  for (const LineEntry& entry : table.lines()) {
    auto link = std::make_unique<ModemLink>(program.link.clock());
    link->offer = program.link.offer;
    link->SetProgramDirectory(program.config.programDir);
    const size_t number = program.scheduler.lineCount() + 1;
    link->ShareLog(&program.link, LogMark(number));
    // As line 1's: a box in the window program, a journal line headless.
    if (!link->OpenPort(entry.port.c_str(), program.config.settings.commConfig)) {
      const std::string why = link->portTrouble.empty() ? "" : " (" + link->portTrouble + ")";
      program.frontEnd.ErrorBox(("line " + std::to_string(number) + ": the serial port " + entry.port +
                                 " cannot be opened" + why).c_str(),
                                "error", true);
    }
    program.scheduler.AddLine(*link, entry.port, entry.Use());
    // Only the pointer moves: the ModemLink the scheduler was handed just above stays at its
    // address.
    program.extraLinks.push_back(std::move(link));
  }
}

}  // namespace brenko
