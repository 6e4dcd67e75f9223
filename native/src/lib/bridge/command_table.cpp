// The one command table. Each module builds its own rows; list them here.
#include "commands.h"
#include "card_placement.h"
#include "core_commands.h"

namespace orlimo {

const std::vector<Command>& command_table() {
  static const std::vector<Command> table = [] {
    std::vector<Command> all;
    const auto add = [&all](std::vector<Command> rows) {
      for (auto& row : rows) all.push_back(std::move(row));
    };
    add(core_commands());
    add(placement_commands());
    return all;
  }();
  return table;
}

}  // namespace orlimo
