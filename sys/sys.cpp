/*
 * Ties backend, screen, console and table layer to one data directory.
 */
#include "sys/sys.h"

#include "platform/files.h"

namespace wp {

// db_ takes dir_ because data_dir is already moved from.
Sys::Sys(Backend& backend, std::string data_dir)
    : backend_(backend),
      console_(backend, screen_),
      dir_(std::move(data_dir)),
      db_(std::make_unique<db::WorkAreas>(dir_)) {}

Sys::~Sys() = default;

std::string Sys::path(std::string_view name) const { return fs::resolve(dir_, name); }

}  // namespace wp
