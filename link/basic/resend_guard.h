// Keeps a receiver from storing a block twice. Data frames carry no block
// number, so when an ACK_NEXT goes astray the sender repeats the block the
// receiver already holds, and that repeat looks exactly like a next block of
// the same content. The guard watches what arrives between verified data
// frames and says when a frame equal to the last stored block is a repeat.
//
// What the receiver can tell: after it answered ACK_NEXT, the sender's first
// unit is the next data frame if the ACK_NEXT arrived, and a repeat nudge
// (its current block with kind 18) if it did not. An intact nudge that
// differs from the last block, or a data frame damaged in one byte, shows
// the sender moved on. Anything else (silence, an intact nudge equal to the
// last block, heavier damage) leaves it open; then an equal frame is taken
// for a repeat. That guess can only be wrong when consecutive blocks are
// identical and a whole data frame was lost: the receiver then ends up one
// block short, which shows at the sender's end of file. So from the first
// guess on the receiver holds its blocks back from the partial until the
// file comes out whole, and drops them when it does not; the next call
// resumes from the guess.
#pragma once
#include <cstdint>

#include "link/call/frames.h"

namespace brenko {

class FrameLine;

class ResendGuard {
 public:
  // `raw` is the verified frame as it arrived (before CheckFrame), now stored.
  void Stored(const LinkFrame& raw);
  // A frame that failed verification, as it arrived.
  void Unverified(FrameLine& link, const LinkFrame& raw);
  // A frame read that ran out.
  void ReadFailed();
  // Whether the verified frame `raw` repeats the last stored block.
  bool IsRepeat(const LinkFrame& raw) const;

 private:
  void Decide(bool movedOn);
  bool SameData(const LinkFrame& a) const;

  LinkFrame last_{};
  bool haveLast_ = false;
  bool trouble_ = false;  // something other than a clean next frame came since
  bool decided_ = false;  // the first thing that came has been judged
  bool movedOn_ = false;  // ...and it showed the sender is on its next block
};

}  // namespace brenko
