// The receiving half of an extended connection: puts the sequenced frames
// back in order (keeping early ones until the gap before them fills), and
// stores each file: resumed only where what it holds is the file's own
// beginning (checked by hash), placed whole in the inbox before the sender
// hears "stored", never taking a byte twice or out of place.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "link/store/content_hash.h"
#include "link/ext/call_dictionary.h"
#include "link/ext/ext_ack.h"
#include "link/ext/ext_compress.h"
#include "link/ext/ext_frames.h"
#include "link/ext/file_frames.h"
#include "link/store/partial_file.h"
#include "link/call/transfer_progress.h"

namespace brenko {

class CallContext;

class ExtReceiver {
 public:
  // `pipelined`: every acknowledgement tells the latest files' outcomes.
  ExtReceiver(CallContext& call, std::string inboxDir, bool pipelined = false);
  ~ExtReceiver();
  ExtReceiver(const ExtReceiver&) = delete;
  ExtReceiver& operator=(const ExtReceiver&) = delete;

  // Takes a sequenced frame as it arrived.
  void OnFrame(ExtFrame frame);
  // What to acknowledge now.
  ExtAck Ack() const;
  // A frame came that wants an acknowledgement.
  bool ackDue = false;

  bool InFile() const { return file_.has_value(); }
  bool NoMore() const { return noMore_; }
  // The connection has to end (the inbox failed us, the sender is out of step).
  bool Broken() const { return broken_; }
  // The line went: what is held stays safe for the next call.
  void Abandon(const char* why);
  uint64_t lostBytes = 0;

 private:
  struct File {
    File() {}  // declared, so that clang sees it before the enclosing class is complete
    uint32_t number = 0;
    std::string name;
    int64_t size = 0;
    ContentHash hash{};
    PartialFile partial;
    std::unique_ptr<ContentHasher> hasher;
    std::unique_ptr<Inflater> inflater;
    int64_t received = 0;  // bytes of the file held, from its start
    std::vector<uint8_t> carried;  // the last bytes this call stored of it
    bool started = false;
    std::optional<ProgressReport> report;
  };
  void Deliver(ExtFrame& frame);
  void TakeFileHeader(const ExtFrame& frame);
  void TakeStart(const ExtFrame& frame);
  void TakeData(const ExtFrame& frame);
  bool Store(const uint8_t* data, size_t n);
  void Finish();
  void Fail(const char* why, ReceiveEnd end);
  // Keeps what is held safe and lets the file go.
  void CloseFile();
  void Tell(const ReceiveReport& report);
  void Report(ExtFileState state, int64_t held = 0, const ContentHash& hash = {});
  bool FoundWhole(const std::string& name, int64_t size, const ContentHash& hash);
  bool StartInflating(const ExtFrame& frame, const DataStart& start);

  CallContext& call_;
  std::string inboxDir_;
  uint32_t expected_ = 1;
  std::map<uint32_t, ExtFrame> early_;
  size_t earlyBytes_ = 0;
  std::optional<File> file_;
  CallDictionary dictionary_;  // of the files stored in this call
  ExtAck reply_{};  // the file state every acknowledgement carries
  bool pipelined_;
  std::deque<std::pair<uint32_t, ExtFileState>> decided_;  // the latest outcomes, oldest first
  bool noMore_ = false;
  bool broken_ = false;
};

}  // namespace brenko
