// Placeholder until the table layer lands.
#include "platform/table.h"

namespace wp::db {
struct WorkAreas::Area {};
WorkAreas::WorkAreas(std::string dir) : dir_(std::move(dir)) {}
WorkAreas::~WorkAreas() = default;
}  // namespace wp::db
