// The simulated telephone exchange joining the modems: it routes dials, rings
// the called modem, connects the two and carries their data with the line's
// rate, latency and faults. It is told the time with every event, so it runs
// the same in real time and in a test's virtual time.
//
// The delays suit a program that checks its modem once a second: the first
// ring comes 2 s after the dial command, so nothing but the echo arrives in
// the second after it; carriers train for 2 s after the pick-up, so the last
// RING and the CONNECT never land in the same one-second poll.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/modemsim/capture.h"
#include "tools/modemsim/line_direction.h"
#include "tools/modemsim/line_timing.h"
#include "tools/modemsim/modem.h"
#include "tools/modemsim/modemsim.h"
#include "tools/modemsim/sim_time.h"

namespace modemsim {

class Exchange : public ModemHost {
 public:
  using NoteSink = std::function<void(const std::string&)>;
  using CaptureSink = std::function<void(const CapturedChunk&)>;
  using TimingSink = std::function<void(const LinePiece&)>;
  // The configuration must have passed ValidateConfig.
  Exchange(const Config& config, NoteSink note);
  ~Exchange() override;

  // From now on every data byte a modem puts on a connected line goes to
  // `sink` too, as the modem sent it.
  void CaptureTo(CaptureSink sink) { capture_ = std::move(sink); }
  // From now on `sink` hears when each piece of data was on the line.
  void TimeTo(TimingSink sink) { timing_ = std::move(sink); }

  size_t ModemCount() const { return modems_.size(); }
  const Modem& ModemAt(size_t m) const { return *modems_[m]; }

  // What happens on the ptys; every call first runs the events due before `now`.
  void PortOpened(size_t m, SimTime now);
  void PortClosed(size_t m, SimTime now);
  void DtrChanged(size_t m, bool low, SimTime now);
  void Input(size_t m, std::string_view bytes, SimTime now);

  // Runs every event due by `now`, each at its own time and in order.
  void RunUntil(SimTime now);
  // When something is next due; also when a stalled sender may write again.
  SimTime NextWake(SimTime now) const;
  // Flow control: false while the modem's outgoing line buffer is full.
  bool WantsInput(size_t m, SimTime now) const;
  std::string TakeOutput(size_t m) { return modems_[m]->TakeOutput(); }

  // ModemHost
  void PlaceCall(size_t modem, const std::string& number, SimTime now) override;
  bool AnswerCall(size_t modem, SimTime now) override;
  void DropCall(size_t modem, SimTime now) override;
  void SendData(size_t modem, std::string_view data, SimTime now) override;
  void Note(size_t modem, const std::string& text) override;

 private:
  struct Call;
  struct Event;

  Call* CallOf(size_t modem) const;
  void Collect(std::vector<Event>& events) const;
  void Perform(const Event& event, SimTime until);
  void Ring(Call& call, SimTime now);
  void StartHandshake(Call& call, SimTime now);
  void Connect(Call& call, SimTime now);
  void Deliver(Call& call, int direction, SimTime until);
  void EndCall(Call& call, const std::string& why);
  std::string Name(size_t modem) const;

  Config config_;
  NoteSink note_;
  CaptureSink capture_;
  TimingSink timing_;
  std::vector<std::unique_ptr<Modem>> modems_;
  std::map<std::string, size_t> numbers_;
  std::vector<std::unique_ptr<Call>> calls_;
  int64_t callsPlaced_ = 0;
  int64_t callsConnected_ = 0;
};

}  // namespace modemsim
