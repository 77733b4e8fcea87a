// password_key_bench: what one derivation of a station's call key costs, at
// the program's scrypt constants, at the older ones (still derived for a far
// station of an older program) and at the neighbouring costs. Prints one
// line per figure, "name median_us min_us max_us count", as the other benches
// do, then "password_key_rss_kb before peak after": the resident size before
// one derivation at the program's cost, its peak during it, and after it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "link/secure/password_key.h"

using namespace brenko;

namespace {

using Clock = std::chrono::steady_clock;

const char kPassword[] = "correct horse battery";

bool DeriveOnce(ScryptCost cost) {
  const std::string salt = PasswordKeySalt("branch07", 8);
  NoiseKey key{};
  return DeriveScryptKey(kPassword, std::strlen(kPassword), salt.data(), salt.size(), cost, key.data(),
                         key.size());
}

void Measure(const std::string& name, ScryptCost cost, int runs) {
  std::vector<double> us;
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    if (!DeriveOnce(cost)) {
      std::fprintf(stderr, "%s: derivation failed\n", name.c_str());
      return;
    }
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  std::sort(us.begin(), us.end());
  std::printf("%s %.0f %.0f %.0f %d\n", name.c_str(), us[us.size() / 2], us.front(), us.back(), runs);
}

// A field of /proc/self/status in kB (VmRSS, VmHWM).
long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(status, line))
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') return std::stol(line.substr(n + 1));
  return -1;
}

// The peak is the kernel's high-water mark, reset first ("5" to clear_refs)
// so that it is this derivation's alone.
void MeasureResident(ScryptCost cost) {
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = StatusKb("VmRSS");
  if (!DeriveOnce(cost)) {
    std::fprintf(stderr, "password_key_rss: derivation failed\n");
    return;
  }
  std::printf("password_key_rss_kb %ld %ld %ld\n", before, StatusKb("VmHWM"), StatusKb("VmRSS"));
}

}  // namespace

int main() {
  DeriveOnce(kOlderPasswordKeyCost);  // libgcrypt's start-up outside every figure
  MeasureResident(kPasswordKeyCost);
  Measure("password_key", kPasswordKeyCost, 5);
  Measure("password_key_older", kOlderPasswordKeyCost, 5);
  Measure("scrypt_n16_p1", {1ul << 16, 1}, 5);
  Measure("scrypt_n17_p1", {1ul << 17, 1}, 3);
  return 0;
}
