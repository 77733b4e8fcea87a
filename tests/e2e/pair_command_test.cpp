// brenko-config's pairing commands with the built tool: pair export writes
// a secret its owner alone may read and says so, pair import on the other
// station takes it, both then hold the same key in pairs.key; a reset
// forgets it and is logged; a deleted station's keys go with it; check
// reads the file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brenko_config_run.h"
#include "config/pair_key_file.h"
#include "platform/text.h"
#include "tests/support/config_dirs.h"

using namespace brenko;

namespace {

using ::testing::HasSubstr;

class PairCommand : public ConfigDirs {
 protected:
  TempDir farDir, io;
  ToolRun Tool(const std::string& dir, std::vector<std::string> args) {
    for (std::string& a : args) a = Cp1251ToUtf8(a);
    args.insert(args.begin(), {"--dir", dir});
    return RunProgram(BRENKO_CONFIG_PATH, args, configHome.path);
  }
  void MustRun(const std::string& dir, const std::vector<std::string>& args) {
    ToolRun run = Tool(dir, args);
    ASSERT_EQ(run.exitCode, 0) << args[0] << ": " << run.err;
  }
  // As an administrator types it, under the usual umask.
  ToolRun Shell(const std::string& command) {
    return RunProgram("/bin/sh", {"-c", "umask 022; " + command}, configHome.path);
  }
  std::string Log() { return ReadWholeFile(programDir / "term.log"); }
  PairKeyEntry Held(const std::string& dir, const std::string& login) {
    PairKeyTable table;
    std::string why;
    EXPECT_TRUE(LoadPairKeys(dir.c_str(), "", table, why)) << why;
    return table[login];
  }
};

TEST_F(PairCommand, ExportAndImportPairTheStationsAndTheFileIsASecret) {
  MustRun(programDir.path, {"station", "add", "name=Branch", "login=branch07", "password=0123456789"});
  MustRun(farDir.path, {"station", "add", "name=Centre", "login=branch07", "password=0123456789"});
  const std::string file = io / "pair.key";
  ToolRun exported = Shell(std::string(BRENKO_CONFIG_PATH) + " --dir " + programDir.path + " pair export 1 > " + file);
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  EXPECT_THAT(exported.err, HasSubstr("the output is a secret"));
  EXPECT_EQ(ModeOf(file), 0600u);
  EXPECT_EQ(ModeOf(programDir / kPairKeysFileName), 0600u);
  EXPECT_THAT(Log(), HasSubstr("Пара со станцией Branch задана вручную (brenko-config pair export)"));

  ToolRun imported = Tool(farDir.path, {"pair", "import", file});
  ASSERT_EQ(imported.exitCode, 0) << imported.err;
  EXPECT_THAT(imported.err, HasSubstr("delete it now"));
  const PairKeyEntry here = Held(programDir.path, "branch07"), there = Held(farDir.path, "branch07");
  EXPECT_TRUE(here.Paired());
  ASSERT_EQ(here.keys.size(), 1u);
  EXPECT_EQ(here.keys, there.keys);
  EXPECT_TRUE(there.Paired());
  // A new key scrambles the pair keys again with it: they stay usable,
  // and their bytes are not on the disk as they are.
  const std::string raw(here.keys[0].begin(), here.keys[0].end());
  ToolRun key = RunProgram(BRENKO_CONFIG_PATH, {"--dir", farDir.path, "key"}, configHome.path, "a new key\n");
  ASSERT_EQ(key.exitCode, 0) << key.err;
  EXPECT_EQ(ReadWholeFile(farDir / kPairKeysFileName).find(raw), std::string::npos);
  ToolRun check = Tool(farDir.path, {"check"});
  EXPECT_THAT(check.out, HasSubstr("paired (pairs.key)"));
  EXPECT_THAT(check.out, ::testing::Not(HasSubstr("pairs.key cannot")));

  // To a terminal it is refused, not shown; a file of another kind too.
  WriteWholeFile(io / "bad", "not a pair file\n");
  ToolRun bad = Tool(farDir.path, {"pair", "import", io / "bad"});
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_THAT(bad.err, HasSubstr("not a file of pair export"));
}

TEST_F(PairCommand, ResetForgetsThePairKeysAndIsLogged) {
  MustRun(programDir.path, {"station", "add", "name=Branch", "login=branch07", "password=0123456789"});
  ASSERT_EQ(Shell(std::string(BRENKO_CONFIG_PATH) + " --dir " + programDir.path + " pair export 1 > " +
                  (io / "k"))
                .exitCode,
            0);
  ASSERT_TRUE(Held(programDir.path, "branch07").Paired());
  ToolRun reset = Tool(programDir.path, {"station", "edit", "1", "pairing=reset"});
  ASSERT_EQ(reset.exitCode, 0) << reset.err;
  EXPECT_THAT(reset.err, HasSubstr("reset it at that station too"));
  EXPECT_FALSE(Held(programDir.path, "branch07").Paired());
  EXPECT_THAT(Log(), HasSubstr("Пара со станцией Branch сброшена (brenko-config)"));

  ToolRun wrong = Tool(programDir.path, {"station", "edit", "1", "pairing=yes"});
  EXPECT_EQ(wrong.exitCode, 2);
  EXPECT_THAT(wrong.err, HasSubstr("pairing takes only reset"));
}

TEST_F(PairCommand, DeletingAStationDeletesItsPairKeysAndSaysSo) {
  MustRun(programDir.path, {"station", "add", "name=Branch", "login=branch07", "password=0123456789"});
  MustRun(programDir.path, {"station", "add", "name=Depot", "login=depot", "password=0123456789"});
  MustRun(programDir.path, {"station", "add", "name=Plain", "login=plain", "password=0123456789"});
  MustRun(programDir.path, {"station", "add", "name=Depot again", "login=depot", "password=0123456789"});
  for (const char* index : {"1", "2"})
    ASSERT_EQ(Shell(std::string(BRENKO_CONFIG_PATH) + " --dir " + programDir.path + " pair export " + index +
                    " > " + (io / index))
                  .exitCode,
              0);

  ToolRun branch = Tool(programDir.path, {"station", "delete", "1"});
  ASSERT_EQ(branch.exitCode, 0) << branch.err;
  EXPECT_THAT(branch.err, HasSubstr("the pair keys held for Branch are deleted with the station"));
  EXPECT_THAT(Log(), HasSubstr("Ключи пары станции Branch удалены вместе со станцией (brenko-config)"));
  PairKeyTable table;
  std::string why;
  ASSERT_TRUE(LoadPairKeys(programDir.path.c_str(), "", table, why)) << why;
  EXPECT_EQ(table.count("branch07"), 0u);
  EXPECT_TRUE(table["depot"].Paired());

  // A station that held no keys says nothing of them; one whose login
  // another station still has leaves the keys to that one.
  for (const char* index : {"2", "1"}) {
    ToolRun run = Tool(programDir.path, {"station", "delete", index});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.err, ::testing::Not(HasSubstr("pair keys"))) << index;
  }
  EXPECT_TRUE(Held(programDir.path, "depot").Paired());
}

// Two hosts of one station set naming one pairKeysDir: a key one exports
// is the other's, a reset on either forgets it for both, and a new station
// key scrambles the shared file, which the host that set it still reads.
TEST_F(PairCommand, ThePairCommandsWorkOnASharedPairKeysDirectory) {
  TempDir share;
  for (const std::string& dir : {programDir.path, farDir.path}) {
    MustRun(dir, {"set", "pairKeysDir", share.path});
    MustRun(dir, {"station", "add", "name=Branch", "login=branch07", "password=0123456789"});
  }
  ASSERT_EQ(Shell(std::string(BRENKO_CONFIG_PATH) + " --dir " + programDir.path + " pair export 1 > " +
                  (io / "k"))
                .exitCode,
            0);
  EXPECT_FALSE(std::filesystem::exists(programDir / kPairKeysFileName));
  EXPECT_EQ(ModeOf(share / kPairKeysFileName), 0600u);
  EXPECT_TRUE(Held(farDir.path, "branch07").Paired());
  EXPECT_THAT(Tool(farDir.path, {"show"}).out, HasSubstr("pairKeysDir=" + share.path));

  MustRun(farDir.path, {"station", "edit", "1", "pairing=reset"});
  EXPECT_FALSE(Held(programDir.path, "branch07").Paired());

  ASSERT_EQ(Shell(std::string(BRENKO_CONFIG_PATH) + " --dir " + programDir.path + " pair export 1 > " +
                  (io / "k2"))
                .exitCode,
            0);
  ToolRun key = RunProgram(BRENKO_CONFIG_PATH, {"--dir", programDir.path, "key"}, configHome.path, "a new key\n");
  ASSERT_EQ(key.exitCode, 0) << key.err;
  ToolRun check = Tool(programDir.path, {"check"});
  EXPECT_THAT(check.out, HasSubstr("paired (pairs.key)"));
  EXPECT_THAT(check.out, ::testing::Not(HasSubstr("pairs.key cannot")));
}

}  // namespace
