#include "seating/autoseat.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>

#include "platform/text.h"

namespace app::seating {
namespace {

std::string family_key(const std::string& last_name) { return wp::upper_ascii(wp::trim_both(last_name)); }

int side_rank(char side) { return side == 'B' ? 0 : side == 'G' ? 1 : 2; }

struct TableState {
  int room = 0;
  int used = 0;              // persons seated
  int bride = 0, groom = 0;  // persons of each side
  std::vector<int> guests;   // households
};

class Planner {
 public:
  Planner(const std::vector<Household>& h, const std::vector<SeatTable>& t,
          const std::vector<std::pair<int, int>>& apart)
      : h_(h), t_(t), state_(t.size()), enemies_(h.size()) {
    plan_.table.assign(h.size(), -1);
    for (size_t i = 0; i < t.size(); ++i) state_[i].room = std::max(0, t[i].seats);
    for (const auto& [a, b] : apart) {
      if (a < 0 || b < 0 || static_cast<size_t>(a) >= h.size() || static_cast<size_t>(b) >= h.size() ||
          a == b)
        continue;
      enemies_[static_cast<size_t>(a)].push_back(b);
      enemies_[static_cast<size_t>(b)].push_back(a);
    }
    // Those seated already stay; they take their seats first.
    for (size_t i = 0; i < h.size(); ++i)
      if (h[i].table >= 0 && static_cast<size_t>(h[i].table) < t.size()) sit(static_cast<int>(i), h[i].table);
  }

  SeatPlan run() {
    // Families of the households to place, each with its side (the side
    // most of its persons belong to).
    std::map<std::string, std::vector<int>> by_family;
    for (size_t i = 0; i < h_.size(); ++i)
      if (plan_.table[i] < 0 && h_[i].persons > 0)
        by_family[family_key(h_[i].last_name)].push_back(static_cast<int>(i));
    struct Family {
      std::vector<int> members;
      int persons = 0;
      char side = ' ';
      const std::string* key;
    };
    std::vector<Family> families;
    for (auto& [key, members] : by_family) {
      Family f{members, 0, ' ', &key};
      int b = 0, g = 0;
      for (int m : members) {
        f.persons += h_[static_cast<size_t>(m)].persons;
        if (h_[static_cast<size_t>(m)].side == 'B') b += h_[static_cast<size_t>(m)].persons;
        if (h_[static_cast<size_t>(m)].side == 'G') g += h_[static_cast<size_t>(m)].persons;
      }
      f.side = b > g ? 'B' : g > b ? 'G' : (b > 0 ? 'B' : ' ');
      families.push_back(std::move(f));
    }
    // Side by side, the biggest families first: the best fit decreasing.
    std::stable_sort(families.begin(), families.end(), [](const Family& a, const Family& b) {
      if (side_rank(a.side) != side_rank(b.side)) return side_rank(a.side) < side_rank(b.side);
      return a.persons > b.persons;
    });
    for (const Family& f : families) {
      // The whole family at one table where it fits (and none of it is
      // kept apart from another of it) ...
      int at = at_odds(f.members) ? -1 : best_table(f.members, f.persons, f.side);
      if (at >= 0) {
        for (int m : f.members) place(m, at);
        continue;
      }
      // ... else household by household, the biggest first, near the
      // family's tables where there is room.
      std::vector<int> members = f.members;
      std::stable_sort(members.begin(), members.end(), [&](int a, int b) {
        return h_[static_cast<size_t>(a)].persons > h_[static_cast<size_t>(b)].persons;
      });
      std::vector<int> family_tables;
      for (int m : members) {
        const int persons = h_[static_cast<size_t>(m)].persons;
        int where = -1;
        for (int ft : family_tables)
          if (fits(ft, {m}, persons) &&
              (where < 0 || state_[static_cast<size_t>(ft)].room < state_[static_cast<size_t>(where)].room))
            where = ft;
        if (where < 0) where = best_table({m}, persons, h_[static_cast<size_t>(m)].side);
        if (where < 0) {
          plan_.nowhere.push_back(m);
          continue;
        }
        place(m, where);
        if (std::find(family_tables.begin(), family_tables.end(), where) == family_tables.end())
          family_tables.push_back(where);
      }
    }
    std::sort(plan_.nowhere.begin(), plan_.nowhere.end());
    return std::move(plan_);
  }

 private:
  void sit(int h, int table) {
    TableState& s = state_[static_cast<size_t>(table)];
    const Household& g = h_[static_cast<size_t>(h)];
    s.room -= g.persons;
    s.used += g.persons;
    if (g.side == 'B') s.bride += g.persons;
    if (g.side == 'G') s.groom += g.persons;
    s.guests.push_back(h);
    plan_.table[static_cast<size_t>(h)] = table;
  }

  void place(int h, int table) {
    sit(h, table);
    plan_.placed.push_back(h);
    plan_.persons_placed += h_[static_cast<size_t>(h)].persons;
  }

  bool at_odds(const std::vector<int>& members) const {
    for (int m : members)
      for (int e : enemies_[static_cast<size_t>(m)])
        if (std::find(members.begin(), members.end(), e) != members.end()) return true;
    return false;
  }

  // Room for `persons`, and none of the households kept apart from them there.
  bool fits(int table, const std::vector<int>& members, int persons) const {
    const TableState& s = state_[static_cast<size_t>(table)];
    if (s.room < persons) return false;
    for (int m : members)
      for (int e : enemies_[static_cast<size_t>(m)])
        if (plan_.table[static_cast<size_t>(e)] == table) return false;
    return true;
  }

  // The table for a group: a table in use of the group's side (or of no
  // side yet ... of the other side last) with the least room left that
  // holds it; else an empty table, from the first for the bride's side and
  // from the last for the groom's.  -1 when none holds it.
  int best_table(const std::vector<int>& members, int persons, char side) const {
    int best = -1, best_rank = 0, best_room = 0;
    const int n = static_cast<int>(t_.size());
    for (int i = 0; i < n; ++i) {
      const TableState& s = state_[static_cast<size_t>(i)];
      if (s.used == 0 || !fits(i, members, persons)) continue;
      const int own = side == 'B' ? s.bride : side == 'G' ? s.groom : 0;
      const int other = side == 'B' ? s.groom : side == 'G' ? s.bride : 0;
      const int rank = other == 0 ? 0 : own > 0 ? 1 : 2;
      if (best < 0 || rank < best_rank || (rank == best_rank && s.room < best_room)) {
        best = i;
        best_rank = rank;
        best_room = s.room;
      }
    }
    if (best >= 0 && best_rank == 0) return best;
    // An empty table keeps the sides apart better than a mixed one.
    int empty = -1;
    for (int k = 0; k < n; ++k) {
      const int i = side == 'G' ? n - 1 - k : k;
      const TableState& s = state_[static_cast<size_t>(i)];
      if (s.used == 0 && fits(i, members, persons)) {
        // The smallest empty table that holds the group, nearest its end.
        if (empty < 0 || s.room < state_[static_cast<size_t>(empty)].room) empty = i;
      }
    }
    if (empty >= 0) return empty;
    return best;
  }

  const std::vector<Household>& h_;
  const std::vector<SeatTable>& t_;
  std::vector<TableState> state_;
  std::vector<std::vector<int>> enemies_;
  SeatPlan plan_;
};

}  // namespace

SeatPlan plan_seating(const std::vector<Household>& households, const std::vector<SeatTable>& tables,
                      const std::vector<std::pair<int, int>>& apart) {
  return Planner(households, tables, apart).run();
}

PlanQuality plan_quality(const std::vector<Household>& households, const std::vector<SeatTable>& tables,
                         const std::vector<std::pair<int, int>>& apart, const std::vector<int>& table_of) {
  PlanQuality q;
  std::vector<int> used(tables.size(), 0), bride(tables.size(), 0), groom(tables.size(), 0);
  std::map<std::string, std::set<int>> family_tables;
  std::map<std::string, int> family_size, family_persons;
  long persons = 0;
  for (size_t i = 0; i < households.size(); ++i) {
    const int t = i < table_of.size() ? table_of[i] : -1;
    const Household& h = households[i];
    if (h.persons <= 0) continue;
    const std::string key = family_key(h.last_name);
    ++family_size[key];
    family_persons[key] += h.persons;
    if (t < 0) continue;
    persons += h.persons;
    used[static_cast<size_t>(t)] += h.persons;
    if (h.side == 'B') bride[static_cast<size_t>(t)] += h.persons;
    if (h.side == 'G') groom[static_cast<size_t>(t)] += h.persons;
    family_tables[key].insert(t);
  }
  int largest = 0;
  for (size_t t = 0; t < tables.size(); ++t) {
    largest = std::max(largest, tables[t].seats);
    if (used[t] > 0) ++q.tables_used;
    if (bride[t] > 0 && groom[t] > 0) ++q.sides_mixed;
    if (used[t] > tables[t].seats) ++q.over;
  }
  std::vector<int> seats;
  for (const auto& t : tables) seats.push_back(t.seats);
  std::sort(seats.rbegin(), seats.rend());
  long held = 0;
  for (int s : seats) {
    if (held >= persons) break;
    held += s;
    ++q.tables_floor;
  }
  for (const auto& [key, ts] : family_tables)
    if (family_size[key] > 1 && ts.size() > 1) ++q.families_split;
  for (const auto& [key, n] : family_persons)
    if (family_size[key] > 1 && n > largest) ++q.families_floor;
  for (const auto& [a, b] : apart) {
    const int ta = static_cast<size_t>(a) < table_of.size() ? table_of[static_cast<size_t>(a)] : -1;
    const int tb = static_cast<size_t>(b) < table_of.size() ? table_of[static_cast<size_t>(b)] : -1;
    if (ta >= 0 && ta == tb) ++q.apart_broken;
  }
  return q;
}

}  // namespace app::seating
