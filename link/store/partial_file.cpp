// The receiver's file in progress.
#include "link/store/partial_file.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "link/store/inbox_names.h"
#include "platform/le_bytes.h"

namespace brenko {

namespace {

// The partial's name is short and fixed in length whatever the file's name:
// a hash of the name and the announced size.
uint64_t NameHash(const std::string& name) {
  uint64_t h = 0xcbf29ce484222325ULL;  // FNV-1a
  for (unsigned char c : name) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return h;
}

// Suffixes of the partial's companions: a cut in progress, held-back
// blocks, the safe length.
constexpr const char* kCutSuffix = ".cut";
constexpr const char* kHeldBackSuffix = ".ahead";
constexpr const char* kSafeSuffix = ".safe";
constexpr size_t kLongestSuffix = 6;

// How far the partial may run ahead of its safe length: two flushes to
// disk every few kilobytes cost little, and a stop that gives no warning
// loses at most this much of the transfer.
constexpr int64_t kSecureEvery = 4096;

bool SameContent(const char* a, const char* b) {
  auto fa = OpenFile(a, FileOpen::ReadExisting, FileShare::Read);
  auto fb = OpenFile(b, FileOpen::ReadExisting, FileShare::Read);
  if (!fa || !fb || fa->Size() < 0 || fa->Size() != fb->Size()) return false;
  std::vector<char> ba(65536), bb(65536);
  for (;;) {
    int na = fa->Read(ba.data(), int(ba.size()));
    int nb = fb->Read(bb.data(), int(bb.size()));
    if (na < 0 || na != nb) return false;
    if (na == 0) return true;
    if (std::memcmp(ba.data(), bb.data(), size_t(na)) != 0) return false;
  }
}

bool CopyPrefix(const char* from, const char* to, int64_t length) {
  auto in = OpenFile(from, FileOpen::ReadExisting, FileShare::None);
  auto out = OpenFile(to, FileOpen::CreateAlways, FileShare::None);
  if (!in || !out) return false;
  std::vector<char> buf(65536);
  while (length > 0) {
    int want = length < int64_t(buf.size()) ? int(length) : int(buf.size());
    int got = in->Read(buf.data(), want);
    if (got <= 0 || out->Write(buf.data(), got) != got) return false;
    length -= got;
  }
  // The copy takes the partial's place, safe length and all.
  return out->Sync();
}

}  // namespace

bool RecordSafeLength(const std::string& partialPath, int64_t length) {
  // Eight bytes written over eight bytes: a sector holds either the old
  // length or the new one.
  uint8_t b[8];
  WriteLe64(b, uint64_t(length));
  auto f = OpenFile((partialPath + kSafeSuffix).c_str(), FileOpen::ReadWrite, FileShare::None);
  return f && f->Seek(0) && f->Write(b, 8) == 8 && f->Sync();
}

int64_t SafeLength(const std::string& partialPath) {
  auto f = OpenFile((partialPath + kSafeSuffix).c_str(), FileOpen::ReadExisting, FileShare::None);
  uint8_t b[8];
  if (!f || f->Read(b, 8) != 8) return 0;
  uint64_t length = ReadLe64(b);
  return length > uint64_t(INT64_MAX) ? 0 : int64_t(length);
}

std::string PartialFileName(const std::string& name, int32_t size) {
  char text[32];
  std::snprintf(text, sizeof text, "%016llx-%08x", static_cast<unsigned long long>(NameHash(name)),
                static_cast<unsigned>(size));
  return text;
}

PartialFile::Opened PartialFile::Open(const std::string& inboxDir, const std::string& name,
                                      int32_t size) {
  inbox_ = inboxDir;
  name_ = name;
  dir_ = JoinPath(inboxDir, kPartialDirName);
  std::string own = PartialFileName(name, size);
  path_ = JoinPath(dir_, own);
  if (path_.size() + kLongestSuffix > kMaxPartialPath) return Opened::PathTooLong;
  if (!IsDirectory(inboxDir.c_str()) || !MakeDirectory(dir_.c_str(), true))
    return Opened::CannotCreate;

  // A partial of the same name announced with another size is an older
  // version of the file: it would never complete, so it goes.
  std::string prefix = own.substr(0, 17);
  std::vector<std::string> stale;
  ListDirectory(dir_.c_str(), [&](const DirEntry& e) {
    bool ours = e.name.compare(0, own.size(), own) == 0;  // the partial and its companions
    if (!e.isDirectory && e.name.compare(0, prefix.size(), prefix) == 0 && !ours)
      stale.push_back(e.name);
    return true;
  });
  for (const auto& s : stale) DeleteFilePath(JoinPath(dir_, s).c_str());
  // Blocks held back by a receiver that stopped were never known to belong
  // where they would have gone; a cut it left halfway is redone if needed.
  holdingBack_ = false;
  heldBack_.reset();
  DeleteFilePath(HeldBackPath().c_str());
  DeleteFilePath((path_ + kCutSuffix).c_str());

  // A partial is created with its first block, so that a header nobody
  // follows up (a damaged name, a sender that gives up) leaves nothing.
  held_ = safe_ = 0;
  if (!PathExists(path_.c_str())) {
    DeleteFilePath(SafePath().c_str());
    return Opened::Ok;
  }
  file_ = OpenFile(path_.c_str(), FileOpen::ReadWrite, FileShare::None);
  if (!file_) return Opened::CannotCreate;
  held_ = file_->Size();
  if (held_ < 0 || held_ > size) {
    // Longer than the file it belongs to: it cannot be a part of it.
    file_ = OpenFile(path_.c_str(), FileOpen::CreateAlways, FileShare::None);
    if (!file_) return Opened::CannotCreate;
    held_ = 0;
    DeleteFilePath(SafePath().c_str());
    return Opened::Ok;
  }
  // Beyond its safe length a partial that was stopped without warning may
  // hold what never reached the disk (after a power loss, even bytes that
  // were never written there).
  int64_t safe = SafeLength(path_);
  if (held_ > safe) CutBackTo(safe);
  safe_ = held_;
  return Opened::Ok;
}

std::string PartialFile::SafePath() const { return path_ + kSafeSuffix; }

bool PartialFile::Secure() {
  if (held_ <= safe_) return true;
  if (!file_ || !file_->Sync() || !RecordSafeLength(path_, held_)) return false;
  safe_ = held_;
  return true;
}

bool PartialFile::Create() {
  if (!file_) file_ = OpenFile(path_.c_str(), FileOpen::ReadWrite, FileShare::None);
  return file_ != nullptr;
}

std::string PartialFile::HeldBackPath() const { return path_ + kHeldBackSuffix; }

bool PartialFile::AddHeldTo(ContentHasher& hasher) {
  if (held_ == 0) return true;
  return Create() && AddFilePrefix(*file_, held_, hasher);
}

bool PartialFile::Append(const uint8_t* data, int n) {
  if (holdingBack_) {
    if (!heldBack_)
      heldBack_ = OpenFile(HeldBackPath().c_str(), FileOpen::CreateAlways, FileShare::None);
    return heldBack_ && heldBack_->Write(data, n) == n;
  }
  if (!Create() || !file_->SeekEnd()) return false;
  if (n == 0) return true;
  int written = file_->Write(data, n);
  if (written > 0) held_ += written;
  if (held_ - safe_ >= kSecureEvery) Secure();
  return written == n;
}

void PartialFile::HoldBack() { holdingBack_ = true; }

void PartialFile::DropHeldBack() {
  holdingBack_ = false;
  heldBack_.reset();
  DeleteFilePath(HeldBackPath().c_str());
}

// Only for a whole file: every held-back byte is certain by then, so the
// partial stays the file's beginning at every step of the copy.
bool PartialFile::JoinHeldBack() {
  if (!holdingBack_) return true;
  holdingBack_ = false;
  bool ok = true;
  if (heldBack_) {
    ok = heldBack_->Seek(0);
    std::vector<uint8_t> buf(65536);
    for (int got; ok && (got = heldBack_->Read(buf.data(), int(buf.size()))) != 0;)
      ok = got > 0 && Append(buf.data(), got);
  }
  if (ok) DropHeldBack();
  return ok;
}

void PartialFile::CutBackTo(int64_t length) {
  DropHeldBack();
  Close();
  // The safe length comes down first: a stop halfway leaves the longer
  // partial, and the next open cuts it.
  if (length < safe_) {
    safe_ = RecordSafeLength(path_, length) ? length : 0;
    if (safe_ == 0) DeleteFilePath(SafePath().c_str());
  }
  std::string cut = path_ + kCutSuffix;
  bool ok = CopyPrefix(path_.c_str(), cut.c_str(), length) && DeleteFilePath(path_.c_str()) &&
            RenameNoOverwrite(cut.c_str(), path_.c_str());
  held_ = length;
  if (!ok) {
    DeleteFilePath(cut.c_str());
    DeleteFilePath(path_.c_str());
    DeleteFilePath(SafePath().c_str());
    held_ = safe_ = 0;
  }
}

PartialFile::Placed PartialFile::MoveIntoInbox(std::string& storedAs) {
  // On disk before FRAME_OK, since the sender then deletes its copy.
  if (!JoinHeldBack() || !Create() || !file_->Sync()) return Placed::Failed;
  Close();
  Placed placed = PlaceInInbox(storedAs);
  if (placed != Placed::Failed) DeleteFilePath(SafePath().c_str());
  return placed;
}

PartialFile::Placed PartialFile::PlaceInInbox(std::string& storedAs) {
  for (int n = 0; n < 10000; ++n) {
    std::string candidate = n == 0 ? name_ : NumberedName(name_, n);
    std::string target = JoinPath(inbox_, candidate);
    if (target.size() > kMaxInboxPath) return Placed::Failed;  // a name is never cut
    if (PathExists(target.c_str())) {
      if (SameContent(path_.c_str(), target.c_str())) {
        DeleteFilePath(path_.c_str());
        storedAs = candidate;
        return Placed::AlreadyThere;
      }
      continue;
    }
    if (RenameNoOverwrite(path_.c_str(), target.c_str())) {
      storedAs = candidate;
      return Placed::Stored;
    }
    if (!PathExists(target.c_str())) return Placed::Failed;  // not a race: the move itself fails
  }
  return Placed::Failed;
}

}  // namespace brenko
