// The command line of modemsim and the checks every configuration must pass.
#include <cerrno>
#include <cstdlib>
#include <set>

#include "tools/modemsim/at_command.h"
#include "tools/modemsim/modemsim.h"

namespace modemsim {
namespace {

bool ReadInteger(const std::string& text, int64_t low, int64_t high, int64_t& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long long value = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || value < low || value > high) return false;
  out = value;
  return true;
}

bool ReadProbability(const std::string& text, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  if (*end != '\0' || !(value >= 0 && value <= 1)) return false;
  out = value;
  return true;
}

// PATH=NUMBER[,noecho][,numeric][,busy][,never-answer]
bool ReadModem(const std::string& text, ModemSetup& modem, std::string& error) {
  size_t equals = text.rfind('=');
  if (equals == std::string::npos) {
    error = "--modem needs PATH=NUMBER: " + text;
    return false;
  }
  modem.path = text.substr(0, equals);
  std::string rest = text.substr(equals + 1);
  size_t comma = rest.find(',');
  modem.number = rest.substr(0, comma);
  while (comma != std::string::npos) {
    size_t next = rest.find(',', comma + 1);
    std::string flag = rest.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1);
    if (flag == "noecho") {
      modem.echo = false;
    } else if (flag == "numeric") {
      modem.verbose = false;
    } else if (flag == "busy") {
      modem.busy = true;
    } else if (flag == "never-answer") {
      modem.neverAnswer = true;
    } else {
      error = "unknown modem flag '" + flag + "' in " + text;
      return false;
    }
    comma = next;
  }
  return true;
}

}  // namespace

std::string Usage() {
  return "usage: modemsim --modem PATH=NUMBER[,noecho][,numeric][,busy][,never-answer] ... [options]\n"
         "  Hayes modems on ptys (symlinks at PATH) joined by a simulated exchange;\n"
         "  prints READY once every link exists, removes them on SIGINT/SIGTERM.\n"
         "  --rate BYTES_PER_SEC    line rate each way (3360: 33600 bit/s at 10 bits a byte)\n"
         "  --latency MS            one-way delay (0)\n"
         "  --connect-speed N       text after CONNECT (33600)\n"
         "  --ringing N             most RINGING notices a caller sees (one per ring)\n"
         "  --no-answer-after S     NO ANSWER after S seconds of ringing (30)\n"
         "  --log FILE              transcript (standard error)\n"
         "  --capture FILE          append every data byte of each call, both ways, to FILE\n"
         "  --line-timing FILE      append when each piece of data was on the line to FILE\n"
         "  --seed N                seed of the faults (1)\n"
         "  --corrupt P             probability of a flipped byte\n"
         "  --drop P --burst N      probability per byte of losing a burst of N bytes (1)\n"
         "  --cut-after BYTES       carrier lost after BYTES data bytes of a call\n"
         "  --cut-at-ms MS          carrier lost MS after CONNECT\n"
         "  --silent-after BYTES    nothing passes after BYTES data bytes, carrier stays\n"
         "  --fault-calls K         faults only in the first K connected calls (all)\n"
         "  -h, --help              this text (alone)\n"
         "  --version               the version of modemsim (alone)\n";
}

bool ParseArguments(const std::vector<std::string>& args, Config& config, std::string& error) {
  const int64_t kBig = int64_t{1} << 40;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    static const std::set<std::string> kOptions = {
        "--modem", "--rate", "--latency", "--connect-speed", "--ringing", "--no-answer-after", "--log", "--capture",
        "--line-timing", "--seed", "--corrupt", "--drop", "--burst", "--cut-after", "--cut-at-ms", "--silent-after", "--fault-calls"};
    if (!kOptions.count(option)) {
      error = option.size() > 1 && option[0] == '-' ? "unrecognized option '" + option + "'"
                                                     : "unexpected argument '" + option + "'";
      return false;
    }
    if (i + 1 >= args.size()) {
      error = "option " + option + " needs a value";
      return false;
    }
    const std::string& value = args[++i];
    int64_t n = 0;
    bool ok = true;
    if (option == "--modem") {
      ModemSetup modem;
      if (!ReadModem(value, modem, error)) return false;
      config.modems.push_back(modem);
    } else if (option == "--rate") {
      ok = ReadInteger(value, 1, kBig, config.rate);
    } else if (option == "--latency") {
      ok = ReadInteger(value, 0, 3600000, config.latencyMs);
    } else if (option == "--connect-speed") {
      ok = !value.empty() && value.find_first_of("\r\n") == std::string::npos;
      config.connectSpeed = value;
    } else if (option == "--ringing") {
      ok = ReadInteger(value, 0, 1000000, n);
      config.ringing = static_cast<int>(n);
    } else if (option == "--no-answer-after") {
      ok = ReadInteger(value, 1, 86400, config.noAnswerAfterS);
    } else if (option == "--log") {
      ok = !value.empty();
      config.logPath = value;
    } else if (option == "--capture") {
      ok = !value.empty();
      config.capturePath = value;
    } else if (option == "--line-timing") {
      ok = !value.empty();
      config.timingPath = value;
    } else if (option == "--seed") {
      ok = ReadInteger(value, 0, INT64_MAX, n);
      config.faults.seed = static_cast<uint64_t>(n);
    } else if (option == "--corrupt") {
      ok = ReadProbability(value, config.faults.corrupt);
    } else if (option == "--drop") {
      ok = ReadProbability(value, config.faults.drop);
    } else if (option == "--burst") {
      ok = ReadInteger(value, 1, 1000000, n);
      config.faults.burst = static_cast<int>(n);
    } else if (option == "--cut-after") {
      ok = ReadInteger(value, 0, kBig, config.faults.cutAfter);
    } else if (option == "--cut-at-ms") {
      ok = ReadInteger(value, 0, kBig, config.faults.cutAtMs);
    } else if (option == "--silent-after") {
      ok = ReadInteger(value, 0, kBig, config.faults.silentAfter);
    } else if (option == "--fault-calls") {
      ok = ReadInteger(value, 0, kBig, config.faults.faultCalls);
    }
    if (!ok) {
      error = "bad value for " + option + ": " + value;
      return false;
    }
  }
  error = ValidateConfig(config);
  return error.empty();
}

std::string ValidateConfig(const Config& config) {
  if (config.modems.empty()) return "no --modem given";
  std::set<std::string> numbers, paths;
  for (const ModemSetup& modem : config.modems) {
    if (modem.path.empty()) return "a modem has no path";
    std::optional<std::string> number = DialNumber(modem.number);
    if (!number) return "bad phone number '" + modem.number + "'";
    if (!numbers.insert(*number).second) return "number " + modem.number + " given twice";
    if (!paths.insert(modem.path).second) return "path " + modem.path + " given twice";
  }
  if (config.rate < 1) return "rate must be at least 1 byte per second";
  if (config.latencyMs < 0) return "latency cannot be negative";
  if (config.noAnswerAfterS < 1) return "no-answer time must be at least 1 s";
  if (config.connectSpeed.empty()) return "connect speed is empty";
  const FaultSetup& f = config.faults;
  if (!(f.corrupt >= 0 && f.corrupt <= 1) || !(f.drop >= 0 && f.drop <= 1)) return "probabilities lie in 0..1";
  if (f.burst < 1) return "burst must be at least 1";
  const Timings& t = config.timings;
  if (t.firstRingMs < 0 || t.ringIntervalMs < 1 || t.handshakeMs < 0 || t.busyMs < 0) return "bad timings";
  return "";
}

}  // namespace modemsim
