// password_key_bench: what one derivation of a station's call key costs, at
// the program's scrypt constants and at the neighbouring N. Prints one line
// per figure, "name median_us min_us max_us count", as the other benches do.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "link/secure/password_key.h"

using namespace brenko;

namespace {

using Clock = std::chrono::steady_clock;

void Measure(const std::string& name, ScryptCost cost, int runs) {
  const char password[] = "correct horse battery";
  std::string salt = PasswordKeySalt("branch07", 8);
  std::vector<double> us;
  for (int i = 0; i < runs; ++i) {
    NoiseKey key{};
    auto start = Clock::now();
    if (!DeriveScryptKey(password, std::strlen(password), salt.data(), salt.size(), cost, key.data(), key.size())) {
      std::fprintf(stderr, "%s: derivation failed\n", name.c_str());
      return;
    }
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  std::sort(us.begin(), us.end());
  std::printf("%s %.0f %.0f %.0f %d\n", name.c_str(), us[us.size() / 2], us.front(), us.back(), runs);
}

}  // namespace

int main() {
  Measure("scrypt_n14", {1ul << 14, 1}, 9);
  Measure("scrypt_n15", {1ul << 15, 1}, 9);
  Measure("password_key", kPasswordKeyCost, 9);
  Measure("scrypt_n17", {1ul << 17, 1}, 5);
  return 0;
}
