// The answering side's count of failed identifications: the pause it earns
// grows from the third failure in a row to a cap, only the refusals of a
// caller that did not prove its key count, each login apart, and an
// identified caller ends its login's count.
#include <gtest/gtest.h>

#include <iterator>

#include "sched/failed_identifications.h"
#include "sched/station_policies.h"

using namespace brenko;

namespace {

TEST(FailedIdentifications, ThePauseGrowsFromTheThirdFailureToItsCap) {
  const int expected[] = {0, 0, 0, 1000, 2000, 4000, 5000, 5000};
  for (int failures = 0; failures < int(std::size(expected)); ++failures)
    EXPECT_EQ(AnswerPauseMs(failures), expected[failures]) << failures;
  EXPECT_EQ(AnswerPauseMs(1'000'000), kLongestAnswerPauseMs);
}

TEST(FailedIdentifications, OnlyAFailedProofCountsAndAnIdentifiedCallerEndsTheCount) {
  StationPolicies policies("");
  // The line or this station's own settings: nothing of the caller.
  for (Refusal why : {Refusal::PasswordUnanswered, Refusal::SecureRequiredHere, Refusal::EmptyPassword,
                      Refusal::UnknownLogin, Refusal::PairKeyNotKept})
    for (int i = 0; i < kFailuresBeforePause; ++i) policies.CallerRefused("branch", why);
  EXPECT_EQ(policies.For("branch").answerPauseMs, 0);

  for (Refusal why : {Refusal::WrongPassword, Refusal::PasswordKeyOnly, Refusal::PairKeyUnknown})
    policies.CallerRefused("branch", why);
  EXPECT_EQ(policies.For("branch").answerPauseMs, 1000);
  EXPECT_EQ(policies.For("depot").answerPauseMs, 0);

  policies.CallerIdentified("branch");
  EXPECT_EQ(policies.For("branch").answerPauseMs, 0);
  policies.CallerRefused("branch", Refusal::WrongPassword);
  EXPECT_EQ(policies.For("branch").answerPauseMs, 0);
}

}  // namespace
