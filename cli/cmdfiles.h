// The files a command reads and writes besides the tables: the names an
// output file may not take, the writing of an output file, the reading of
// an input file, and file errors in plain words.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "platform/errors.h"

namespace cli {

// Is this (the last part of a path, ignoring case) a name of the data
// folder's own files: tables, memos, indexes, backups (.bkf, .bkt), report
// and label forms (.frm, .lbl), settings (.MEM), the step journal, the
// temporaries of a replacement, the logo command, the text files the
// program reads (RETURN.TXT, MEALS.TXT)?  An output
// file never takes such a name, wherever it goes.
bool is_data_file_name(const std::string& path);

// The refusal of such a name, for "wedding COMMAND: " + it.
std::string data_file_refusal(const std::string& path);

// Write `bytes` to the output file `path`.  A regular file (or a name not
// yet taken) is replaced whole through a temporary beside it, the new file
// keeping the old one's owner and mode; through a symbolic link the file
// it points at is replaced.  Anything else (a device such as /dev/null, a
// FIFO, standard output) is written into in place and stays what it is.
// Throws wp::FileError naming the file.
void write_output(const std::string& path, std::string_view bytes);

// The same for a file made piece by piece: `produce` is called once, with
// the function that writes each piece on (through a buffer of 64 KiB), so
// the file is never whole in memory.  What produce throws ends the write
// as a failed write does: the temporary goes, the old file stays.
using OutputPiece = std::function<void(std::string_view)>;
void write_output(const std::string& path, const std::function<void(const OutputPiece&)>& produce);

// The same output file written a block at a time: the blocks go where
// write_output would write its bytes (the temporary beside a regular file,
// or in place), and finish() puts the file in its place.  A writer left
// unfinished (an error on the way) removes its temporary: the file stays
// as it was.  Throws wp::FileError naming the file.
class OutputFile {
 public:
  explicit OutputFile(const std::string& path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  void write(std::string_view bytes);
  void finish();

 private:
  std::string path_, target_, tmp_;  // tmp_ empty: written in place
  int fd_ = -1;
  bool regular_ = false;  // a regular file written in place (synced at the end)
};

// A whole input file; "-" is standard input.  Throws wp::FileError naming
// the file, with a description in plain words ("no such file", "is a
// folder", "permission denied").
std::string read_input(const std::string& path);
// An input file open for reading, to be read as often as needed from its
// start (pread); "-" is standard input, kept in an unnamed temporary file
// so that it can be read again.  The caller closes the descriptor.
// Throws wp::FileError as read_input does.
int open_input(const std::string& path);
// An unnamed temporary file in `dir` ("" for the system's temporary
// folder), open for reading and writing; where `dir` cannot hold one, in
// the system's temporary folder.  Nothing of it is left when the process
// ends, however it ends.  Throws wp::FileError in plain words.
int unnamed_file(const std::string& dir);

// "FILE: what happened", in plain words for the failures people meet (no
// such file, permission denied, a full or read-only disk, a table in use)
// and the error's own description for the rest; never a DOS error number.
std::string plain_words(const wp::FileError& e);
// plain_words for a FileError, else the error's own text.
std::string plain_words(const std::exception& e);

}  // namespace cli
