// Just enough JSON for the test vectors we were given: objects, arrays and
// strings (numbers, true, false and null are kept as their text). Header
// only, so the Linux and the Wine tests share it.
#pragma once
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace brenko::test {

struct JsonValue {
  enum class Kind { Object, Array, String, Other } kind = Kind::Other;
  std::string text;                                   // String, Other
  std::vector<JsonValue> items;                       // Array
  std::vector<std::pair<std::string, JsonValue>> members;  // Object, in file order

  // The member named `key`, or nullptr.
  const JsonValue* Find(const std::string& key) const {
    for (const auto& m : members)
      if (m.first == key) return &m.second;
    return nullptr;
  }
};

class JsonReader {
 public:
  explicit JsonReader(const std::string& text) : s_(text) {}

  // False when the text is not one whole JSON value.
  bool Read(JsonValue& out) {
    bool ok = Value(out);
    Space();
    return ok && at_ == s_.size();
  }

 private:
  void Space() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\n' || s_[at_] == '\r' || s_[at_] == '\t')) ++at_;
  }
  bool Eat(char c) {
    Space();
    if (at_ < s_.size() && s_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool String(std::string& out) {
    if (!Eat('"')) return false;
    while (at_ < s_.size() && s_[at_] != '"') {
      char c = s_[at_++];
      if (c == '\\') {
        if (at_ >= s_.size()) return false;
        char e = s_[at_++];
        // \uXXXX is not needed by the vectors and is refused rather than guessed.
        if (e == 'n') c = '\n';
        else if (e == 't') c = '\t';
        else if (e == '"' || e == '\\' || e == '/') c = e;
        else return false;
      }
      out += c;
    }
    return Eat('"');
  }
  bool Value(JsonValue& out) {
    Space();
    if (at_ >= s_.size()) return false;
    if (s_[at_] == '"') {
      out.kind = JsonValue::Kind::String;
      return String(out.text);
    }
    if (Eat('[')) {
      out.kind = JsonValue::Kind::Array;
      if (Eat(']')) return true;
      do {
        out.items.emplace_back();
        if (!Value(out.items.back())) return false;
      } while (Eat(','));
      return Eat(']');
    }
    if (Eat('{')) {
      out.kind = JsonValue::Kind::Object;
      if (Eat('}')) return true;
      do {
        std::string key;
        Space();
        if (!String(key) || !Eat(':')) return false;
        out.members.emplace_back(key, JsonValue{});
        if (!Value(out.members.back().second)) return false;
      } while (Eat(','));
      return Eat('}');
    }
    out.kind = JsonValue::Kind::Other;
    while (at_ < s_.size() && std::string(",]} \n\r\t").find(s_[at_]) == std::string::npos) out.text += s_[at_++];
    return !out.text.empty();
  }

  const std::string& s_;
  size_t at_ = 0;
};

}  // namespace brenko::test
