/*
 * Turns what the link reports (a modem's reply, a refusal, the end of a received file) into one
 * journal sentence. The functions share no state and only build strings. RefusalText asks
 * PairRefusalText first, whose words serve both sides, and only then splits on who placed the
 * call; ReceiveEndLine chooses the journal level along with the text. A value without words of its
 * own falls through to a general sentence, so the journal still gets a readable line.
 */
#include "sched/journal_text.h"

namespace brenko {

namespace {

// Searching backwards from position 0 can match only at the very start, so the rest of the text is
// not searched.
bool Begins(const std::string& text, const char* with) { return text.rfind(with, 0) == 0; }

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

// Only exactly 1 takes the singular, so an empty file reads "0 bytes".
std::string Counted(int64_t n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Replies are told apart by how they begin, in capitals, and whatever follows is ignored. None of
// the beginnings tested is the start of another, so their order does not matter.
std::string DialResultText(const std::string& result) {
  if (result.empty()) return "no answer from the modem";
  if (Begins(result, "BUSY")) return "busy (BUSY)";
  if (Begins(result, "NO ANSWER")) return "no answer (NO ANSWER)";
  // The rings counted out: the far modem never picked up.
  if (Begins(result, "RINGING")) return "no answer (it rang, nobody picked up)";
  // Matches both NO DIALTONE and NO DIAL TONE, so the reply is shown as it came.
  if (Begins(result, "NO DIAL")) return "no dial tone (" + result + "): is the telephone line plugged in?";
  // The 5 is the length of the prefix "tcp: " and must change with it: "tcp: timed out" becomes
  // "no TCP connection (timed out)".
  if (Begins(result, "tcp: ")) return "no TCP connection (" + result.substr(5) + ")";
  if (Begins(result, "NO CARRIER")) return "no carrier (NO CARRIER): the far modem answered but did not connect";
  return "the modem said " + Quoted(result);
}

namespace {

// The keys' refusals read alike on both sides; empty for any other.
std::string PairRefusalText(Refusal why) {
  switch (why) {
    case Refusal::PasswordKeyOnly: return "paired station offered only the password-derived key";
    case Refusal::PasswordKeyOlderCost:
      return "the far station derives the password-derived key at an older program's cost, which is not"
             " granted: upgrade it, or let this station make the first call";
    case Refusal::PairKeyUnknown:
      return "the far station's pair key is not one held here (its pairing was reset, or one side was restored"
             " from an older backup): reset the pairing on both stations";
    // The empty string sends RefusalText on to its own switches; a text returned here would hide
    // any wording they have for the same value.
    default: return {};
  }
}

}  // namespace

std::string RefusalText(Refusal why, bool calling, const std::string& station, const std::string& login) {
  const std::string s = "station " + station;
  // Must stay ahead of the switches, which have no case for these values and would give only their
  // general sentence. For station A the text opens with "the call to station A" when we called and
  // "station A" when it did; a caller with no station found is "a caller".
  if (const std::string keys = PairRefusalText(why); !keys.empty())
    return (calling ? "the call to " + s : (station.empty() ? std::string("a caller") : s)) + " was refused: " + keys;
  if (calling) {
    switch (why) {
      case Refusal::NoReply: return s + " did not answer the identification";
      case Refusal::LoginUnanswered:
        return s + " did not answer our login: it knows no station by that login, or the line broke";
      case Refusal::LoginRefused: return s + " did not accept our login";
      case Refusal::PasswordUnanswered: return s + " did not answer our password, or the line broke";
      case Refusal::PasswordRefused: return s + " did not accept our password";
      // The answering switch words this value again, because there the far station placed the call
      // that was not secure.
      case Refusal::SecureRequiredHere:
        return "the call to " + s + " could not be secure, and " + station +
               " is held to secure calls here (stations.opt): refused; brenko-config station edit sets"
               " secure= and secured=0";
      case Refusal::SecureRequiredThere:
        return s + " refused our call: it holds us to secure calls, and ours to it was not secure (stations.opt"
                   " has secure=off for " + station + ")";
      case Refusal::HandshakeSpoiled:
        return "the identification with " + s + " came damaged on the line: the call failed and is tried"
               " again";
      case Refusal::PairKeyNotKept:
        return "the next pair key for " + s + " could not be stored here (term.log says why): the call was"
               " ended so that both keep a key in common";
      // Values worded only for the answering side, such as WrongPassword, leave the switch here
      // for the general sentence after it.
      default: break;
    }
    return s + " did not accept our login and password";
  }
  // An empty name means no station was found for the login; "station " with nothing after it would
  // mislead the reader.
  const std::string caller = station.empty() ? "a caller" : s;
  switch (why) {
    case Refusal::NoReply: return "a caller broke off before its login";
    case Refusal::LoginUnanswered: return "a caller sent no login";
    // With no station found, the login is all there is to name this caller by, and the quotes show
    // its ends even when it is empty.
    case Refusal::UnknownLogin: return "a caller was refused: no station has its login " + Quoted(login);
    case Refusal::EmptyPassword:
      return caller + " was refused: it has no password here (brenko-config station edit sets one)";
    case Refusal::PasswordUnanswered:
      return caller + " hung up before its password (it may hold us to secure calls)";
    case Refusal::WrongPassword: return caller + " was refused: its password is not the one we hold";
    case Refusal::NotPairedOverTcp:
      return caller + " was refused over TCP: it is not paired with us yet (pair it over the modem, or let it"
                      " pair over TCP once: brenko-config station edit sets tcpPairing=1)";
    case Refusal::SecureRequiredHere:
      return caller + " was refused: it called without a secure call, and it is held to secure calls here"
                      " (stations.opt; brenko-config station edit sets secure= and secured=0)";
    default: break;
  }
  return caller + " was refused at the identification";
}

// A file that could not be created, written or placed here is an error, since someone has to act
// on this machine; a broken line or a damaged file is only a warning, as the next call may mend
// it. The sentence in `again` is left out for a broken line, which resumes instead of starting
// over.
JournalLine ReceiveEndLine(const ReceiveReport& r, const std::string& station, const std::string& inboxDir) {
  const std::string from = " from station " + station;
  const std::string again = "; it comes again at the next call";
  switch (r.end) {
    case ReceiveEnd::Stored: {
      std::string text = "received " + r.name + " (" + Counted(r.size, "byte", "bytes") + ")" + from;
      // The second name is told only when it differs from the one sent; an empty storedAs adds
      // nothing.
      if (!r.storedAs.empty() && r.storedAs != r.name) text += ", stored as " + r.storedAs;
      return {JournalLevel::Info, text};
    }
    case ReceiveEnd::AlreadyHeld:
      return {JournalLevel::Info, r.name + from + " was in the inbox " + inboxDir + " already"};
    case ReceiveEnd::CannotCreate:
      return {JournalLevel::Error, r.name + from + " cannot be created in the inbox " + inboxDir +
                                       ": may the service's user write there?" + again};
    case ReceiveEnd::CannotWrite:
      return {JournalLevel::Error, "writing " + r.name + from + " into the inbox " + inboxDir +
                                       " failed: is the disk full?" + again};
    case ReceiveEnd::CannotPlace:
      return {JournalLevel::Error, r.name + from + " came whole but cannot be stored in the inbox " + inboxDir +
                                       ": may the service's user write there?" + again};
    case ReceiveEnd::LineBroke:
      // The plural follows the full size, not the part held: 300 of 1000 reads "broke off at 300
      // of 1000 bytes".
      return {JournalLevel::Warning, "receiving " + r.name + from + " broke off at " + std::to_string(r.held) +
                                         " of " + Counted(r.size, "byte", "bytes") +
                                         "; the next call goes on from there"};
    // Shares the warning after the switch with any value that has no case here.
    case ReceiveEnd::NotIntact: break;
  }
  return {JournalLevel::Warning, r.name + from + " did not come intact" + again};
}

}  // namespace brenko
