// One modem's pseudo-terminal: the master the simulator keeps, the slave a
// program opens through a symlink, and the tests for that program's coming
// and going.
#pragma once
#include <memory>
#include <string>

namespace modemsim {

class PtyPort {
 public:
  // Creates a pty with its slave in raw mode and points `link` at the slave.
  // An existing symlink at `link` is replaced; any other file is left alone
  // and refused.
  static std::unique_ptr<PtyPort> Create(const std::string& link, std::string& error);
  ~PtyPort();  // closes the master; removes the symlink if it is still ours
  PtyPort(const PtyPort&) = delete;
  PtyPort& operator=(const PtyPort&) = delete;

  int Fd() const { return master_; }
  const std::string& SlaveName() const { return slave_; }

  enum class ReadResult { kData, kNothing, kClosed };
  // Reads what the program wrote, appending it to `out`.
  ReadResult Read(std::string& out);
  // Writes what the pty takes now and removes it from `pending`.
  void Write(std::string& pending);
  // While no program holds the slave open the master reports a hang-up.
  bool SlaveClosed() const;
  // A pty has no DTR line: a program lowers it the termios way, by setting
  // the output speed to B0 (as a real serial port is hung up), and raises
  // it with any other speed.
  bool DtrLow() const;
  // After a program has closed the device: drops bytes written for it, so the
  // next one to open the device does not read them, and makes the line raw again.
  void ResetForNextProgram();

 private:
  PtyPort(int master, std::string slave, std::string link);

  int master_;
  std::string slave_;
  std::string link_;
};

}  // namespace modemsim
