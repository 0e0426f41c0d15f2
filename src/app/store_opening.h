#pragma once

#include <memory>

namespace tarvik {

class Config;
class DatabaseManager;
class Prompts;

// The store, opened and checked whole before anything is written to it or any screen shows a
// table of it. A file another program holds is a wait: its box offers to try again or to end the
// start. A file that cannot be read as the program's database (damaged, not a database, not
// openable) is said in a box that offers the restore from an archive or the end; after a restore
// the store is opened again as at any start. Nothing when the operator chose to end the start.
std::unique_ptr<DatabaseManager> open_readable_store(const Config& config, Prompts& prompts);

} // namespace tarvik
