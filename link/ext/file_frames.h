// What the sending side's File and Start frames carry, written by the
// sender and read by the receiver through the same two layouts:
//
//   File:   0  8  the file's size, little-endian
//           8 32  the hash of its content (store/content_hash.h)
//          40  n  its name, as many bytes as remain (no NUL)
//   Start:  0  4  the number of the File frame it belongs to
//           4  8  where the data begins (a resumed file: what the far
//                 side holds); the frame's flag 1: compressed
//          12  4  only with the frame's flag 2 (the compressed stream is
//                 preset with the call's dictionary, call_dictionary.h):
//                 the number of the File frame whose bytes end it
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "link/store/content_hash.h"

namespace brenko {

struct FileAnnouncement {
  int64_t size = 0;
  ContentHash hash{};
  std::string name;
};

struct DataStart {
  uint32_t file = 0;
  int64_t offset = 0;
  uint32_t dictionaryFile = 0;  // 0: no dictionary
};

std::vector<uint8_t> EncodeFileAnnouncement(const FileAnnouncement& file);
// False for data too short to hold the size and the hash.
bool DecodeFileAnnouncement(const std::vector<uint8_t>& data, FileAnnouncement& out);

std::vector<uint8_t> EncodeDataStart(const DataStart& start);
// False for data of any other length (12 bytes, or 16 with a dictionary).
bool DecodeDataStart(const std::vector<uint8_t>& data, DataStart& out);

}  // namespace brenko
