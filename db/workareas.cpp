// Work areas 1..250, each holding at most one open table under an alias.
#include "db/table.h"
#include "db/table_files.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace wp::db {
namespace {

// Area numbers index the vector directly, so it has kAreas + 1 slots and slot 0 is never selected.
constexpr int kAreas = 250;

// "ALIAS->FIELD" split at the arrow; alias empty for a bare name.
std::pair<std::string_view, std::string_view> split_qualified(std::string_view name) {
  // Only the first arrow splits: "GUESTS->ZIP" gives "GUESTS" and "ZIP", and "->ZIP" counts as a
  // bare name since its alias is empty. The parts are views into the caller's text and must not
  // outlive it.
  auto arrow = name.find("->");
  if (arrow == std::string_view::npos) return {std::string_view(), trim_view(name)};
  return {trim_view(name.substr(0, arrow)), trim_view(name.substr(arrow + 2))};
}

}  // namespace

// A null table marks a free area. The alias is stored in upper case and is cleared whenever the
// table is taken out.
struct WorkAreas::Area {
  std::unique_ptr<Table> table;
  std::string alias;
};

WorkAreas::WorkAreas(std::string dir) : dir_(std::move(dir)) {
  // Slot 0 gets an Area too, so loops over areas_ can follow each pointer without a null check.
  areas_.resize(kAreas + 1);
  for (auto& a : areas_) a = std::make_unique<Area>();
}

WorkAreas::~WorkAreas() {
  for (auto& a : areas_) a->table.reset();  // Table's destructor flushes
}

void WorkAreas::select(int area) {
  // Checked before selected_ changes, so a refused number leaves the earlier selection in place.
  if (area < 1 || area > kAreas)
    throw FileError("Invalid work area " + std::to_string(area), "", dos::InvalidFunction, false);
  selected_ = area;
}

void WorkAreas::select(std::string_view alias) {
  std::string_view a = trim_view(alias);
  // One to three digits are an area number, even if an alias is spelled the same. The length limit
  // keeps stoi in range; "251" passes here and is refused by select(int), while "1000" is looked
  // up as an alias.
  if (!a.empty() && a.find_first_not_of("0123456789") == std::string_view::npos && a.size() <= 3) {
    select(std::stoi(std::string(a)));
    return;
  }
  // An open alias wins over the area letters. Otherwise setting bit 0x20 folds the case: 'C'
  // becomes 'c', and 'c' - 'a' + 1 selects area 3, open or not.
  int n = area_of(a);
  // The letters A..J name areas 1..10 when no alias takes them.
  if (n == 0 && a.size() == 1 && ((a[0] >= 'A' && a[0] <= 'J') || (a[0] >= 'a' && a[0] <= 'j')))
    n = (a[0] | 0x20) - 'a' + 1;
  if (n == 0) throw FileError("Alias not found", std::string(a), dos::InvalidFunction, false);
  selected_ = n;
}

int WorkAreas::area_of(std::string_view alias) const {
  std::string_view a = trim_view(alias);
  // The lowest matching area wins; 0 can mean "not found" because no area has that number.
  for (int i = 1; i <= kAreas; ++i) {
    const Area& ar = *areas_[static_cast<size_t>(i)];
    if (ar.table && iequal_ascii(ar.alias, a))
      return i;
  }
  return 0;
}

// The path and alias USE gives a file name and alias.
static std::pair<std::string, std::string> path_and_alias(const std::string& dir, const std::string& file,
                                                          const std::string& alias) {
  std::string name = file;
  auto slash = name.rfind('/');
  auto dot = name.rfind('.');
  // A dot before the last slash belongs to a directory: "data.d/guests" still becomes
  // "data.d/guests.dbf".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) name += ".dbf";
  std::string path = name.find('/') != std::string::npos ? name : fs::resolve(dir, name);
  std::string a = upper_ascii(trim_view(alias));
  if (a.empty()) {
    // Without an alias the base name serves: "data/guests.dbf" gives "GUESTS".
    std::string base = name.substr(slash == std::string::npos ? 0 : slash + 1);
    a = upper_ascii(base.substr(0, base.rfind('.')));
  }
  return {path, a};
}

// Tries to keep the table already open in the selected area. False means it was not taken up; the
// area may then still hold its table or may have been emptied.
bool WorkAreas::use_again(const std::string& file, const std::string& alias, bool exclusive,
                          const std::vector<std::string>& index_files) {
  Area& ar = *areas_[static_cast<size_t>(selected_)];
  if (!ar.table) return false;
  auto [path, a] = path_and_alias(dir_, file, alias);
  // The same file: the path as the table resolved it when it was opened.
  if (ar.alias != a || ar.table->exclusive() != exclusive || ar.table->path() != table_files::resolve_path(path))
    return false;
  if (!ar.table->files_as_left()) {
    // The table leaves the area before let_go runs, so the area is free even if that call throws.
    std::unique_ptr<Table> t = std::move(ar.table);
    ar.alias.clear();
    t->let_go();
    return false;
  }
  if (!ar.table->has_indexes(index_files) || !ar.table->take_up_again()) return false;
  // The flag can be changed on a table directly, so the setting shared by all areas is put back.
  ar.table->set_hide_deleted(hide_deleted_);
  return true;
}

void WorkAreas::use(const std::string& file, const std::string& alias, bool exclusive) {
  // Closing comes first, so a clash of aliases or a failed open leaves the area empty, not with
  // its former table.
  close();
  auto [path, a] = path_and_alias(dir_, file, alias);
  int other = area_of(a);
  if (other != 0 && other != selected_)
    throw FileError("Alias name already in use", a, dos::InvalidFunction, false);
  auto t = Table::open(path, exclusive);
  t->set_alias(a);
  t->set_hide_deleted(hide_deleted_);
  Area& ar = *areas_[static_cast<size_t>(selected_)];
  ar.table = std::move(t);
  ar.alias = a;
}

void WorkAreas::close() {
  Area& ar = *areas_[static_cast<size_t>(selected_)];
  if (!ar.table) return;
  // Moved out first: if close throws, the area is already free and the table is destroyed with the
  // local pointer.
  std::unique_ptr<Table> t = std::move(ar.table);
  ar.alias.clear();
  t->close();
}

void WorkAreas::close_all() {
  // Every area is closed even when one of them fails; the first failure is
  // reported afterwards.
  std::exception_ptr first;
  for (int i = 1; i <= kAreas; ++i) {
    Area& ar = *areas_[static_cast<size_t>(i)];
    if (!ar.table) continue;
    std::unique_ptr<Table> t = std::move(ar.table);
    ar.alias.clear();
    try {
      t->close();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  // Area 1 is selected again before a kept failure is thrown.
  selected_ = 1;
  if (first) std::rethrow_exception(first);
}

Table* WorkAreas::table(int area) const {
  if (area < 1 || area > kAreas) return nullptr;
  return areas_[static_cast<size_t>(area)]->table.get();
}

Table& WorkAreas::current() const {
  Table* t = table(selected_);
  if (!t) throw FileError("No table in use in work area " + std::to_string(selected_), "", dos::InvalidFunction, false);
  return *t;
}

Table& WorkAreas::by_alias(std::string_view alias) const {
  int n = area_of(alias);
  if (n == 0) throw FileError("Alias not found", std::string(alias), dos::InvalidFunction, false);
  // area_of finds only areas with a table, so this pointer is not null.
  return *table(n);
}

std::string WorkAreas::alias(int area) const {
  if (area < 1 || area > kAreas) return "";
  return areas_[static_cast<size_t>(area)]->alias;
}

Value WorkAreas::field(std::string_view name) const {
  auto [a, f] = split_qualified(name);
  Table& t = a.empty() ? current() : by_alias(a);
  return t.get(f);
}

void WorkAreas::replace(std::string_view name, const Value& v) {
  auto [a, f] = split_qualified(name);
  Table& t = a.empty() ? current() : by_alias(a);
  t.put(f, v);
}

// Unlike field(), an unknown alias or an empty area gives nullopt here, not an exception.
std::optional<Value> WorkAreas::lookup(std::string_view alias, std::string_view name) const {
  Table* t = nullptr;
  if (trim_view(alias).empty()) t = table(selected_);
  else if (int n = area_of(alias)) t = table(n);
  if (!t) return std::nullopt;
  return t->lookup("", name);
}

void WorkAreas::set_hide_deleted(bool on) {
  // Kept as well as applied, because use() hands it to tables opened later.
  hide_deleted_ = on;
  for (auto& a : areas_)
    if (a->table) a->table->set_hide_deleted(on);
}

void WorkAreas::flush_all() {
  for (auto& a : areas_)
    if (a->table) a->table->flush();
}

}  // namespace wp::db
