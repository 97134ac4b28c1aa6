#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/Predicate.hpp"

namespace platform::store {

struct SortDescriptor {
  std::string key;
  bool ascending = true;
};

// What to fetch: objects of one entity matching an optional predicate, in
// the order of the sort descriptors (then in the order they were stored).
struct FetchRequest {
  std::string entityName;
  std::optional<Predicate> predicate;
  std::vector<SortDescriptor> sortDescriptors;
  std::optional<std::size_t> fetchLimit;

  explicit FetchRequest(std::string entity = {}) : entityName(std::move(entity)) {}
};

}  // namespace platform::store
