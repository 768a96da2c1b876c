// Seating done for the user: households not yet seated placed on tables
// with room, whole households only, never over a table's seats.  Pure: it
// works on what the caller read from the tables and says where each
// household goes; `wedding seat` reads and writes the folder.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace app::seating {

struct Household {
  std::string last_name;  // families are households of one last name (compared upper-cased, trimmed)
  char side = ' ';        // 'B' the bride's, 'G' the groom's, anything else neither
  int persons = 0;        // seats it needs (G_NUMBER)
  int table = -1;         // index into the tables: where it sits already, -1 not seated
};

struct SeatTable {
  std::string id;
  int seats = 0;
};

struct SeatPlan {
  // For each household: its table afterwards (the one it had when seated
  // before; -1 when it fits nowhere or needs no seat).
  std::vector<int> table;
  std::vector<int> placed;   // households placed by this plan
  std::vector<int> nowhere;  // households with persons that fit nowhere
  int persons_placed = 0;
};

// Plan the seating.  `apart` holds pairs of households that must not share
// a table.  Families are kept at one table where they fit, the bride's
// side filling tables from the first and the groom's from the last so that
// the sides meet at one table at most, and a household goes to a table
// already in use before it opens an empty one (the best fit first).
SeatPlan plan_seating(const std::vector<Household>& households, const std::vector<SeatTable>& tables,
                      const std::vector<std::pair<int, int>>& apart);

// What the plan's quality is measured by.
struct PlanQuality {
  int tables_used = 0;
  int tables_floor = 0;    // the fewest tables whose seats hold every person seated
  int sides_mixed = 0;     // tables with guests of both sides
  int families_split = 0;  // families of more than one household spread over tables
  int families_floor = 0;  // families that fit no single table whole
  int over = 0;            // tables over their seats
  int apart_broken = 0;    // keep-apart pairs at one table
};
PlanQuality plan_quality(const std::vector<Household>& households, const std::vector<SeatTable>& tables,
                         const std::vector<std::pair<int, int>>& apart, const std::vector<int>& table_of);

}  // namespace app::seating
