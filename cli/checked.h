// What an import found when it last checked a table, kept beside the table
// (guests.chk beside guests.dbf) so that the next import need not read the
// whole table again: no stored value damaged, every memo readable, and for
// the guest list and the wedding party the hashes of the live records'
// names with their record numbers (the duplicate check).
//
// The file speaks of the table's files as they were when it was written:
// their device, inode, length and times of last change (to the
// nanosecond), table and memo file both.  Any later change of either file,
// by the planner, a restore or another program, makes it void, and the
// next import checks the table anew and writes it again.  It is derived
// data: a file that is missing, cut short, damaged or of another table
// only costs that full check.
//
// Layout (little-endian): a header of kHeaderSize bytes (magic, version,
// flags, the record count, the two files' marks, the counts of the sorted
// run and of the tail, and a CRC over the header and the tail), then the
// run of entries sorted by hash, then the tail: entries of records later
// imports appended, in record order.  An entry is 12 bytes, the hash and
// the record number.  The run is written whole (temporary, fsync,
// rename); an import that appends a few records writes their entries
// after the tail and then the header, in place, and a death between the
// two leaves a header that no longer matches the table or its CRC.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wp::db {
class Table;
}

namespace cli {

// A file as the check saw it.
struct FileMark {
  uint64_t dev = 0, ino = 0, size = 0;
  int64_t mtime_s = 0, mtime_ns = 0, ctime_s = 0, ctime_ns = 0;
  bool operator==(const FileMark&) const = default;
};
// The marks of the table's file and of its memo file ("" for none: all
// zero), as they are now; all zero for a file that cannot be looked at.
struct TableMarks {
  FileMark table, memo;
  bool operator==(const TableMarks&) const = default;
};
TableMarks marks_of(const std::string& path, const std::string& memo_path);

// The hash of a record's names (last, formal; trailing blanks taken off),
// the same on every build.
uint64_t name_hash(std::string_view last, std::string_view formal);

struct NameEntry {
  uint64_t hash;
  uint32_t recno;
  auto operator<=>(const NameEntry&) const = default;
};

class CheckedTable {
 public:
  // The check file of `t` when it speaks of the table's files as they are
  // now; nullptr when there is none or it speaks of other files.
  static std::unique_ptr<CheckedTable> read(const wp::db::Table& t);
  // A check of `t` that found it whole: the names of its live records (when
  // it has the name fields), read from the table now.
  static std::unique_ptr<CheckedTable> of(wp::db::Table& t);
  ~CheckedTable();
  CheckedTable(const CheckedTable&) = delete;
  CheckedTable& operator=(const CheckedTable&) = delete;

  // Does the table have name fields (the entries mean anything)?
  bool names() const { return names_; }
  // The record numbers whose names hash to `h` (a record number past the
  // table's count never comes out).
  std::vector<uint32_t> with_hash(uint64_t h) const;

  // The file written anew for the table at `table_path`, for its files as
  // this check saw them; nothing for a check read from the file.  A failure
  // is not the import's: the file is then left as it was (void) or not
  // made.
  void save(const std::string& table_path) const;

  // After an import appended records `first` to `count` to the table at
  // `table_path` (memo file `memo_path`) and closed it (the name entries
  // of those records `added`, when it has names): the file made to speak
  // of the table's files as they are now, when it spoke of them as
  // `before` and its tail stays short.  Else it is left void, and the
  // next import checks the table anew.  Never fails.
  static void extend(const std::string& table_path, const std::string& memo_path, const TableMarks& before,
                     uint32_t first, uint32_t count, const std::vector<NameEntry>& added);
  // How many entries the tail may hold next to a run of `run` entries.
  static uint64_t tail_room(uint64_t run);

  // The path of the check file of the table at `table_path`.
  static std::string path_for(const std::string& table_path);

 private:
  CheckedTable() = default;
  bool names_ = false;
  bool from_file_ = false;
  uint32_t count_ = 0;              // the table's records as checked
  TableMarks seen_;                 // its files then
  std::vector<NameEntry> sorted_;   // the run (when made from the table) ...
  const unsigned char* run_ = nullptr;  // ... or read from the file, mapped
  uint64_t run_count_ = 0;
  size_t map_len_ = 0;
  void* map_ = nullptr;
  std::vector<NameEntry> tail_;  // sorted
};

}  // namespace cli
