// The entries of one index in memory: sorted by (key, record number), each
// entry once, kept in blocks of a few hundred entries.  An entry holds its
// record number alone: its key is asked of the owner (the table computes
// it from the record, or keeps the key of an evaluated expression), so an
// index of a million records takes 4 MB, not a copy of every key.  An
// insert or erase moves the entries of one block only, so adding a record
// to an index of a million costs what it costs on a thousand; walking the
// entries in order and finding a key's place (a search over the blocks'
// last entries, then within one block) stay as cheap as in one array.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "db/index.h"

namespace wp::db::idx {

// An entry as the set holds it.
struct Slot {
  uint32_t recno = 0;
};

class EntrySet {
  using Block = std::vector<Slot>;

 public:
  // The key of the entry of record `recno`; the reference stays good until
  // the next call.
  using KeyOf = std::function<const std::string&(uint32_t recno)>;
  void set_key_of(KeyOf k) { key_of_ = std::move(k); }
  const std::string& key(uint32_t recno) const { return key_of_(recno); }

  // A block is split in two when it grows past twice this.
  static constexpr size_t kBlock = 512;

  template <bool Const>
  class Iter {
    using Owner = std::conditional_t<Const, const EntrySet, EntrySet>;

   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = Slot;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<Const, const Slot*, Slot*>;
    using reference = std::conditional_t<Const, const Slot&, Slot&>;

    Iter() = default;
    Iter(Owner* s, size_t b, size_t i) : s_(s), b_(b), i_(i) {}
    operator Iter<true>() const requires(!Const) { return Iter<true>(s_, b_, i_); }
    reference operator*() const { return s_->blocks_[b_][i_]; }
    pointer operator->() const { return &s_->blocks_[b_][i_]; }
    Iter& operator++() {
      if (++i_ == s_->blocks_[b_].size()) {
        ++b_;
        i_ = 0;
      }
      return *this;
    }
    Iter& operator--() {
      if (i_ == 0) {
        --b_;
        i_ = s_->blocks_[b_].size() - 1;
      } else {
        --i_;
      }
      return *this;
    }
    Iter operator++(int) {
      Iter old = *this;
      ++*this;
      return old;
    }
    Iter operator--(int) {
      Iter old = *this;
      --*this;
      return old;
    }
    bool operator==(const Iter& o) const { return b_ == o.b_ && i_ == o.i_; }

   private:
    friend class EntrySet;
    Owner* s_ = nullptr;
    size_t b_ = 0, i_ = 0;
  };
  using iterator = Iter<false>;
  using const_iterator = Iter<true>;

  EntrySet() = default;
  // Take over the record numbers of entries already sorted and unique.
  void assign(std::vector<uint32_t>&& sorted) {
    blocks_.clear();
    size_ = sorted.size();
    blocks_.reserve(sorted.size() / kBlock + 1);
    for (size_t at = 0; at < sorted.size(); at += kBlock) {
      size_t end = std::min(sorted.size(), at + kBlock);
      Block b;
      b.reserve(end - at);
      for (size_t i = at; i < end; ++i) b.push_back(Slot{sorted[i]});
      blocks_.push_back(std::move(b));
    }
    std::vector<uint32_t>().swap(sorted);
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  iterator begin() { return {this, 0, 0}; }
  iterator end() { return {this, blocks_.size(), 0}; }
  const_iterator begin() const { return {this, 0, 0}; }
  const_iterator end() const { return {this, blocks_.size(), 0}; }

  // The first entry not less than e.
  iterator lower_bound(const Entry& e) {
    size_t b = block_for(e);
    if (b == blocks_.size()) return end();
    auto& blk = blocks_[b];
    return {this, b, static_cast<size_t>(std::lower_bound(blk.begin(), blk.end(), e, less()) - blk.begin())};
  }
  // Does the entry at `at` (not end()) stand for e?
  bool holds(const_iterator at, const Entry& e) const { return at->recno == e.recno && key(at->recno) == e.key; }
  // e's place; an entry already there is kept.
  iterator insert(Entry&& e) {
    if (blocks_.empty()) {
      blocks_.emplace_back();
      blocks_.back().reserve(kBlock);
      blocks_.back().push_back(Slot{e.recno});
      size_ = 1;
      return begin();
    }
    size_t b = std::min(block_for(e), blocks_.size() - 1);
    auto& blk = blocks_[b];
    auto at = std::lower_bound(blk.begin(), blk.end(), e, less());
    if (at != blk.end() && holds(const_iterator(this, b, static_cast<size_t>(at - blk.begin())), e))
      return {this, b, static_cast<size_t>(at - blk.begin())};
    size_t i = static_cast<size_t>(at - blk.begin());
    blk.insert(at, Slot{e.recno});
    ++size_;
    if (blk.size() > 2 * kBlock) {
      Block tail(std::make_move_iterator(blk.begin() + kBlock), std::make_move_iterator(blk.end()));
      blk.resize(kBlock);
      blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(tail));
      if (i >= kBlock) return {this, b + 1, i - kBlock};
    }
    return {this, b, i};
  }
  // Remove the entry at `at` (not end()).
  void erase(iterator at) {
    auto& blk = blocks_[at.b_];
    blk.erase(blk.begin() + static_cast<std::ptrdiff_t>(at.i_));
    --size_;
    if (blk.empty()) blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(at.b_));
  }
  template <class Pred>
  void erase_if(Pred pred) {
    for (auto& blk : blocks_) size_ -= std::erase_if(blk, pred);
    std::erase_if(blocks_, [](const Block& b) { return b.empty(); });
  }

 private:
  // The entry of a record before e, in (key, record number) order?
  struct Less {
    const EntrySet* set;
    bool operator()(const Slot& s, const Entry& x) const {
      int c = set->key(s.recno).compare(x.key);
      return c != 0 ? c < 0 : s.recno < x.recno;
    }
  };
  Less less() const { return Less{this}; }
  // The first block whose last entry is not less than e.
  size_t block_for(const Entry& e) const {
    auto lt = less();
    auto at = std::lower_bound(blocks_.begin(), blocks_.end(), e,
                               [&lt](const Block& b, const Entry& x) { return lt(b.back(), x); });
    return static_cast<size_t>(at - blocks_.begin());
  }

  std::vector<Block> blocks_;  // none empty
  size_t size_ = 0;
  KeyOf key_of_;
};

// The index file bytes of a set (the layout of encode in index.h).
std::string encode(const std::string& key_text, char key_type, uint32_t table_count, const EntrySet& entries);
// The same bytes handed to `out` in pieces of about a megabyte, in order;
// `longest` is the longest key of the set.
void encode_to(const std::string& key_text, char key_type, uint32_t table_count, const EntrySet& entries,
               size_t longest, const std::function<void(std::string_view)>& out);

}  // namespace wp::db::idx
