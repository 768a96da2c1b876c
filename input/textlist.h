// A list of texts kept end to end in one block, with the end of each: the
// lines of a long list (a million guests) cost their bytes and eight more
// each, and the whole list is emptied at once rather than line by line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wi {

class TextList {
 public:
  size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  // Const, so that `list[i] = text` does not compile: use replace.
  const std::string_view operator[](size_t i) const {
    const size_t from = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(text_).substr(from, ends_[i] - from);
  }
  const std::string_view back() const { return (*this)[size() - 1]; }
  void push_back(std::string_view s) {
    text_.append(s);
    ends_.push_back(text_.size());
  }
  // Line i becomes `s`; the lines after it move by the change in length.
  void replace(size_t i, std::string_view s) {
    const size_t from = i == 0 ? 0 : ends_[i - 1];
    const size_t len = ends_[i] - from;
    text_.replace(from, len, s);
    const auto delta = static_cast<std::ptrdiff_t>(s.size()) - static_cast<std::ptrdiff_t>(len);
    for (size_t k = i; k < ends_.size(); ++k) ends_[k] = static_cast<size_t>(static_cast<std::ptrdiff_t>(ends_[k]) + delta);
  }
  void erase(size_t i) {
    const size_t from = i == 0 ? 0 : ends_[i - 1];
    const size_t len = ends_[i] - from;
    text_.erase(from, len);
    ends_.erase(ends_.begin() + static_cast<long>(i));
    for (size_t k = i; k < ends_.size(); ++k) ends_[k] -= len;
  }
  // Emptied; the memory is kept for the texts that come next.
  void clear() {
    text_.clear();
    ends_.clear();
  }
  // Bytes of memory held, used or not.
  size_t capacity() const { return text_.capacity() + ends_.capacity() * sizeof(size_t); }

 private:
  std::string text_;
  std::vector<size_t> ends_;
};

}  // namespace wi
