/*
 * Copies key–value pairs onto a query-item list, keeping their order and any repeated names.
 */
#include "app/ui/AppScreen.hpp"

namespace kestrova {

void appendQueryItems(std::vector<platform::QueryItem>& items,
                      const std::vector<std::pair<std::string, std::string>>& entries) {
  for (auto& [name, value] : entries) items.push_back({name, value});
}

}  // namespace kestrova
