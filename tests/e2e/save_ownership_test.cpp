// A service's directory belongs to the service's user; an administrator
// configures it as root. What root saves stays the service's, what root
// cannot hand back is not written, and a file the service may not open is
// named with its owner when the service refuses to start.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "brenko_config_run.h"
#include "tests/support/config_dirs.h"

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

struct Owner {
  uid_t uid = 0;
  gid_t gid = 0;
  unsigned mode = 0;
  bool operator==(const Owner&) const = default;
};

Owner OwnerOf(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return {uid_t(-1), gid_t(-1), 0};
  return {st.st_uid, st.st_gid, unsigned(st.st_mode & 07777)};
}

std::ostream& operator<<(std::ostream& out, const Owner& o) {
  return out << o.uid << ":" << o.gid << " " << std::oct << o.mode << std::dec;
}

class SaveOwnership : public ::testing::Test {
 protected:
  TempDir dir, home;  // the service's directory and its user's configuration
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as the administrator";
    for (const std::string& d : {dir.path, home.path}) ASSERT_EQ(chown(d.c_str(), kNobody, kNogroup), 0);
    ASSERT_EQ(chmod(dir.path.c_str(), 0750), 0);
  }
  // Run as the service's user or as root, on `dir`.
  ToolRun AsService(const std::string& program, std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), {"--reuid=nobody", "--regid=nogroup", "--clear-groups", program, "--dir", dir.path});
    return RunProgram("/usr/bin/setpriv", args, home.path, input);
  }
  ToolRun AsRoot(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), {"--dir", dir.path});
    return RunProgram(BRENKO_CONFIG_PATH, args, home.path, input);
  }
};

TEST_F(SaveOwnership, RootsSavesLeaveEveryFileWithTheServicesUserAndMode) {
  ASSERT_EQ(AsService(BRENKO_CONFIG_PATH, {"station", "add", "name=A", "login=a", "secure=auto"}).exitCode, 0);
  WriteWholeFile(dir / "key", "");  // the station kept whole in its directory
  ASSERT_EQ(chown((dir / "key").c_str(), kNobody, kNogroup), 0);
  ASSERT_EQ(chmod((dir / "key").c_str(), 0640), 0);
  ASSERT_EQ(chmod((dir / "config.bin").c_str(), 0640), 0);  // an administrator's choice of mode
  const Owner config = OwnerOf(dir / "config.bin");
  ASSERT_EQ(config, (Owner{kNobody, kNogroup, 0640}));

  ToolRun run = AsRoot({"station", "add", "name=B", "login=b", "secure=required"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  run = AsRoot({"key"}, "a new key\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(OwnerOf(dir / "config.bin"), config);
  EXPECT_EQ(OwnerOf(dir / "stations.opt"), (Owner{kNobody, kNogroup, 0600}));
  EXPECT_EQ(OwnerOf(dir / "key"), (Owner{kNobody, kNogroup, 0640}));
  EXPECT_EQ(OwnerOf(dir / "config.lock").uid, kNobody);

  run = AsService(BRENKO_CONFIG_PATH, {"show"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("name=B"), std::string::npos) << run.out;
}

TEST_F(SaveOwnership, WhatRootCreatesInTheServicesDirectoryIsTheServicesUsers) {
  ASSERT_EQ(AsRoot({"set", "keepLog", "1"}).exitCode, 0);
  EXPECT_EQ(OwnerOf(dir / "config.bin"), (Owner{kNobody, kNogroup, 0600}));
  EXPECT_EQ(OwnerOf(dir / "config.lock").uid, kNobody);
  EXPECT_EQ(AsService(BRENKO_CONFIG_PATH, {"set", "keepLog", "0"}).exitCode, 0);
}

// Root's own ~/.config is no place for a service's key: the service never
// reads it. The key goes into the directory, for its owner.
TEST_F(SaveOwnership, RootsKeyForAServicesDirectoryIsKeptInThatDirectory) {
  TempDir rootsConfig;
  ToolRun run = RunProgram(BRENKO_CONFIG_PATH, {"--dir", dir.path, "key"}, rootsConfig.path, "k-42\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(OwnerOf(dir / "key"), (Owner{kNobody, kNogroup, 0600}));
  EXPECT_FALSE(std::filesystem::exists(rootsConfig / "brenko-terminal")) << "nothing in root's home";
  run = AsService(BRENKO_CONFIG_PATH, {"show"});
  EXPECT_EQ(run.exitCode, 0) << "the service reads config.bin with that key: " << run.err;
}

TEST_F(SaveOwnership, AUserWhoCannotKeepTheOwnerWritesNothingAndSaysWhy) {
  ASSERT_EQ(chown(dir.path.c_str(), 0, 0), 0);
  ASSERT_EQ(chmod(dir.path.c_str(), 0777), 0);
  ASSERT_EQ(AsRoot({"station", "add", "name=A"}).exitCode, 0);
  ASSERT_EQ(chmod((dir / "config.bin").c_str(), 0666), 0);  // one its group may change
  ASSERT_EQ(chmod((dir / "config.lock").c_str(), 0666), 0);
  const std::string before = ReadWholeFile(dir / "config.bin");

  ToolRun run = AsService(BRENKO_CONFIG_PATH, {"set", "keepLog", "1"});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.err.find("belongs to root:root"), std::string::npos) << run.err;
  EXPECT_EQ(ReadWholeFile(dir / "config.bin"), before);
  EXPECT_EQ(OwnerOf(dir / "config.bin"), (Owner{0, 0, 0666}));
}

TEST_F(SaveOwnership, TheServiceNamesTheOwnerOfAConfigFileItMayNotOpen) {
  ASSERT_EQ(AsService(BRENKO_CONFIG_PATH, {"set", "keepLog", "1"}).exitCode, 0);
  ASSERT_EQ(chown((dir / "config.bin").c_str(), 0, 0), 0);  // as an older brenko-config left it
  ToolRun run = AsService(BRENKO_TERMINAL_PATH, {});
  EXPECT_EQ(run.exitCode, 66);
  EXPECT_NE(run.err.find("permission denied (it belongs to root:root, mode 0600; this program runs as nobody:nogroup)"),
            std::string::npos)
      << run.err;
}

}  // namespace
