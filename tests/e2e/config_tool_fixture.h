// A test of brenko-config on a program directory of its own: each command
// runs the built tool there, its words given as CP1251 text (the tool is
// run under a UTF-8 locale).
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brenko_config_run.h"
#include "platform/text.h"
#include "tests/support/config_dirs.h"

class ConfigToolTest : public ConfigDirs {
 protected:
  ToolRun Tool(std::vector<std::string> args) {
    for (std::string& a : args) a = brenko::Cp1251ToUtf8(a);
    args.insert(args.begin(), {"--dir", programDir.path});
    return RunProgram(BRENKO_CONFIG_PATH, args, configHome.path);
  }
  void MustRun(const std::vector<std::string>& args) {
    ToolRun run = Tool(args);
    ASSERT_EQ(run.exitCode, 0) << args[0] << ": " << run.err;
  }
};
