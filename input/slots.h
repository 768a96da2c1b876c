// Numbered slots shared by the hot-spot lists and the form reader's
// exclusion regions: number n is slots[n - 1].  Adding fills the first free
// slot (or appends) and returns its number, which stays valid until the
// slot is removed.  Removing resets the slot to a free T{}, makes it the
// first free slot when it comes before the current one (or none was free),
// and drops trailing free slots down to, but not below, the first free one.
// T tells a free slot with `bool free() const`.
#pragma once
#include <vector>

namespace wi {

template <class T>
int slot_add(std::vector<T>& slots, int& first_free, T item) {
  if (first_free == 0) {
    slots.push_back(std::move(item));
    return static_cast<int>(slots.size());
  }
  int number = first_free;
  slots[static_cast<size_t>(number - 1)] = std::move(item);
  first_free = 0;
  for (size_t i = static_cast<size_t>(number); i < slots.size(); ++i)
    if (slots[i].free()) {
      first_free = static_cast<int>(i) + 1;
      break;
    }
  return number;
}

template <class T>
void slot_remove(std::vector<T>& slots, int& first_free, int number) {
  if (number < 1 || number > static_cast<int>(slots.size())) return;
  slots[static_cast<size_t>(number - 1)] = T{};
  if (first_free == 0 || number < first_free) first_free = number;
  while (static_cast<int>(slots.size()) > first_free && slots.back().free()) slots.pop_back();
}

}  // namespace wi
