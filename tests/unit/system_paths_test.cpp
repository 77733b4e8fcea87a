// Where the POSIX build finds the user's configuration directory and its own
// program file.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <optional>
#include <string>

#include "platform/posix/system_paths.h"

using namespace brenko;

namespace {

// Sets (or, for nullopt, unsets) a variable for the test's duration.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = getenv(name)) saved_ = old;
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (saved_) setenv(name_, saved_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(SystemPaths, ConfigHomeTakesOnlyAbsolutePaths) {
  struct Case {
    std::optional<std::string> xdg, home;
    std::string expected;
  } cases[] = {
      {"/x/cfg", "/home/u", "/x/cfg"},
      {std::nullopt, "/home/u", "/home/u/.config"},
      {"", "/home/u", "/home/u/.config"},
      {"cfg", "/home/u", "/home/u/.config"},  // relative: as if unset
      {std::nullopt, "home/u", ""},
      {"cfg", std::nullopt, ""},
      {std::nullopt, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xdg.value_or("(unset)") + " " + c.home.value_or("(unset)"));
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg), home("HOME", c.home);
    EXPECT_EQ(XdgConfigHome(), c.expected);
  }
}

TEST(SystemPaths, ProgramPathIsThisTestsOwnFile) {
  std::string path = ProgramSystemPath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path[0], '/');
  EXPECT_EQ(path.substr(path.rfind('/') + 1), "unit_system_paths_test");
}

}  // namespace
