// pair export INDEX | pair import [FILE]: pairing two stations out of band,
// so that not even their first call is keyed by the password. Export makes
// a new random pair key for station INDEX, holds it here and writes it to
// standard output (a file: a secret, made its owner's alone); import holds
// the key of such a file for the station with its login.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>

#include "link/call/crypto_library.h"
#include "platform/field_text.h"
#include "tools/brenko-config/commands.h"
#include "tools/brenko-config/pair_changes.h"
#include "tools/brenko-config/secret_output.h"

namespace brenko {

namespace {

using Key = std::array<uint8_t, 32>;
// Export writes this line and import compares it whole, so changing it makes files exported
// earlier unreadable.
constexpr char kFirstLine[] = "brenko-terminal pair key 1";

// The high half of each byte comes first: 0xa7 gives "a7", and the 32 bytes give 64 characters.
// FromHex reads them in the same order.
std::string Hex(const Key& k) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : k) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

// Accepts exactly what Hex writes: 64 characters, lowercase letters only. On a bad digit `k` may
// be partly filled, so it must not be used after false.
bool FromHex(const std::string& text, Key& k) {
  if (text.size() != 64) return false;
  auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
  for (size_t i = 0; i < k.size(); ++i) {
    const int hi = digit(text[2 * i]), lo = digit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    // "a7" gives 10 * 16 + 7 = 167, or 0xa7 again.
    k[i] = uint8_t(hi * 16 + lo);
  }
  return true;
}

// The file's lines: its first line, login=..., key=...; false when it is not one.
bool ParsePairFile(const std::string& text, std::string& login, Key& key) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Splits at LF and drops one CR before it, so files with either line end are read. A final line
  // end adds no empty line, and a last line without one still counts.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  // The three lines must come in this order; lines after them are ignored. The comma sets `login`
  // before the key is checked, so `login` can be changed even when the result is false.
  return lines.size() >= 3 && lines[0] == kFirstLine && lines[1].rfind("login=", 0) == 0 &&
         lines[2].rfind("key=", 0) == 0 && (login = lines[1].substr(6), FromHex(lines[2].substr(4), key));
}

int Export(ToolSession& session, const Arguments& args) {
  if (args.size() != 2) return Fail(kExitBadInput, "pair export takes INDEX");
  // Done before the session is opened or a key is made, so refusing a terminal leaves the pairing
  // as it was.
  const SecretOutput out = PrepareSecretOutput();
  if (out == SecretOutput::Terminal)
    return Fail(kExitBadInput, "pair export writes a secret key: send it to a file (pair export INDEX > FILE)");
  if (!session.Open()) return kExitFileError;
  StationList stations = *session.config.stations.Snapshot();
  int index = -1;
  // At most five digits reach stoi, so it cannot overflow. "3" becomes index 2; "0" becomes -1 and
  // is refused below, as are empty or non-digit texts, which leave -1 in place.
  if (args[1].size() < 6 && args[1].find_first_not_of("0123456789") == std::string::npos && !args[1].empty())
    index = std::stoi(args[1]) - 1;
  if (index < 0 || size_t(index) >= stations.size())
    return Fail(kExitBadInput, "no station " + args[1] + ": there are " + std::to_string(stations.size()));
  const StationRecord station = Terminated(stations[size_t(index)]);
  // Pair keys are held by login, so a station without one has nothing to store the key under.
  if (!station.login[0]) return Fail(kExitBadInput, "station " + args[1] + " has no login to pair under");
  Key key;
  FillKeyRandom(key.data(), key.size());
  const std::string file = std::string(kFirstLine) + "\r\nlogin=" + station.login + "\r\nkey=" + Hex(key) + "\r\n";
  // The key is held here before it is written out, so a file that comes out complete carries a key
  // this station already has. If the write then fails, the new key stays in place and the command
  // ends with an error.
  if (!SetPairKey(session, station.login, key)) return kExitFileError;
  if (!WriteSecretOutput(file)) return Fail(kExitFileError, "the key could not be written out");
  LogToTermLog(session, std::string("Пара со станцией ") + station.name + " задана вручную (brenko-config pair export)");
  // Goes out through Fail with status 0 as a note, apart from the key file that WriteSecretOutput
  // sends to standard output. The remark on the file's rights appears only when
  // PrepareSecretOutput could set them.
  Fail(0, std::string("note: the output is a secret: the pair key for ") + station.name +
              (out == SecretOutput::File ? " (the file is now readable by its owner only)" : "") +
              ". Carry it to that station out of band, run brenko-config pair import FILE there, then delete "
              "it. Until then calls with that station are refused.");
  return kExitOk;
}

int Import(ToolSession& session, const Arguments& args) {
  if (args.size() > 2) return Fail(kExitBadInput, "pair import takes [FILE] (standard input without one)");
  std::string text;
  if (args.size() == 2) {
    // Opened as binary so the bytes arrive unchanged; ParsePairFile deals with the CRs itself.
    std::ifstream in(args[1], std::ios::binary);
    if (!in) return Fail(kExitFileError, args[1] + " cannot be opened");
    text.assign(std::istreambuf_iterator<char>(in), {});
  } else {
    text.assign(std::istreambuf_iterator<char>(std::cin), {});
  }
  std::string login;
  Key key;
  // Parsed before the session is opened, so a wrong file is refused without touching the
  // directory.
  if (!ParsePairFile(text, login, key)) return Fail(kExitBadInput, "not a file of pair export");
  if (!session.Open()) return kExitFileError;
  StationList stations = *session.config.stations.Snapshot();
  for (size_t i = 0; i < stations.size(); ++i) {
    const StationRecord station = Terminated(stations[i]);
    // The login must match exactly, and the first station that has it ends the search. The
    // position printed below counts from 1, like the INDEX of pair export.
    if (login != station.login) continue;
    if (!SetPairKey(session, login, key)) return kExitFileError;
    LogToTermLog(session, std::string("Пара со станцией ") + station.name + " задана вручную (brenko-config pair import)");
    Fail(0, "note: station " + std::to_string(i + 1) + " (" + station.name +
                ") is paired with the imported key; the file is a secret: delete it now");
    return kExitOk;
  }
  // Reached only when the loop found no match; nothing has been stored by then.
  return Fail(kExitBadInput, "no station has the login \"" + login + "\" of this file");
}

}  // namespace

int RunPair(ToolSession& session, const Arguments& args) {
  const std::string what = args.empty() ? "" : args[0];
  if (what == "export") return Export(session, args);
  if (what == "import") return Import(session, args);
  return Fail(kExitBadInput, "pair takes export or import");
}

}  // namespace brenko
