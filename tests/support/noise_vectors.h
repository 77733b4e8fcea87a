// The published Noise test vectors replayed through NoiseHandshake: shared by
// the Linux unit test and its Wine twin, so both builds of libgcrypt are held
// to the same bytes.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "link/secure/noise_handshake.h"
#include "tests/support/files.h"
#include "tests/support/tiny_json.h"

namespace brenko::test {

inline NoiseBytes FromHex(const std::string& hex) {
  NoiseBytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

inline std::string ToHex(const uint8_t* p, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}
inline std::string ToHex(const NoiseBytes& b) { return ToHex(b.data(), b.size()); }

inline NoiseKey KeyFromHex(const std::string& hex) {
  NoiseKey k{};
  NoiseBytes b = FromHex(hex);
  std::copy_n(b.begin(), std::min(b.size(), k.size()), k.begin());
  return k;
}


// The "vectors" array of the file, or an empty list (with a failure) when it
// cannot be read.
inline std::vector<JsonValue> LoadNoiseVectors(const std::string& path) {
  JsonValue root;
  std::string text = ReadWholeFile(path);
  EXPECT_FALSE(text.empty()) << "cannot read " << path;
  EXPECT_TRUE(JsonReader(text).Read(root)) << path << " is not JSON";
  const JsonValue* vectors = root.Find("vectors");
  EXPECT_TRUE(vectors) << path << " has no vectors";
  return vectors ? vectors->items : std::vector<JsonValue>{};
}

inline std::string Field(const JsonValue& v, const char* key) {
  const JsonValue* f = v.Find(key);
  return f ? f->text : "";
}

// One side's keys as the vector gives them ("init" or "resp").
inline NoiseKeys SideKeys(const JsonValue& v, const std::string& side) {
  NoiseKeys keys;
  keys.ephemeralPrivate = KeyFromHex(Field(v, (side + "_ephemeral").c_str()));
  if (v.Find(side + "_static")) keys.staticPrivate = KeyFromHex(Field(v, (side + "_static").c_str()));
  if (const JsonValue* psks = v.Find(side + "_psks")) {
    EXPECT_EQ(psks->items.size(), 1u) << "these patterns take one psk";
    if (!psks->items.empty()) keys.psk = KeyFromHex(psks->items[0].text);
  }
  return keys;
}

// Runs both sides through every message of the vector: each handshake
// message and each transport message must come out byte for byte as given,
// and the receiving side must get the payload back.
inline void ExpectNoiseVectorHolds(const JsonValue& v) {
  const std::string name = Field(v, "protocol_name");
  SCOPED_TRACE(name);
  NoiseProtocol protocol;
  ASSERT_TRUE(ParseNoiseProtocol(name, protocol));
  EXPECT_EQ(protocol.Name(), name);
  NoiseHandshake initiator(protocol, true, FromHex(Field(v, "init_prologue")), SideKeys(v, "init"));
  NoiseHandshake responder(protocol, false, FromHex(Field(v, "resp_prologue")), SideKeys(v, "resp"));
  ASSERT_TRUE(initiator.Valid() && responder.Valid());

  NoiseTransport initiatorCiphers, responderCiphers;
  const JsonValue* messages = v.Find("messages");
  ASSERT_TRUE(messages);
  for (size_t i = 0; i < messages->items.size(); ++i) {
    SCOPED_TRACE("message " + std::to_string(i));
    const JsonValue& m = messages->items[i];
    NoiseBytes payload = FromHex(Field(m, "payload"));
    NoiseBytes expected = FromHex(Field(m, "ciphertext"));
    bool fromInitiator = i % 2 == 0;
    NoiseBytes wire, received;
    if (!initiator.Finished()) {
      NoiseHandshake& writer = fromInitiator ? initiator : responder;
      NoiseHandshake& reader = fromInitiator ? responder : initiator;
      ASSERT_TRUE(writer.WriteMessage(payload, wire));
      EXPECT_EQ(ToHex(wire), ToHex(expected));
      ASSERT_TRUE(reader.ReadMessage(wire, received));
      if (initiator.Finished()) {
        ASSERT_TRUE(responder.Finished());
        EXPECT_EQ(ToHex(initiator.handshakeHash().data(), 32), Field(v, "handshake_hash"));
        EXPECT_EQ(ToHex(responder.handshakeHash().data(), 32), Field(v, "handshake_hash"));
        ASSERT_TRUE(initiator.Split(initiatorCiphers));
        ASSERT_TRUE(responder.Split(responderCiphers));
      }
    } else {
      NoiseTransport& writer = fromInitiator ? initiatorCiphers : responderCiphers;
      NoiseTransport& reader = fromInitiator ? responderCiphers : initiatorCiphers;
      ASSERT_TRUE(writer.send.EncryptWithAd({}, payload.data(), payload.size(), wire));
      EXPECT_EQ(ToHex(wire), ToHex(expected));
      ASSERT_TRUE(reader.receive.DecryptWithAd({}, wire.data(), wire.size(), received));
    }
    EXPECT_EQ(ToHex(received), ToHex(payload));
  }
  EXPECT_TRUE(initiator.Finished()) << "the vector ends inside the handshake";
}

}  // namespace brenko::test
