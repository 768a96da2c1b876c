// The table layer: dBASE III tables (.dbf) with dBASE III memo files (.dbt),
// one-key index files of the program's own format, and numbered work areas
// with aliases, used the way an xBase program uses them.
//
// Contract (the program relies on every point):
//  * Field widths come from the file header.  A character field reads at
//    its full width, blank-padded; texts are code page 437 bytes.
//  * A table saved by another program in another code page (header byte
//    29), or in UTF-8 with byte 29 = 0, reads as code page 437 too; its
//    first write keeps the original files as the table's backup (.bkf,
//    .bkt) and stores the table in code page 437 with byte 29 = 01h.
//  * Records marked deleted are hidden from every movement when
//    hide_deleted is on (the program turns it on at start).
//  * After the last record recno() is reccount() + 1 and eof() is true.
//  * Every attached index is kept current on append, replace and delete,
//    whichever of them is controlling.
//  * Every change reaches the files in an order that leaves them whole if
//    the process dies at any moment; pack and copy write new files and then
//    replace the old ones.
//  * Failures throw wp::FileError naming the file, with a DOS error code:
//    a missing file 2, a table opened by another program 32, a damaged or
//    foreign file 13 (invalid data).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/value.h"

namespace wp::db {

struct FieldDef {
  std::string name;  // upper case, at most 10 characters
  char type = 'C';   // C N D L M
  int width = 1;
  int decimals = 0;
};

// Create an empty table (and its .dbt when a field is a memo) with the
// given structure, replacing any file of that name.  dbf_path ends in .dbf.
void create_table(const std::string& dbf_path, const std::vector<FieldDef>& fields);

class Table {
 public:
  // Open a table; the memo file is found beside it (same base name, .dbt,
  // matched ignoring case).  Exclusive: a second open of the same file by
  // any process fails with DOS code 32.
  static std::unique_ptr<Table> open(const std::string& dbf_path, bool exclusive = true);
  // Open shared and only for reading (a read-only folder or file is
  // enough): nothing is recovered, settled or written, and every change
  // throws FileError (DOS code 5).  A table saved in another code page
  // reads converted, as open() reads it.
  static std::unique_ptr<Table> open_to_read(const std::string& dbf_path);
  // Closing flushes (header, files synced, changed indexes written).  The
  // destructor closes too but swallows errors; call close() to see them.
  // A table kept open is taken up again by take_up_again() instead.
  ~Table();
  void close();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // A later opening of a table left open (its indexes current in memory):
  // when the files at its path are still the ones it has open and as it
  // left them -- the same files, of the length and times of last change
  // its own last write gave them, the header's record count its own --
  // the table is put in the state a fresh open() and set_index() of the
  // same index files would give (the first index in control, the first
  // record current, the records it holds counted as those it was opened
  // with), nothing read again, and true is returned.  Otherwise (another
  // program wrote or replaced a file) nothing changes and false.
  bool take_up_again();
  // The files test take_up_again() makes.
  bool files_as_left() const;
  // Close without writing anything: the files are no longer the ones the
  // table left (its header count written now could hide another
  // program's records); the indexes in memory are dropped.
  void let_go();
  bool exclusive() const;
  // Are exactly these index files attached, in this order (base paths, as
  // set_index takes them)?
  bool has_indexes(const std::vector<std::string>& base_paths) const;

  const std::string& path() const;
  const std::string& memo_path() const;  // "" when the table has no memo field
  const std::vector<FieldDef>& fields() const;
  // The alias expressions use for this table (ALIAS->FIELD); the file's
  // base name in upper case until a work area sets it.
  const std::string& alias() const;
  void set_alias(std::string alias);
  int field_index(std::string_view name) const;  // ignoring case; -1 when none

  // --- position ----------------------------------------------------------
  uint32_t reccount() const;  // all records, deleted ones included
  uint32_t recno() const;     // reccount() + 1 at end of file
  bool eof() const;
  bool bof() const;
  void go_top();
  void go_bottom();
  void go_to(uint32_t recno);  // any number; past the end means end of file
  void skip(long n = 1);
  bool deleted() const;        // current record marked deleted
  void set_hide_deleted(bool on);
  bool hide_deleted() const;

  // --- fields of the current record --------------------------------------
  Value get(int field) const;                // memo fields read as their text
  Value get(std::string_view name) const;    // throws FileError for an unknown name
  // A date or numeric field of the current record whose stored text is
  // neither blank nor a value of its type (20270230, 2027013x, letters in a
  // number): it reads as an empty date or 0, but it is damage.
  bool value_damaged(int field) const;
  // The field's text as the record stores it (its full width; a memo
  // field's block number).
  std::string stored_text(int field) const;
  void put(int field, const Value& v);       // REPLACE; memo fields take text
  void put(std::string_view name, const Value& v);

  // --- records -----------------------------------------------------------
  void append_blank();   // new record, made current
  // APPEND BLANK, the given fields replaced, flushed, as one write of the
  // record (a death leaves the table without it or with all of it).  When
  // any step fails the new record is taken back before the error goes on:
  // the table holds the records it held before the call.
  void append_record(const std::vector<std::pair<std::string, Value>>& values);
  // When the current record is the last of the table and was appended since
  // the table was opened, remove it as if it had never been appended (what
  // DELETE and PACK would come to, without rewriting the table) and return
  // true; otherwise change nothing and return false.
  bool take_back_last();
  // Remove the last record for good, however long it has been in the
  // table (what DELETE and PACK would come to, without rewriting the
  // table); false when the table is empty.
  bool remove_last();
  // Records appended as append_record makes each (memo texts to the memo
  // file first), written together: the records and the 1Ah after them in
  // one write before the header counts them, so a death leaves the table
  // without any of them or with all of them.  Nothing is flushed (flush()
  // or close() after); the last becomes current.  When any step fails the
  // records of this call are taken back before the error goes on.
  void append_records(const std::vector<std::vector<std::pair<std::string, Value>>>& records);
  // Records made apart from the table and appended later (a large import
  // makes them in its first pass and appends them in its second): a new
  // record's bytes start as blank_record(), and encode() stores a value in
  // one of its fields as put() would (not a memo field: its text is given
  // to append_made as a MemoText).
  std::string blank_record() const;
  void encode(std::string& record, int field, const Value& v) const;
  struct MemoText {
    size_t record = 0;  // which of the records, from 0
    int field = 0;
    std::string text;
  };
  // Whole records as blank_record() and encode() made them, appended as
  // append_records appends: the memo texts to the memo file first (each
  // record's field pointed at its text), then the records in one write,
  // then the header.  The records of a failing call are taken back.
  void append_made(std::string records, const std::vector<MemoText>& memos);
  // How far a table's files reach: its record count and its memo file's
  // length (0 without one).  What take_back_to() returns it to.
  struct Extent {
    uint32_t count = 0;
    uint64_t memo_size = 0;
  };
  Extent extent() const;
  // The records after `e.count` removed for good (the header's count goes
  // back first, then the file is cut) and the memo file cut back to
  // `e.memo_size`: the table as it was before appends that a death cut
  // short.  Nothing changes in a table that reaches no further.  Throws
  // FileError.
  void take_back_to(const Extent& e);
  // Records read converted from another code page: the first write stores
  // the table anew (see the contract above).
  bool read_converted() const;
  // The current record as stored: the deletion flag byte, then the fields
  // (empty at end of file).
  std::string record_bytes() const;
  void mark_deleted();   // DELETE
  void recall();         // RECALL
  // Records marked deleted (hidden or not); what a pack would remove.
  uint32_t deleted_count() const;
  // Header count and date updated, table and memo files synced.  Index
  // files are not written here but when the table is closed, its indexes
  // are closed, built or rebuilt, or it is packed: an index in memory is
  // always current, and the first opening of a run builds the files anew.
  void flush();

  // --- indexes -----------------------------------------------------------
  // Build an index file anew from key_text ("UPPER(g_lname + g_fname)"),
  // replacing any file of that base name, and attach it.  The new index
  // becomes controlling and the first record in its order current.
  // base_path is the path without extension (".idx" is added); a bare name
  // is taken in the table's directory.  A bad key text throws
  // wp::expr::ExprError.
  void index_on(const std::string& key_text, const std::string& base_path);
  // Attach existing index files (base paths, matched ignoring case), the
  // first controlling, and go to the top.  A missing file throws FileError
  // code 2; a damaged file, or one whose record count, record numbers or
  // sampled keys do not match this table, code 13.
  void set_index(const std::vector<std::string>& base_paths);
  void close_indexes();
  size_t index_count() const;
  // Controlling index: 1-based position among the attached ones, 0 for
  // natural order.  Keeps the current record.
  void set_order(int n);
  int order() const;
  std::string index_key(int n) const;  // key text of attached index n
  // Rebuild every attached index from the table.
  void reindex();
  // SEEK on the controlling index: the first record whose key begins with
  // `prefix` becomes current and true is returned; otherwise end of file
  // and false.
  bool seek(std::string_view prefix);
  bool found() const;

  // --- whole-table operations ---------------------------------------------
  // Remove the records marked deleted; memo texts of the survivors kept and
  // the memo file compacted; attached indexes rebuilt.  Crash-safe.
  void pack();
  // Add fields after the table's own, blank in every record.  The files
  // as they were are kept first as the table's backup (.bkf, .bkt); the
  // table is then written anew with every record at its number, its bytes
  // (the deletion mark too) and its memo texts, and its attached indexes
  // rebuilt.  Crash-safe: a death leaves the old files or the new ones.
  void add_fields(const std::vector<FieldDef>& extra);
  // The same, put off until the table's first write (a replace, an append,
  // a deletion mark, a pack): reading changes nothing, and until then the
  // fields read as blank (get, expressions) and a put to one of them is a
  // write.  Not by number: field_index does not know them.
  void add_fields_at_first_write(const std::vector<FieldDef>& extra);
  const std::vector<FieldDef>& fields_at_first_write() const;
  // Copy the records not marked deleted, in controlling-index order, into a
  // new table with the same fields (and memo file).  The new files appear
  // whole or not at all.  A bare name is taken in the table's directory;
  // ".dbf" is added when the name has no extension.
  void copy_to(const std::string& dbf_path);

  // Evaluate an expression against the current record (fields bare).
  // Used for index keys and record filters.
  Value eval(std::string_view expr_text);
  // Fields of the current record for an expression context: bare names or
  // names qualified by alias(); nothing when there is no such field.
  std::optional<Value> lookup(std::string_view alias, std::string_view name) const;

  struct Impl;

 private:
  explicit Table(std::unique_ptr<Impl> impl);
  void append_stored(const std::string& record);
  std::unique_ptr<Impl> impl_;
};

// Replace dbf_path (and its .dbt) with new_dbf_path (and its .dbt) as one
// step: after a death at any moment, the next recover_replace() on the same
// table leaves either the old pair or the new pair, whole.
void replace_table_files(const std::string& new_dbf_path, const std::string& dbf_path);
// Finish or roll back an interrupted replace_table_files of this table.
// Table::open calls it first.
void recover_replace(const std::string& dbf_path);
// Does another program hold a table of `dir` open?
bool directory_in_use(const std::string& dir);
// At start-up, before anything is written: finish or roll back every
// interrupted table replacement in `dir` and remove the temporary files
// (".tmp", partial ".new" tables) that an operation which died or failed
// left behind.  Nothing is touched while another program holds a table of
// the directory open.  `leftovers` names further files that only a step
// which died can have left (the caller's own temporaries), matched
// ignoring case, a leading '*' standing for any start ("*.RPT.new"); they
// go after the replacements are settled, so a replacement that still needs
// one finds it.  Returns the number of files removed or moved.
int clean_stale_files(const std::string& dir, const std::vector<std::string>& leftovers = {});
// Bytes of a table file past the records its header counts (Table::open
// reads as the count says, and an append writes at the count).  What an
// interrupted append of this program leaves (at most one record and the
// end mark) is cut off.  More is records another program wrote without
// counting them: they are first kept in a table of their own beside it
// (stem.extra.dbf with the same fields, the memo file copied along as
// stem.extra.dbt; stem.extra2.dbf when that name is taken), then cut off,
// so that no append writes over them.  A missing, unreadable or damaged
// table is left to its opening.
struct UncountedRecords {
  uint32_t kept = 0;    // records kept aside (0: none)
  std::string kept_as;  // the table that holds them
};
UncountedRecords settle_uncounted(const std::string& dbf_path);
// The memo file path that belongs to a table path ("x.dbf" -> "x.dbt",
// "X.DBF" -> "X.DBT"; an existing file matched ignoring case).
std::string memo_path_for(const std::string& dbf_path);

// Numbered work areas (1..250) with aliases.
class WorkAreas {
 public:
  explicit WorkAreas(std::string dir = ".");
  ~WorkAreas();
  const std::string& dir() const { return dir_; }

  void select(int area);
  void select(std::string_view alias);  // unknown alias: FileError
  int selected() const { return selected_; }
  int area_of(std::string_view alias) const;  // 0 when no such alias is open

  // USE file ALIAS alias EXCLUSIVE in the selected area; whatever was open
  // there is closed first.  `file` is a bare name resolved in dir().
  void use(const std::string& file, const std::string& alias, bool exclusive = true);
  // The same USE when the selected area holds that very file under that
  // alias, left open with exactly these index files attached (base paths,
  // as Table::set_index takes them): taken up again as it is
  // (Table::take_up_again), and true.  False when the area holds
  // something else or other indexes (nothing is closed then), or when the
  // files changed since the table's last write: that table is then let go
  // (Table::let_go) and the area left empty.
  bool use_again(const std::string& file, const std::string& alias, bool exclusive,
                 const std::vector<std::string>& index_files);
  void close();       // the selected area
  void close_all();

  Table* table(int area) const;   // nullptr when nothing is open there
  Table& current() const;         // selected area; FileError when none open
  Table& by_alias(std::string_view alias) const;
  std::string alias(int area) const;

  // A field by name, bare ("G_LNAME", selected area) or qualified
  // ("GUESTS->G_LNAME").
  Value field(std::string_view name) const;
  void replace(std::string_view name, const Value& v);
  // For expression contexts: a field of the table with this alias (empty:
  // the selected area); nothing when no such table or field is open.
  std::optional<Value> lookup(std::string_view alias, std::string_view name) const;

  void set_hide_deleted(bool on);
  // Flush every open table.
  void flush_all();

 private:
  struct Area;
  std::string dir_;
  int selected_ = 1;
  std::vector<std::unique_ptr<Area>> areas_;
  bool hide_deleted_ = false;
};

}  // namespace wp::db
