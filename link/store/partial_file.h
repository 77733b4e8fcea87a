// The receiver's file in progress. It grows in a hidden directory of the
// inbox, so that neither the inbox check nor the user takes it for a file,
// and moves into the inbox only once it is whole. Its name there records the
// announced size, so a transfer resumes only into a partial of the same file.
//
// The partial only ever holds bytes known to be the file's first ones, so a
// stop at any instant leaves something a later call can resume from. Blocks
// whose place in the file is not yet certain go to a second file beside it,
// which only the end of the file joins to the partial; anything else drops it.
// A third file records the partial's safe length, up to which it is known to
// be on disk; an open cuts whatever lies beyond.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "link/store/content_hash.h"
#include "platform/files.h"

namespace brenko {

// The hidden directory inside every inbox.
inline constexpr const char* kPartialDirName = ".brenko-partial";
// The longest path kept in the partial area (the Windows ANSI limit).
inline constexpr size_t kMaxPartialPath = 259;

class PartialFile {
 public:
  enum class Opened { Ok, PathTooLong, CannotCreate };
  enum class Placed { Stored, AlreadyThere, Failed };

  // Opens the partial of `name` announced as `size` bytes, dropping partials
  // of the same name with another size.
  Opened Open(const std::string& inboxDir, const std::string& name, int32_t size);
  // The bytes a resume may count on (what is held back is not among them).
  int64_t Held() const { return held_; }
  // Adds the held bytes to `hasher`; false when they cannot be read.
  bool AddHeldTo(ContentHasher& hasher);
  // Adds bytes at the end; false when they could not all be written.
  bool Append(const uint8_t* data, int n);
  // From here on appended bytes are held back until the file is whole.
  void HoldBack();
  bool HoldingBack() const { return holdingBack_; }
  // The held-back bytes turned out not to be certain: they go.
  void DropHeldBack();
  // Puts the partial on disk and records its length as safe (appends do it
  // every few kilobytes by themselves).
  bool Secure();
  // Keeps only the first `length` bytes; when that fails, drops it all.
  void CutBackTo(int64_t length);
  // Moves the whole file, held-back bytes joined, into the inbox under its
  // name or the first free numbered name; a file already there with the
  // same content makes this copy redundant and it is dropped. `storedAs`
  // gets the name used.
  Placed MoveIntoInbox(std::string& storedAs);
  void Close() {
    file_.reset();
    heldBack_.reset();
  }

 private:
  bool Create();
  bool JoinHeldBack();
  Placed PlaceInInbox(std::string& storedAs);
  std::string HeldBackPath() const;
  std::string SafePath() const;

  std::string inbox_, name_, dir_, path_;
  std::unique_ptr<FileHandle> file_, heldBack_;
  int64_t held_ = 0;
  int64_t safe_ = 0;  // as recorded beside the partial
  bool holdingBack_ = false;
};

// Where the receiver keeps the partial of `name` announced as `size` bytes.
std::string PartialFileName(const std::string& name, int32_t size);
// The length up to which the partial at `partialPath` is known to be on
// disk (its data flushed first), and what a later open keeps; 0 when none.
bool RecordSafeLength(const std::string& partialPath, int64_t length);
int64_t SafeLength(const std::string& partialPath);

}  // namespace brenko
