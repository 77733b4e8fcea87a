// The station claims over real lock files: one call per station across
// program directories that share a lock directory, the file names a login
// gives, and the claims of a scheduler with no program directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "sched/station_claims.h"
#include "tests/support/temp_dir.h"

using namespace brenko;

namespace {

namespace fs = std::filesystem;

// Each byte of the login becomes two lower-case hex digits, so no separator or dot gets into the
// file name: "../x" is 2e 2e 2f 78. The empty login still gives a valid name.
TEST(StationClaimsTest, LockFileNamesHoldNoByteOfTheLogin) {
  struct Case {
    std::string login, name;
  } cases[] = {
      {"", "station-.lock"},
      {"abc", "station-616263.lock"},
      {"ABC", "station-414243.lock"},  // apart from "abc" on a share that folds case
      {"../x", "station-2e2e2f78.lock"},
      {"a\\b:c", "station-615c623a63.lock"},
      {"\xff\x01", "station-ff01.lock"},
  };
  std::set<std::string> names;
  for (const Case& c : cases) {
    EXPECT_EQ(StationLockFileName(c.login), c.name) << c.login;
    names.insert(StationLockFileName(c.login));
  }
  // The set drops duplicates, so equal sizes mean that no two of these logins would share a lock
  // file.
  EXPECT_EQ(names.size(), std::size(cases));
}

class SharedClaimsTest : public ::testing::Test {
 protected:
  TempDir dir;
  const std::string hostA = dir.Sub("hostA"), hostB = dir.Sub("hostB"), locks = dir.Sub("locks");
  // Writes the option that moves a host's lock files to lockDir. Tests call it before they build
  // the StationClaims for that directory.
  static void NameLockDir(const std::string& programDir, const std::string& lockDir) {
    std::ofstream(fs::path(programDir) / "program.opt", std::ios::binary) << "stationLockDir=" << lockDir << "\r\n";
  }
};

TEST_F(SharedClaimsTest, TwoHostsOnOneLockDirectoryClaimEachStationOnce) {
  NameLockDir(hostA, locks);
  NameLockDir(hostB, locks);
  StationClaims a(hostA.c_str()), b(hostB.c_str());
  // The claim lasts as long as the returned object, so first is kept in a variable and let go by
  // reset() below.
  std::unique_ptr<StationClaim> first = a.TryClaim("branch1");
  ASSERT_TRUE(first) << a.trouble();
  EXPECT_FALSE(b.TryClaim("branch1"));
  // An empty trouble() tells a station that is merely taken from a lock directory that does not
  // work; both give a null claim.
  EXPECT_EQ(b.trouble(), "");
  EXPECT_FALSE(a.TryClaim("branch1"));  // another line of the same host
  // The claim returned here is a temporary and is released at the end of the statement, so it does
  // not burden the checks after it.
  EXPECT_TRUE(b.TryClaim("branch2"));
  first.reset();
  EXPECT_TRUE(b.TryClaim("branch1"));
  // The file outlives both claims on it. Its presence says nothing about whether the station is
  // taken.
  EXPECT_TRUE(fs::exists(fs::path(locks) / StationLockFileName("branch1")));
}

TEST_F(SharedClaimsTest, WithoutTheOptionEachProgramDirectoryHoldsItsOwn) {
  StationClaims a(hostA.c_str()), b(hostB.c_str());
  std::unique_ptr<StationClaim> first = a.TryClaim("branch1");
  ASSERT_TRUE(first);
  EXPECT_FALSE(a.TryClaim("branch1"));
  // hostB looks in its own directory, where nobody holds branch1, so the same login is free there
  // while hostA has it.
  EXPECT_TRUE(b.TryClaim("branch1"));
  EXPECT_TRUE(fs::exists(fs::path(hostA) / StationLockFileName("branch1")));
}

TEST_F(SharedClaimsTest, AMissingLockDirectoryClaimsNothingAndSaysWhy) {
  NameLockDir(hostA, dir / "unmounted");
  StationClaims a(hostA.c_str());
  EXPECT_FALSE(a.TryClaim("branch1"));
  // Only the directory's name is looked for, so the rest of the message may be reworded freely.
  EXPECT_NE(a.trouble().find("unmounted"), std::string::npos) << a.trouble();
}

// Built without a directory, the object must keep the same rules: a held station is refused,
// another one is free, and releasing the claim frees the station again.
TEST(StationClaimsTest, WithNoProgramDirectoryTheClaimsAreThisProcesssOwn) {
  StationClaims claims;
  std::unique_ptr<StationClaim> first = claims.TryClaim("branch1");
  ASSERT_TRUE(first);
  EXPECT_FALSE(claims.TryClaim("branch1"));
  EXPECT_TRUE(claims.TryClaim("branch2"));
  first.reset();
  EXPECT_TRUE(claims.TryClaim("branch1"));
}

}  // namespace
