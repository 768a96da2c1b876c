// `wedding seat`'s planner on generated guest lists of 150, 1,000 and
// 10,000 households: its time (under a second at 10,000) and the plan's
// quality against lower bounds measured in the same run: tables used
// against the fewest tables whose seats hold the persons, tables mixing
// the two sides (at best 0), families spread over tables against the
// families too big for any table.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "seating/autoseat.h"

using app::seating::Household;
using app::seating::SeatTable;

namespace {

struct List {
  std::vector<Household> households;
  std::vector<SeatTable> tables;
  std::vector<std::pair<int, int>> apart;
};

// Families of one to four households on one side, one to four persons a
// household (most of one or two); tables of 8, 10 and 12 seats with a
// tenth more seats than persons; one keep-apart pair per 50 households.
List make_list(int n) {
  List l;
  unsigned x = 12345;
  auto next = [&] {
    x = x * 1103515245u + 12345u;
    return (x >> 16) & 0x7fff;
  };
  int family = 0, left = 0, persons = 0;
  char side = 'B';
  for (int i = 0; i < n; ++i) {
    if (left == 0) {
      ++family;
      left = 1 + static_cast<int>(next() % 4);
      side = next() % 2 ? 'B' : 'G';
    }
    --left;
    const unsigned r = next() % 20;
    Household h{"FAMILY" + std::to_string(family), side, r < 8 ? 1 : r < 16 ? 2 : r < 19 ? 3 : 4, -1};
    persons += h.persons;
    l.households.push_back(h);
  }
  const int sizes[] = {8, 10, 12};
  for (int seats = 0, i = 0; seats < persons * 11 / 10; ++i) {
    l.tables.push_back({"T" + std::to_string(i + 1), sizes[i % 3]});
    seats += sizes[i % 3];
  }
  for (int i = 0; i + 7 < n; i += 50) l.apart.emplace_back(i, i + 7);
  return l;
}

void BM_Seat(benchmark::State& state) {
  const List l = make_list(static_cast<int>(state.range(0)));
  app::seating::SeatPlan plan;
  for (auto _ : state) {
    plan = app::seating::plan_seating(l.households, l.tables, l.apart);
    benchmark::DoNotOptimize(plan);
  }
  const auto q = app::seating::plan_quality(l.households, l.tables, l.apart, plan.table);
  state.counters["placed"] = static_cast<double>(plan.placed.size());
  state.counters["nowhere"] = static_cast<double>(plan.nowhere.size());
  state.counters["tables_used"] = q.tables_used;
  state.counters["tables_floor"] = q.tables_floor;
  state.counters["tables_over_floor_pct"] =
      q.tables_floor > 0 ? 100.0 * (q.tables_used - q.tables_floor) / q.tables_floor : 0;
  state.counters["sides_mixed"] = q.sides_mixed;
  state.counters["families_split"] = q.families_split;
  state.counters["families_floor"] = q.families_floor;
  state.counters["over"] = q.over;
  state.counters["apart_broken"] = q.apart_broken;
}
BENCHMARK(BM_Seat)->Arg(150)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
