// The pair keys kept in a pairKeysDir that two program directories (two
// hosts of one station set) share: a key one stores is the other's at its
// next call, a paired station is refused a plain call by both, and two
// writers at once lose neither's entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "config/pair_key_file.h"
#include "sched/station_policies.h"
#include "tests/support/temp_dir.h"

using namespace brenko;

namespace {

namespace fs = std::filesystem;

// Builds a key set that is easy to tell apart: one key with every element equal to fill, and no
// password. KeysOf(1).keys and KeysOf(2).keys therefore differ, which is how the tests see whose
// store is in force.
PairKeys KeysOf(uint8_t fill) {
  PairKeys k;
  k.password = false;
  k.keys.push_back({});
  k.keys[0].fill(fill);
  return k;
}

class SharedPairKeysTest : public ::testing::Test {
 protected:
  TempDir dir{"shared-pairs"};
  const std::string hostA = dir.Sub("hostA"), hostB = dir.Sub("hostB"), share = dir.Sub("share");
  const char* key = "station key";
  // Both hosts name the same share before a test body builds its StationPolicies, so the option is
  // there from the first use.
  void SetUp() override {
    for (const std::string& host : {hostA, hostB})
      std::ofstream(fs::path(host) / "program.opt", std::ios::binary) << "pairKeysDir=" << share << "\r\n";
  }
};

TEST_F(SharedPairKeysTest, AKeyStoredByOneHostIsTheOthersAtItsNextCall) {
  StationPolicies a(hostA.c_str(), key), b(hostB.c_str(), key);
  // b looks the station up before a stores it, so the later checks pass only if b does not hold on
  // to this first answer.
  EXPECT_FALSE(b.PairKeysFor("branch").Paired());
  EXPECT_FALSE(b.For("branch").require);

  std::string why;
  ASSERT_TRUE(a.StorePairKeys("branch", KeysOf(1), why)) << why;
  EXPECT_EQ(b.PairKeysFor("branch").keys, KeysOf(1).keys);
  EXPECT_TRUE(b.For("branch").require) << "a plain call would pass the other host by";
  EXPECT_FALSE(b.For("other").require);

  // The far station's next call, with the other host, rotates the key.
  ASSERT_TRUE(b.StorePairKeys("branch", KeysOf(2), why)) << why;
  EXPECT_EQ(a.PairKeysFor("branch").keys, KeysOf(2).keys);

  EXPECT_TRUE(fs::exists(fs::path(share) / kPairKeysFileName));
  // One table in the share is the whole state: a copy in either program directory could go stale.
  EXPECT_FALSE(fs::exists(fs::path(hostA) / kPairKeysFileName));
  EXPECT_FALSE(fs::exists(fs::path(hostB) / kPairKeysFileName));
  // The mode must be exactly 0600; a single bit for group or others fails the comparison.
  EXPECT_EQ(fs::status(fs::path(share) / kPairKeysFileName).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(SharedPairKeysTest, TwoWritersAtOnceLoseNoEntry) {
  constexpr int kEach = 40;
  // Each thread builds its own StationPolicies, so the two writers have no object in common and
  // meet only at the file in the share. The outcome goes out through ok and is read after the
  // joins.
  auto storeMany = [&](const std::string& host, const std::string& prefix, bool& ok) {
    StationPolicies p(host.c_str(), key);
    ok = true;
    for (int i = 0; i < kEach; ++i) {
      std::string why;
      // The store stands left of &&, so it still runs after an earlier failure, and ok ends true
      // only if all 40 stores succeeded.
      ok = p.StorePairKeys(prefix + std::to_string(i), KeysOf(uint8_t(i)), why) && ok;
    }
  };
  bool okA = false, okB = false;
  // The prefixes keep the names apart, a0 to a39 and b0 to b39. std::ref is needed because
  // std::thread copies its arguments and a bool& cannot bind to the copy.
  std::thread ta(storeMany, hostA, "a", std::ref(okA)), tb(storeMany, hostB, "b", std::ref(okB));
  ta.join();
  tb.join();
  EXPECT_TRUE(okA);
  EXPECT_TRUE(okB);
  PairKeyTable table;
  std::string why;
  ASSERT_TRUE(LoadPairKeys(hostA.c_str(), key, table, why)) << why;
  // 2 * 40 = 80 entries. A writer saving a table it had read before the other's store would drop
  // that entry and leave fewer.
  EXPECT_EQ(table.size(), size_t(2 * kEach));
}

TEST_F(SharedPairKeysTest, WithoutTheOptionTheFileStaysInTheProgramDirectory) {
  fs::remove(fs::path(hostA) / "program.opt");
  EXPECT_EQ(PairKeysPath(hostA.c_str()), hostA + "/" + kPairKeysFileName);
  EXPECT_EQ(PairKeysPath(hostB.c_str()), share + "/" + kPairKeysFileName);
}

TEST_F(SharedPairKeysTest, AHostWithAnotherStationKeyReadsNoKeyAndStoresNone) {
  StationPolicies a(hostA.c_str(), key), b(hostB.c_str(), "another key");
  std::string why;
  ASSERT_TRUE(a.StorePairKeys("branch", KeysOf(1), why)) << why;
  // A table that b's key does not open reads as no keys for the station, not as a failure of the
  // call.
  EXPECT_TRUE(b.PairKeysFor("branch").keys.empty());
  EXPECT_FALSE(b.StorePairKeys("other", KeysOf(2), why)) << "it would overwrite the table it cannot read";
  // Read through a once more, the entry shows that the refused store left the file as it was.
  EXPECT_EQ(a.PairKeysFor("branch").keys, KeysOf(1).keys);
}

}  // namespace
