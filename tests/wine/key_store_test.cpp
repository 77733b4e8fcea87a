// The registry key store under Wine: the key as the default value of
// HKCU "Software\BrenkoTerminal\BinValue", and the autostart value.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "config/key_store.h"

using namespace brenko;

namespace {

const char kProgramKey[] = "Software\\BrenkoTerminal";
const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The raw value as the registry holds it; false when it is not there.
bool RawValue(HKEY root, const char* key, const char* name, DWORD& type, std::string& data) {
  HKEY k;
  if (RegOpenKeyExA(root, key, 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS) return false;
  char buf[1024];
  // In: the buffer's room; out: the bytes stored. A value over 1024 bytes fails with
  // ERROR_MORE_DATA and so reads as missing.
  DWORD size = sizeof buf;
  LONG r = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(k);
  if (r != ERROR_SUCCESS) return false;
  // The length is passed so that zeros stay in the data: a REG_SZ stored as "k" with its
  // terminator comes back as two bytes.
  data.assign(buf, size);
  return true;
}

class RegistryKeyStore : public ::testing::Test {
 protected:
  // Each test starts without the program's key, whatever an earlier one left. The results are
  // ignored because the key may not exist. The autostart value lies under another root and is not
  // touched here.
  void SetUp() override {
    RegDeleteTreeA(HKEY_CURRENT_USER, kProgramKey);
    RegDeleteKeyA(HKEY_CURRENT_USER, kProgramKey);
  }
};

TEST_F(RegistryKeyStore, FirstRunCreatesTheEmptyKey) {
  char key[256];
  // With the buffer full of 'x', an empty string can only come from LoadKey writing the zero
  // itself.
  std::memset(key, 'x', sizeof key);
  LoadKey("", key);
  EXPECT_STREQ(key, "");

  DWORD type = 0;
  std::string data;
  // BinValue is a subkey, so the null name asks for its default value.
  ASSERT_TRUE(RawValue(HKEY_CURRENT_USER, "Software\\BrenkoTerminal\\BinValue", nullptr, type, data));
  EXPECT_EQ(type, DWORD(REG_SZ));
  EXPECT_EQ(data, std::string(1, '\0'));
}

TEST_F(RegistryKeyStore, StoredKeyLoadsBackUpToItsFirstZero) {
  // With its terminator this takes 255 of the 256 bytes in the buffer below.
  std::string longest(254, '\x9f');
  for (const std::string& stored : {std::string("k"), std::string("Ключ\x01\x1f"), longest}) {
    StoreKey("", stored.c_str());
    char key[256];
    std::memset(key, 'x', sizeof key);
    LoadKey("", key);
    EXPECT_EQ(std::string(key), stored);
  }
  const char cut[] = "ab\0cd";
  StoreKey("", cut);
  char key[256];
  LoadKey("", key);
  EXPECT_STREQ(key, "ab");
}

TEST_F(RegistryKeyStore, ProgramKeyWithoutTheValueGivesAnEmptyKeyAndCreatesNothing) {
  HKEY k;
  // Only the parent is created. Unlike on the first run, where it is absent too, LoadKey must then
  // leave BinValue uncreated.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kProgramKey, 0, nullptr, 0, KEY_WRITE, nullptr, &k,
                            nullptr),
            ERROR_SUCCESS);
  RegCloseKey(k);
  char key[256];
  std::memset(key, 'x', sizeof key);
  LoadKey("", key);
  EXPECT_STREQ(key, "");
  DWORD type;
  std::string data;
  EXPECT_FALSE(RawValue(HKEY_CURRENT_USER, "Software\\BrenkoTerminal\\BinValue", nullptr, type, data));
}

TEST_F(RegistryKeyStore, AutostartValueIsWrittenWithItsZeroAndDeleted) {
  const char path[] = "C:\\Программы\\Brenko\\terminal.exe";
  SetAutostart(true, path, "C:\\station");
  DWORD type = 0;
  std::string data;
  ASSERT_TRUE(RawValue(HKEY_LOCAL_MACHINE, kRunKey, "Terminal", type, data));
  EXPECT_EQ(type, DWORD(REG_SZ));
  // sizeof counts the array's final zero, which strlen would leave out.
  EXPECT_EQ(data, std::string(path, sizeof path));  // the terminating zero included

  SetAutostart(false, path, "C:\\station");
  EXPECT_FALSE(RawValue(HKEY_LOCAL_MACHINE, kRunKey, "Terminal", type, data));
  SetAutostart(false, path, "C:\\station");  // deleting what is not there is harmless
  EXPECT_FALSE(RawValue(HKEY_LOCAL_MACHINE, kRunKey, "Terminal", type, data));
}

}  // namespace
