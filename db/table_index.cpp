// The table's attached indexes: building, attaching, choosing the
// controlling one, seeking a key.
#include "db/table_impl.h"

namespace wp::db {

// Works on the state in Impl: the list of indexes, the 1-based order naming the controlling one (0
// for none) and the iterator `it`, which has to stand on the current record's entry there. An
// index is planned and hooked to the table's records before its entries are filled in, and joins
// the list last. Building, swapping and searching come after a settle, so that a changed record's
// entries are at its new keys.
static std::string index_path(const Table::Impl& t, const std::string& base_path) {
  return resolve_path(beside(t.path, base_path) + idx::kExtension);
}

void Table::index_on(const std::string& key_text, const std::string& base_path) {
  Impl& t = *impl_;
  t.refuse_if_read_only();
  t.settle();
  std::string p = index_path(t, base_path);
  auto ix = std::make_unique<Impl::Index>(p, key_text, expr::Expr::compile(key_text));
  // Comes before build, which sorts raw field bytes when parts is filled and evaluates the
  // expression for each record when it is empty.
  t.plan_key(*ix);
  t.hook(*ix);
  t.build(*ix);
  t.save(*ix);
  // A path already attached keeps its number. With two attached, rebuilding the first gives pos 0
  // and order 1; a new path gives pos 2 and order 3.
  size_t pos = t.indexes.size();
  for (size_t i = 0; i < t.indexes.size(); ++i)
    if (t.indexes[i]->path == p) pos = i;
  if (pos == t.indexes.size()) t.indexes.push_back(std::move(ix));
  else t.indexes[pos] = std::move(ix);
  t.order = static_cast<int>(pos) + 1;
  t.go_top();
}

void Table::set_index(const std::vector<std::string>& base_paths) {
  Impl& t = *impl_;
  // Saves pending changes before the files are read below. If one of them is refused, the table is
  // left with no index, since the list is filled only at the end.
  close_indexes();
  std::vector<std::unique_ptr<Impl::Index>> attached;
  for (const auto& base : base_paths) {
    std::string p = index_path(t, base);
    fs::remove_file(p + ".tmp");
    auto foreign = [&](const std::string& why) {
      return FileError("Index file does not belong to this table (" + why + ")", p, dos::InvalidData, false);
    };
    // The entries are checked as they are read and only their record
    // numbers kept (and an evaluated key's keys).
    std::string bytes = fs::read_all(p);
    std::unique_ptr<Impl::Index> ix;
    std::vector<uint32_t> recnos;
    std::string k;
    try {
      idx::decode_each(
          bytes, p,
          [&](const idx::Contents& c) {
            if (c.table_count != t.h.count) throw foreign("record count");
            ix = std::make_unique<Impl::Index>(p, c.key_text, expr::Expr::compile(c.key_text));
            ix->type = c.key_type;
            if (ix->type == 'C') t.plan_key(*ix);
            t.hook(*ix);
            // Indexed by record number; slot 0 stays unused.
            if (ix->parts.empty()) ix->stored.resize(static_cast<size_t>(t.h.count) + 1);
            recnos.reserve(t.h.count);
          },
          [&](std::string_view key, uint32_t r) {
            if (!ix->parts.empty()) {
              // A key of fields is read from the records from now on:
              // every entry must carry the key its record gives.
              t.direct_key_into(*ix, t.raw(r), k);
              if (k != key) throw foreign("keys");
            } else {
              ix->stored[r].assign(key);
            }
            recnos.push_back(r);
          });
      if (ix->parts.empty()) {
        // Spot checks: a spread of entries must carry the keys this
        // table's records give.
        size_t n = recnos.size();
        size_t samples = std::min(n, kIndexSamples);
        for (size_t s = 0; s < samples; ++s) {
          // Spreads the samples from first entry to last: with 1000 entries and 48 samples, s = 1
          // takes entry 21 and s = 47 entry 999. A single sample would divide by zero, so it takes
          // entry 0.
          uint32_t r = recnos[samples == 1 ? 0 : s * (n - 1) / (samples - 1)];
          if (t.key_of(*ix, t.raw(r), r) != ix->stored[r]) throw foreign("keys");
        }
      }
    } catch (const expr::ExprError& err) {
      throw foreign(err.what());
    }
    std::string().swap(bytes);
    ix->set.assign(std::move(recnos));
    attached.push_back(std::move(ix));
  }
  t.indexes = std::move(attached);
  t.order = t.indexes.empty() ? 0 : 1;
  t.go_top();
}

void Table::close_indexes() {
  Impl& t = *impl_;
  t.settle();
  // A save that throws leaves the list and order as they were.
  for (auto& ix : t.indexes) t.save(*ix);
  t.indexes.clear();
  t.order = 0;
}

// Compared position by position: the same files in another order give false, as the first is the
// one set_index puts in control.
bool Table::has_indexes(const std::vector<std::string>& base_paths) const {
  const Impl& t = *impl_;
  if (base_paths.size() != t.indexes.size()) return false;
  for (size_t i = 0; i < base_paths.size(); ++i)
    if (t.indexes[i]->path != index_path(t, base_paths[i])) return false;
  return true;
}

size_t Table::index_count() const { return impl_->indexes.size(); }

void Table::set_order(int n) {
  Impl& t = *impl_;
  if (n < 0 || static_cast<size_t>(n) > t.indexes.size())
    throw FileError("Index number out of range", t.path, dos::InvalidFunction, false);
  t.settle();
  t.order = n;
  // The record stays current; only `it` moves to the newly chosen index.
  if (t.at_eof()) t.set_eof();
  else t.locate(t.recno);
}

int Table::order() const { return impl_->order; }

std::string Table::index_key(int n) const {
  const Impl& t = *impl_;
  if (n < 1 || static_cast<size_t>(n) > t.indexes.size()) return "";
  return t.indexes[static_cast<size_t>(n - 1)]->key_text;
}

void Table::reindex() {
  Impl& t = *impl_;
  t.settle();
  for (auto& ix : t.indexes) {
    t.build(*ix);
    t.save(*ix);
  }
  // build replaced the entries, so `it` has to be found again.
  if (t.at_eof()) t.set_eof();
  else t.locate(t.recno);
}

bool Table::seek(std::string_view prefix) {
  Impl& t = *impl_;
  Impl::Index* ix = t.controlling();
  if (!ix) throw FileError("No index in control for SEEK", t.path, dos::InvalidFunction, false);
  t.settle();
  t.bof = false;
  std::string key = idx::seek_key(ix->type, prefix);
  // Record number 0 sorts before every real one, so the search starts at the first of several
  // equal keys.
  for (auto i = ix->set.lower_bound(idx::Entry{key, 0}); i != ix->set.end(); ++i) {
    // Only the key's own length is compared, so SM finds SMITH; matches are adjacent, and the
    // first mismatch ends the search.
    if (ix->set.key(i->recno).compare(0, key.size(), key) != 0) break;
    if (t.hidden(i->recno)) continue;
    t.it = i;
    t.load(i->recno);
    t.found = true;
    return true;
  }
  t.set_eof();
  t.found = false;
  return false;
}

}  // namespace wp::db
