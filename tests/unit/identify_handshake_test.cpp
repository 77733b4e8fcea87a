// The identification handshake, both sides, against scripted replies.
#include <gtest/gtest.h>

#include <cstring>

#include "frames_scripted_port.h"
#include "link/basic/payload_text.h"

using namespace brenko;

namespace {

using Log = std::vector<std::string>;

StationRecord Station(const char* name, const char* login, const char* password) {
  StationRecord s{};
  std::strcpy(s.name, name);
  std::strcpy(s.login, login);
  std::strcpy(s.password, password);
  return s;
}

// Why the link said the identification failed.
struct RefusalsHeard : LinkEvents {
  std::vector<std::pair<Refusal, std::string>> heard;
  void IdentificationFailed(Refusal why, const std::string& who) override { heard.push_back({why, who}); }
};

std::vector<uint8_t> KindsWritten(const ScriptedPort& port) {
  std::vector<uint8_t> kinds;
  for (const Bytes& w : port.writes) {
    EXPECT_EQ(w.size(), 256u);
    kinds.push_back(w[1]);
  }
  return kinds;
}

std::string TextOf(const Bytes& frame) {
  LinkFrame f;
  std::memcpy(&f, frame.data(), sizeof f);
  return PayloadText(f);
}

TEST(Login, SuccessSendsHelloLoginPasswordAndLogsBothSteps) {
  ScriptedLink link;
  link.scripted->deliveries = {FrameOfKind(3), FrameOfKind(4), FrameOfKind(12)};
  EXPECT_TRUE(link.Login("branch7", "secret"));
  const auto& w = link.scripted->writes;
  EXPECT_EQ(KindsWritten(*link.scripted), (std::vector<uint8_t>{2, 7, 8}));
  EXPECT_EQ(TextOf(w[1]), "branch7");
  EXPECT_EQ(TextOf(w[2]), "secret");
  EXPECT_EQ(link.log, (Log{"Вводим логин", "Вводим пароль", "Протокол: базовый"}));
}

TEST(Login, FailureRows) {
  struct Case {
    const char* what;
    std::vector<Bytes> replies;
    std::vector<uint8_t> kinds;
    Log log;
    Refusal why;
  } cases[] = {
      {"silent", {}, {2}, {}, Refusal::NoReply},
      {"hello answered wrongly", {FrameOfKind(4)}, {2}, {}, Refusal::NoReply},
      {"login refused (silence)", {FrameOfKind(3)}, {2, 7}, {"Вводим логин"}, Refusal::LoginUnanswered},
      {"login answered wrongly", {FrameOfKind(3), FrameOfKind(12)}, {2, 7},
       {"Вводим логин", "Доступ запрещен"}, Refusal::LoginRefused},
      {"password refused (silence)", {FrameOfKind(3), FrameOfKind(4)}, {2, 7, 8},
       {"Вводим логин", "Вводим пароль"}, Refusal::PasswordUnanswered},
      {"password answered wrongly", {FrameOfKind(3), FrameOfKind(4), FrameOfKind(4)}, {2, 7, 8},
       {"Вводим логин", "Вводим пароль", "Неправильный пароль"}, Refusal::PasswordRefused},
  };
  for (const auto& c : cases) {
    ScriptedLink link;
    RefusalsHeard heard;
    link.events = &heard;
    link.scripted->deliveries.assign(c.replies.begin(), c.replies.end());
    EXPECT_FALSE(link.Login("l", "p")) << c.what;
    ASSERT_EQ(heard.heard.size(), 1u) << c.what;
    EXPECT_EQ(heard.heard[0].first, c.why) << c.what;
    EXPECT_EQ(KindsWritten(*link.scripted), c.kinds) << c.what;
    EXPECT_EQ(link.log, c.log) << c.what;
  }
}

TEST(VerifyCaller, SuccessEchoesEachFrameWithANewKind) {
  ScriptedLink link;
  StationRecord st[] = {Station("Склад", "north", "a"), Station("Филиал", "branch7", "secret")};
  Bytes login = FrameOfKind(7, "branch7");
  login[200] = 0x5A;  // an echo keeps every byte but the kind
  link.scripted->deliveries = {FrameOfKind(2), login, FrameOfKind(8, "secret")};
  int32_t index = -1;
  EXPECT_TRUE(link.VerifyCaller(st, 2, index));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(KindsWritten(*link.scripted), (std::vector<uint8_t>{3, 4, 12}));
  Bytes echoed = login;
  echoed[1] = 4;
  EXPECT_EQ(link.scripted->writes[1], echoed);
  EXPECT_EQ(link.log, (Log{"Станция - Филиал", "Протокол: базовый"}));
}

TEST(VerifyCaller, LookupIsExactAndFirstMatchWins) {
  StationRecord st[] = {Station("Первая", "dup", "one"), Station("Вторая", "dup", "two"),
                        Station("Третья", "Case", "x")};
  struct Case {
    const char* login;
    const char* password;
    int32_t count;
    bool ok;
    int32_t index;  // -5: left untouched
    Log log;
  } cases[] = {
      {"dup", "one", 3, true, 0, {"Станция - Первая", "Протокол: базовый"}},
      {"dup", "two", 3, false, 0, {"Станция - Первая", "Неверный пароль"}},
      {"case", "x", 3, false, -5, {"Станция не найдена в списке"}},
      {"Cas", "x", 3, false, -5, {"Станция не найдена в списке"}},
      {"Case", "x ", 3, false, 2, {"Станция - Третья", "Неверный пароль"}},
      {"dup", "one", 0, false, -5, {"Станция не найдена в списке"}},
  };
  for (const auto& c : cases) {
    ScriptedLink link;
    link.scripted->deliveries = {FrameOfKind(2), FrameOfKind(7, c.login),
                                 FrameOfKind(8, c.password)};
    int32_t index = -5;
    RefusalsHeard heard;
    link.events = &heard;
    EXPECT_EQ(link.VerifyCaller(st, c.count, index), c.ok) << c.login;
    // Refused, the link says why and with which login.
    using Heard = std::vector<std::pair<Refusal, std::string>>;
    const Heard expected = c.ok ? Heard{}
                                : Heard{{c.index >= 0 ? Refusal::WrongPassword : Refusal::UnknownLogin, c.login}};
    EXPECT_EQ(heard.heard, expected) << c.login;
    EXPECT_EQ(index, c.index) << c.login;
    EXPECT_EQ(link.log, c.log) << c.login;
    // A refusal sends nothing after the hello reply (and the login echo).
    size_t expectedWrites = c.ok ? 3 : (c.index >= 0 ? 2 : 1);
    EXPECT_EQ(link.scripted->writes.size(), expectedWrites) << c.login;
  }
}

TEST(VerifyCaller, StationWithAnEmptyPasswordAdmitsNobody) {
  // A blank station (as a first run or a bare "add" leaves it) and one with
  // a login but no password: the caller sends exactly what each holds.
  StationRecord st[] = {Station("Пустая", "", ""), Station("Без пароля", "north", "")};
  struct Case {
    const char* login;
    int32_t index;
    const char* station;
  } cases[] = {
      {"", 0, "Станция - Пустая"},
      {"north", 1, "Станция - Без пароля"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.login);
    ScriptedLink link;
    link.scripted->deliveries = {FrameOfKind(2), FrameOfKind(7, c.login), FrameOfKind(8, "")};
    int32_t index = -5;
    EXPECT_FALSE(link.VerifyCaller(st, 2, index));
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(link.log, (Log{c.station, "Пустой пароль станции, вызов отклонен"}));
    // Refused like an unknown login: nothing after the hello reply.
    EXPECT_EQ(KindsWritten(*link.scripted), (std::vector<uint8_t>{3}));
  }
}

TEST(VerifyCaller, WrongKindOrSilenceAtEachStepEndsQuietly) {
  struct Case {
    std::vector<Bytes> frames;
    size_t writes;
  } cases[] = {
      {{}, 0},
      {{FrameOfKind(7, "x")}, 0},
      {{FrameOfKind(2)}, 1},
      {{FrameOfKind(2), FrameOfKind(8, "x")}, 1},
      {{FrameOfKind(2), FrameOfKind(7, "x")}, 2},
      {{FrameOfKind(2), FrameOfKind(7, "x"), FrameOfKind(7, "p")}, 2},
  };
  StationRecord st[] = {Station("S", "x", "p")};
  for (const auto& c : cases) {
    ScriptedLink link;
    link.scripted->deliveries.assign(c.frames.begin(), c.frames.end());
    int32_t index = -1;
    EXPECT_FALSE(link.VerifyCaller(st, 1, index));
    EXPECT_EQ(link.scripted->writes.size(), c.writes);
    for (const auto& line : link.log) EXPECT_EQ(line, "Станция - S");
  }
}

TEST(VerifyCaller, LoginWithoutNulFillsThePayloadAndIsComparedSafely) {
  ScriptedLink link;
  StationRecord st[] = {Station("S", "x", "p")};
  Bytes login = FrameOfKind(7);
  for (int i = 9; i < 255; ++i) login[size_t(i)] = 'x';
  link.scripted->deliveries = {FrameOfKind(2), login};
  int32_t index = -1;
  EXPECT_FALSE(link.VerifyCaller(st, 1, index));
  EXPECT_EQ(link.log, (Log{"Станция не найдена в списке"}));
}

}  // namespace
