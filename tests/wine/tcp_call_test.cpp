// A call over TCP on loopback in the Windows build: the scheduler's TCP
// listener answers a link that dials "tcp:127.0.0.1:port", both over
// Winsock, and a file of every byte value arrives whole over the secure
// call.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "link/modem_link.h"
#include "sched/station_policies.h"
#include "sched/tcp_listener.h"
#include "tests/support/win32/wine_support.h"

using namespace brenko;

namespace {

// Every report is dropped, so an error box from the answering side leaves no trace here; the test
// judges the call by its own checks.
class QuietFrontEnd : public FrontEnd {
 public:
  void StatusChanged(const char*, const char*) override {}
  void CallerConnected() override {}
  void ErrorBox(const char*, const char*, bool) override {}
};

TEST(TcpCallOnWindows, AFileOfEveryByteValueArrivesOverASecureCall) {
  const std::string answerDir = wine_test::NewScratchDir("tcp-answer");
  const std::string callerDir = wine_test::NewScratchDir("tcp-call");
  const std::string inbox = answerDir + "\\in", outbox = callerDir + "\\out";
  ASSERT_TRUE(CreateDirectoryA(inbox.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(outbox.c_str(), nullptr));
  ASSERT_TRUE(wine_test::WriteWholeFile(answerDir + "\\stations.opt", "branch\ttcpPairing=1\r\n"));
  std::string content(70000, '\0');
  // Each third byte is 0xFF; the others are the low byte of i * 7, so i = 1 gives 7 and i = 37
  // gives 259 - 256 = 3. As 7 and 3 share no factor with 256, the first 768 bytes already hold
  // every value.
  for (size_t i = 0; i < content.size(); ++i) content[i] = char(i % 3 == 0 ? 0xFF : i * 7);
  ASSERT_TRUE(wine_test::WriteWholeFile(outbox + "\\every.bin", content));

  Configuration config;
  std::snprintf(config.programDir, sizeof config.programDir, "%s", answerDir.c_str());
  StationRecord r{};
  std::strcpy(r.name, "Branch");
  std::strcpy(r.login, "branch");
  std::strcpy(r.password, "secret");
  std::snprintf(r.inboxDir, sizeof r.inboxDir, "%s", inbox.c_str());
  config.UseStations({r});
  QuietFrontEnd frontEnd;
  StationPolicies answerPolicies(answerDir.c_str(), "wine-key"), callerPolicies(callerDir.c_str(), "wine-key");
  ModemLink caller;
  caller.offer.passwordKeyCost = {1u << 10, 1};
  caller.offer.olderPasswordKeyCost = {1u << 10, 2};
  // Copied after the key costs are set and before the policies are, so both ends offer equal costs
  // but each points to the policies of its own directory.
  ModemLink::Offer offer = caller.offer;
  offer.policies = &answerPolicies;
  caller.offer.policies = &callerPolicies;
  StationClaims claims;
  int calls = 0;
  // Declared after all it is given, so it is destroyed before the policies, the claims and the
  // counter its callback changes.
  TcpListener listener(config, frontEnd, offer, claims, [&](const CallRecord&) { ++calls; },
                       [](const std::string&) { return false; });
  // Port 0 lets the system pick a free port; Port() then gives the number to dial.
  ASSERT_TRUE(listener.Start("127.0.0.1:0"));

  ASSERT_TRUE(caller.Dial(("tcp:127.0.0.1:" + std::to_string(listener.Port())).c_str(), 1, true));
  ASSERT_TRUE(caller.Login("branch", "secret"));
  EXPECT_TRUE(caller.secured());
  EXPECT_EQ(caller.Send((outbox + "\\every.bin").c_str(), "every.bin").outcome, Sent::Delivered);
  EXPECT_TRUE(caller.SendNoMoreFiles());
  caller.HangUp();
  // HangUp ends the caller's side; the file and the call count are checked only once the listener
  // serves nobody.
  ASSERT_TRUE(wine_test::WaitFor([&] { return listener.Serving() == 0; }));
  EXPECT_EQ(wine_test::ReadWholeFile(inbox + "\\every.bin"), content);
  EXPECT_EQ(calls, 1);
}

}  // namespace
