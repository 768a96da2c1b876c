/*
 * Stores memo texts in a file of fixed-size blocks, where block 0 is the header and a text is
 * known by the number of its first block. open must succeed before read or append; they rely on
 * size_ and next_free_, which open takes from the file and append moves on. Texts are added at the
 * end, and none is replaced in place. append does not call sync itself, so that step is left to
 * the caller.
 */
#include "db/dbt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "db/dbf.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace wp::db::dbt {
using fs::pwrite_all;

namespace {

FileError damaged(const std::string& file, const std::string& what) {
  return FileError("Damaged memo file (" + what + ")", file, dos::InvalidData, false);
}


}  // namespace

std::string encode_header(uint32_t next_free) {
  std::string h(kBlockSize, '\0');
  dbf::put_le32(reinterpret_cast<unsigned char*>(h.data()), next_free);
  h[kVersionOffset] = static_cast<char>(kVersion);
  return h;
}

// Counts the two end marks and rounds up: an empty text takes one block, kBlockSize - 2 bytes
// still fit in one, and one byte more takes two.
uint32_t blocks_for(size_t text_size) {
  return static_cast<uint32_t>((text_size + 2 + kBlockSize - 1) / kBlockSize);
}

std::string encode_text(std::string_view text) {
  std::string out(text);
  out.push_back(static_cast<char>(kTextEnd));
  out.push_back(static_cast<char>(kTextEnd));
  out.resize(static_cast<size_t>(blocks_for(text.size())) * kBlockSize, '\0');
  return out;
}

MemoFile::~MemoFile() { close(); }

void MemoFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void MemoFile::open(const std::string& path, bool read_only) {
  close();
  path_ = path;
  int fd = ::open(path.c_str(), (read_only ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd < 0) throw errno_error("Memo file open error", path, errno);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    // Closing may change errno, so it is saved first.
    int e = errno;
    ::close(fd);
    throw errno_error("Memo file open error", path, e);
  }
  unsigned char head[4];
  ssize_t r = st.st_size >= 4 ? ::pread(fd, head, 4, 0) : 0;
  if (r != 4) {
    ::close(fd);
    throw damaged(path, "no header");
  }
  // Until here fd is local and each failure closes it by hand; from here close() owns it.
  fd_ = fd;
  size_ = static_cast<uint64_t>(st.st_size);
  next_free_ = dbf::get_le32(head);
  if (next_free_ == 0) {
    close();
    throw damaged(path, "next free block");
  }
}

std::string MemoFile::read(uint32_t block) const {
  if (fd_ < 0) throw damaged(path_, "not open");
  uint64_t off = static_cast<uint64_t>(block) * kBlockSize;
  if (block == 0 || off >= size_) throw damaged(path_, "block " + std::to_string(block) + " past the end");
  std::string out;
  char buf[kBlockSize * 8];
  while (true) {
    if (off >= size_) throw damaged(path_, "text of block " + std::to_string(block) + " not ended");
    size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof buf, size_ - off));
    ssize_t r = ::pread(fd_, buf, want, static_cast<off_t>(off));
    if (r < 0) {
      if (errno == EINTR) continue;
      throw errno_error("Memo file read error", path_, errno);
    }
    if (r == 0) throw damaged(path_, "text of block " + std::to_string(block) + " not ended");
    // dBASE III ends a text at its first 1Ah.
    const void* end = std::memchr(buf, kTextEnd, static_cast<size_t>(r));
    if (end) {
      out.append(buf, static_cast<size_t>(static_cast<const char*>(end) - buf));
      return out;
    }
    out.append(buf, static_cast<size_t>(r));
    off += static_cast<uint64_t>(r);
    // Checked after a chunk without an end mark, so a long run of such data cannot fill memory.
    if (out.size() > kMaxText) throw damaged(path_, "text too long");
  }
}

uint32_t MemoFile::append(std::string_view text) {
  if (fd_ < 0) throw damaged(path_, "not open");
  // Texts go after everything in the file even when the header lags behind.
  uint64_t blocks_in_file = (size_ + kBlockSize - 1) / kBlockSize;
  // With 3 full blocks and 10 bytes in the file and a header saying 3, blocks_in_file is 4 and the
  // text starts there. The 1 keeps block 0 for the header.
  uint64_t start = std::max<uint64_t>({next_free_, blocks_in_file, 1});
  std::string data = encode_text(text);
  uint64_t next = start + data.size() / kBlockSize;
  if (next > 0xFFFFFFFFull) throw FileError("Memo file full", path_, dos::DiskFull, false);
  // Data goes before the header: if the program stops in between, the header still gives the old
  // next block, and the file size makes a later append skip the data already written.
  pwrite_all(fd_, data.data(), data.size(), start * kBlockSize, path_);
  size_ = std::max<uint64_t>(size_, start * kBlockSize + data.size());
  fs::crash_point("memo:data");
  unsigned char head[4];
  dbf::put_le32(head, static_cast<uint32_t>(next));
  pwrite_all(fd_, reinterpret_cast<const char*>(head), 4, 0, path_);
  next_free_ = static_cast<uint32_t>(next);
  fs::crash_point("memo:header");
  return static_cast<uint32_t>(start);
}

void MemoFile::sync() {
  if (fd_ >= 0 && ::fsync(fd_) != 0) throw errno_error("Memo file write error", path_, errno);
}

}  // namespace wp::db::dbt
