// What the journal of each station says when a call goes wrong, read as a
// new administrator reads it: the true cause, the stations by name, and on
// the receiving side a line for every file, stored or not.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include "exchange_world.h"

namespace exchange {
namespace {

class JournalCauses : public World {
 protected:
  // Waits until `station`'s journal holds `text` (CP1251).
  bool Journalled(const std::string& station, const std::string& text, std::chrono::milliseconds limit = 240s) {
    return Program(station).WaitForError(Cp1251ToUtf8(text), limit);
  }
  bool Says(const std::string& station, const std::string& text) {
    return Program(station).Errors().find(Cp1251ToUtf8(text)) != std::string::npos;
  }
};

// The answerer holds the caller to secure calls; the caller no longer
// offers one. Both name that, not a login or password.
TEST_F(JournalCauses, APlainCallRefusedForWantOfTheSecureCallSaysSoOnBothSides) {
  ASSERT_NO_FATAL_FAILURE(StartLine({{"A", "101"}, {"B", "202"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("A", {{"Филиал Б", "B"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("B", {{"Филиал А", "A", "branch", "secret", ""}}));
  ASSERT_NO_FATAL_FAILURE(Tool("B", {"station", "edit", "1", "secure=required"}));
  ASSERT_NO_FATAL_FAILURE(Tool("A", {"station", "edit", "1", "secure=off"}));
  WriteWholeFile(Outbox("A", "B") / "kept.txt", "stays\n");
  ASSERT_NO_FATAL_FAILURE(Start("B"));
  ASSERT_NO_FATAL_FAILURE(Start("A"));
  EXPECT_TRUE(Journalled("A", "station Филиал Б refused our call: it holds us to secure calls, and ours to it was"
                              " not secure (stations.opt has secure=off for Филиал Б)"))
      << Program("A").Errors();
  EXPECT_TRUE(Journalled("B", "station Филиал А was refused: it called without a secure call, and it is held to"
                              " secure calls here"))
      << Program("B").Errors();
  EXPECT_FALSE(Says("A", "login and password")) << Program("A").Errors();
  EXPECT_FALSE(Says("B", "no station has its login")) << Program("B").Errors();
  EXPECT_TRUE(fs::exists(Outbox("A", "B") / "kept.txt"));
}

// B's modem is there but nobody answers it: it rings until A gives up.
TEST_F(JournalCauses, ADialNobodyAnswersIsJournalledAsNoAnswer) {
  ASSERT_NO_FATAL_FAILURE(StartLine({{"A", "101"}, {"B", "202"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("A", {{"Филиал Б", "B"}}, {{"retryPause", "600"}}));
  WriteWholeFile(Outbox("A", "B") / "waits.txt", "waits\n");
  ASSERT_NO_FATAL_FAILURE(Start("A"));
  ASSERT_TRUE(Journalled("A", "no connection with station Филиал Б: no answer")) << Program("A").Errors();
  const std::string errors = Program("A").Errors();
  EXPECT_NE(errors.find("dial attempt 1: no answer"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("RINGING"), std::string::npos) << errors;
}

// The inbox is not the service's to write (its partial area is): the file
// comes whole and cannot be stored; once the inbox is writable it is stored
// and journalled as received. Root writes anywhere: the receiver runs as
// nobody then.
TEST_F(JournalCauses, AnInboxTheServiceCannotWriteIsJournalledAndAStoredFileAsReceived) {
  ASSERT_NO_FATAL_FAILURE(StartLine({{"A", "101"}, {"B", "202"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("A", {{"Филиал Б", "B"}}, {{"retryPause", "3"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("B", {{"Филиал А", "A", "branch", "secret", ""}}));
  const fs::path inbox = Inbox("B", "A");
  fs::create_directories(inbox / ".brenko-partial");
  if (geteuid() == 0) {
    const passwd* user = getpwnam("nobody");
    const group* grp = getgrnam("nogroup");
    if (!user || !grp) GTEST_SKIP() << "running as root and there is no user nobody:nogroup to run as";
    for (const auto& entry : fs::recursive_directory_iterator(Dir("B")))
      ASSERT_EQ(lchown(entry.path().c_str(), user->pw_uid, grp->gr_gid), 0) << entry.path();
    ASSERT_EQ(chown(Dir("B").c_str(), user->pw_uid, grp->gr_gid), 0);
    ASSERT_EQ(chown(fs::canonical(ModemPath("B")).c_str(), user->pw_uid, grp->gr_gid), 0);
    ASSERT_EQ(chown(inbox.c_str(), 0, 0), 0);
    launcher = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
  }
  ASSERT_EQ(chmod(inbox.c_str(), 0755 & ~0222), 0);
  WriteWholeFile(Outbox("A", "B") / "to-b.txt", "for the inbox\n");
  ASSERT_NO_FATAL_FAILURE(Start("B"));
  launcher.clear();
  ASSERT_NO_FATAL_FAILURE(Start("A"));

  ASSERT_TRUE(Journalled("B", "to-b.txt from station Филиал А came whole but cannot be stored in the inbox " +
                                  inbox.string() + ": may the service's user write there?"))
      << Program("B").Errors();
  EXPECT_FALSE(Says("B", "received to-b.txt"));
  EXPECT_TRUE(fs::exists(Outbox("A", "B") / "to-b.txt"));

  if (geteuid() == 0) {
    const passwd* user = getpwnam("nobody");
    ASSERT_EQ(chown(inbox.c_str(), user->pw_uid, user->pw_gid), 0);
  }
  ASSERT_EQ(chmod(inbox.c_str(), 0755), 0);
  ASSERT_TRUE(WaitForFile(inbox / "to-b.txt", "for the inbox\n"));
  EXPECT_TRUE(Journalled("B", "received to-b.txt (14 bytes) from station Филиал А")) << Program("B").Errors();

  // Each call left its line in both histories: the failed one with its cause.
  ASSERT_TRUE(WaitForGone(Outbox("A", "B") / "to-b.txt"));
  ASSERT_TRUE(WaitUntil([&] { return Count(ReadWholeFile(Dir("A") / "calls.jsonl"), "\n") >= 2; }, 60s));
  // The answerer writes its line once its own hang-up is over, which may be after the caller's.
  ASSERT_TRUE(WaitUntil([&] { return Count(ReadWholeFile(Dir("B") / "calls.jsonl"), "\n") >= 2; }, 60s));
  const std::string a = ReadWholeFile(Dir("A") / "calls.jsonl"), b = ReadWholeFile(Dir("B") / "calls.jsonl");
  EXPECT_EQ(Count(a, Cp1251ToUtf8(R"j("direction":"out","station":"Филиал Б","result":"done")j")), 1) << a;
  EXPECT_EQ(Count(a, R"j("filesSent":1,"bytesSent":14,)j"), 1) << a;
  EXPECT_EQ(Count(b, Cp1251ToUtf8(R"j("direction":"in","station":"Филиал А","result":"broke off","cause":"to-b.txt)j")),
            1) << b;
  EXPECT_EQ(Count(b, R"j("result":"done","cause":"","protocol":"extended","secure":true,"filesSent":0,)j"
                     R"j("bytesSent":0,"filesReceived":1,"bytesReceived":14,)j"), 1) << b;

  // The tool reads it while the program runs: one station's calls, oldest first.
  ChildProcess tool({BRENKO_CONFIG_PATH, "--dir", Dir("B").string(), "history", Cp1251ToUtf8("Филиал А")},
                    Root().string(), {{"LANG", "C.UTF-8"}});
  ASSERT_EQ(tool.Wait(30s), 0) << tool.Errors();
  const std::string shown = tool.Output();
  const size_t failed = shown.find(Cp1251ToUtf8("in   Филиал А  broke off  sent 0 (0 bytes), received 0 (0 bytes)"));
  const size_t done = shown.find(Cp1251ToUtf8("in   Филиал А  done  sent 0 (0 bytes), received 1 (14 bytes)"));
  EXPECT_NE(failed, std::string::npos) << shown;
  EXPECT_NE(done, std::string::npos) << shown;
  EXPECT_LT(failed, done) << shown;
  EXPECT_NE(shown.find(Cp1251ToUtf8(": to-b.txt from station Филиал А came whole but cannot be stored")),
            std::string::npos) << shown;
}

// A call broken off in the middle of a file: by the sender's stop (the
// receiver sees the line go), and by the receiver's own stop.
TEST_F(JournalCauses, ACallBrokenMidFileLeavesALineInTheReceiversJournal) {
  ASSERT_NO_FATAL_FAILURE(StartLine({{"A", "101"}, {"B", "202"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("A", {{"Филиал Б", "B"}}, {{"retryPause", "3"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("B", {{"Филиал А", "A", "branch", "secret", ""}}));
  const std::string file = RandomBytes(400000, 9);
  WriteWholeFile(Outbox("A", "B") / "big.bin", file);
  ASSERT_NO_FATAL_FAILURE(Start("B"));
  ASSERT_NO_FATAL_FAILURE(Start("A"));
  const fs::path inbox = Inbox("B", "A");

  ASSERT_TRUE(WaitUntil([&] { return PartialBytes(inbox) >= 8000; }, 120s));
  Stop("A");
  EXPECT_TRUE(Journalled("B", "receiving big.bin from station Филиал А broke off at ", 120s)) << Program("B").Errors();

  const uintmax_t before = PartialBytes(inbox);
  ASSERT_NO_FATAL_FAILURE(Start("A"));
  ASSERT_TRUE(WaitUntil([&] { return PartialBytes(inbox) >= before + 8000; }, 120s));
  Stop("B");
  EXPECT_TRUE(Says("B", "receiving big.bin from station Филиал А stopped at ")) << Program("B").Errors();
}

}  // namespace
}  // namespace exchange
