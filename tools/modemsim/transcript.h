// The simulator's transcript: time-stamped lines to a file, standard error or
// a caller's function, from any thread.
#pragma once
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

namespace modemsim {

class Transcript {
 public:
  // `sink` wins over `path`; an empty path is standard error.
  bool Open(const std::string& path, std::function<void(const std::string&)> sink, std::string& error);
  ~Transcript();
  void Line(const std::string& text);

 private:
  std::mutex mutex_;
  std::function<void(const std::string&)> sink_;
  FILE* file_ = nullptr;
  bool ownsFile_ = false;
};

}  // namespace modemsim
