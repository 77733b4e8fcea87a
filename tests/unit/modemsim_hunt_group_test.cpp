// modemsim's hunt groups in virtual time: several modems on one number, a
// call ringing the first free one of them, BUSY once every one is engaged.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/unit/modemsim_virtual_line.h"

namespace modemsim {
namespace {

// Callers 0-3 (1001-1004), then the group 2000 of modems 4, 5 and 6.
constexpr size_t kFirstMember = 4;
constexpr size_t kMembers = 3;

Config CallersAndGroup() {
  Config config = VirtualLine::Modems({"1001", "1002", "1003", "1004"});
  for (size_t i = 0; i < kMembers; ++i) config.modems.push_back({"/dev/null-hub" + std::to_string(i), "2000"});
  return config;
}

bool Noted(const VirtualLine& line, const std::string& text) {
  return std::any_of(line.notes.begin(), line.notes.end(),
                     [&](const std::string& note) { return note.find(text) != std::string::npos; });
}

TEST(ModemsimHuntGroup, EachCallTakesTheFirstFreeModemUntilAllAreEngaged) {
  VirtualLine line(CallersAndGroup());
  for (size_t m = kFirstMember; m < kFirstMember + kMembers; ++m) line.Type(m, "ATS0=1\r");
  for (size_t caller = 0; caller < kMembers; ++caller) {
    ASSERT_TRUE(line.Connect(caller, kFirstMember + caller, "2000")) << caller;
    const std::string member = "2000/" + std::to_string(caller + 1);
    EXPECT_TRUE(Noted(line, "connected 100" + std::to_string(caller + 1) + " -> " + member)) << member;
  }
  for (size_t m = 0; m < kMembers; ++m) EXPECT_EQ(line.State(kFirstMember + m), ModemState::kOnline);

  line.Type(3, "ATDT2000\r");
  EXPECT_GE(line.WaitFor(3, "\r\nBUSY\r\n", 5000), 0);

  // The second member's caller hangs up (closes its port): that member is the
  // only free one, though it is not first in the group.
  line.Close(1);
  ASSERT_EQ(line.State(kFirstMember + 1), ModemState::kCommand);
  line.Take(3);
  line.Type(3, "ATDT2000\r");
  EXPECT_GE(line.WaitFor(3, "CONNECT", 10000), 0);
  EXPECT_EQ(line.State(kFirstMember + 1), ModemState::kOnline);
  EXPECT_TRUE(Noted(line, "connected 1004 -> 2000/2"));
}

TEST(ModemsimHuntGroup, EngagedMembersArePassedOver) {
  struct Case {
    const char* name;
    size_t dialer;
    bool firstBusyFlag, secondOffHook;
    size_t rings;  // the member that rings
  } cases[] = {
      {"all free", 0, false, false, kFirstMember},
      {"busy flag and ATH1 engage a member", 0, true, true, kFirstMember + 2},
      {"a member dialing its own number rings the next", kFirstMember, false, false, kFirstMember + 1},
  };
  for (const Case& c : cases) {
    Config config = CallersAndGroup();
    config.modems[kFirstMember].busy = c.firstBusyFlag;
    VirtualLine line(config);
    if (c.secondOffHook) line.Type(kFirstMember + 1, "ATH1\r");
    for (size_t m = kFirstMember; m < kFirstMember + kMembers; ++m) line.Take(m);
    line.Type(c.dialer, "ATDT2000\r");
    EXPECT_GE(line.WaitFor(c.rings, "RING", 5000), 0) << c.name;
    line.Wait(500);
    for (size_t m = kFirstMember; m < kFirstMember + kMembers; ++m) {
      if (m != c.rings && m != c.dialer) {
        EXPECT_EQ(line.Take(m), "") << c.name << ": member " << m;
      }
    }
  }
}

}  // namespace
}  // namespace modemsim
