// What each station learns of the other from the protocol a call agreed:
// a call in the extended protocol marks the far station as one of ours in
// stations.opt, whichever side called; a later call under that login that
// agrees the basic protocol only (the far program replaced by one that
// speaks nothing else) takes the mark back on the side that offered more.
#include <gtest/gtest.h>

#include "config/station_options.h"
#include "sim_call.h"

using namespace brenko;

namespace {

using namespace sim;

TEST(KnownStation, AnExtendedCallMarksTheFarStationAndABasicOneTakesItBack) {
  struct Step {
    const char* what;
    bool callerExtended, answererExtended, secure;
    bool callerKnows, answererKnows;  // the mark on each side after the call
  } steps[] = {
      {"the first call of two stations of ours", true, true, false, true, true},
      {"the answerer now speaks only the basic protocol", true, false, false, false, true},
      {"ours again, answering", true, true, false, true, true},
      {"the caller now speaks only the basic protocol", false, true, false, true, false},
      {"ours again, in a secure call", true, true, true, true, true},
  };
  Dirs dirs("known-station");
  const fs::path callerDir = dirs.root / "caller", answererDir = dirs.root / "answerer";
  fs::create_directories(callerDir);
  fs::create_directories(answererDir);
  auto knows = [](const fs::path& dir) {
    StationOptionsTable table;
    EXPECT_TRUE(LoadStationOptions(dir.string().c_str(), table));
    return table.For("branch").extended;
  };
  uint64_t seed = 1;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    WriteAll(dirs.outbox / "f.txt", Pattern(700));
    Call call;
    call.seed = seed++;
    call.callerExtended = step.callerExtended;
    call.answererExtended = step.answererExtended;
    call.secure = step.secure;
    call.callerDir = callerDir.string();
    call.answererDir = answererDir.string();
    CallResult r = RunCall(dirs, call);
    ASSERT_EQ(r.delivered, std::vector<std::string>{"f.txt"});
    EXPECT_EQ(knows(callerDir), step.callerKnows);
    EXPECT_EQ(knows(answererDir), step.answererKnows);
    fs::remove(dirs.inbox / "f.txt");
  }
}

}  // namespace
