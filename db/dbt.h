// dBASE III memo file (.dbt).
//
//   The file is a sequence of 512-byte blocks.  Block 0 is the header:
//     offset 0   4  number of the next free block, little-endian
//     offset 16  1  03h (dBASE III)
//     the rest zero.
//   A memo text starts at the beginning of a block and is ended by 1Ah 1Ah;
//   it occupies as many whole blocks as it needs (the last one zero-padded
//   by this program; other writers may leave the last block short).  A
//   record's memo field holds the number of its first block, or blanks.
//
// A changed memo is never rewritten in place: the new text goes to fresh
// blocks at the end, then the header's next free block moves on, and only
// then does the record point at it.  A death between any two of these steps
// leaves a table whose records point at whole texts.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace wp::db::dbt {

constexpr size_t kBlockSize = 512;
constexpr uint8_t kTextEnd = 0x1A;
constexpr uint8_t kVersion = 0x03;
constexpr size_t kVersionOffset = 16;
// Longest memo text the program reads (larger ones are taken as damage).
constexpr size_t kMaxText = 16u << 20;

// The 512-byte header block.
std::string encode_header(uint32_t next_free);
// The blocks holding one text (text, 1Ah 1Ah, zero padding to a block).
std::string encode_text(std::string_view text);
// Number of blocks encode_text(text) takes.
uint32_t blocks_for(size_t text_size);

// An open memo file.  Not copyable; closes its descriptor.
class MemoFile {
 public:
  MemoFile() = default;
  ~MemoFile();
  MemoFile(const MemoFile&) = delete;
  MemoFile& operator=(const MemoFile&) = delete;

  // Open read-write (or only for reading); a damaged header throws
  // FileError (13), a missing file FileError (2), both naming the file.
  void open(const std::string& path, bool read_only = false);
  void close();
  bool is_open() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

  // The text starting at `block`; a block past the end of the file, block
  // 0, or a text without its end mark throws FileError (13) naming the file.
  std::string read(uint32_t block) const;
  // Append a text; returns its first block.  Data first, then the header.
  uint32_t append(std::string_view text);
  void sync();

 private:
  std::string path_;
  int fd_ = -1;
  uint64_t size_ = 0;
  uint32_t next_free_ = 1;
};

}  // namespace wp::db::dbt
