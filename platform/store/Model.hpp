#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Json.hpp"
#include "platform/store/StoreError.hpp"
#include "platform/store/Value.hpp"

namespace platform::store {

struct Attribute {
  std::string name;
  AttributeType type = AttributeType::String;
  // A required attribute must hold a value when its object is saved.
  bool optional = true;
  // Given to new objects, and to existing rows when the attribute is added
  // to the model later.
  Value defaultValue;
};

class Entity {
 public:
  Entity(std::string name, std::vector<Attribute> attributes)
      : name_(std::move(name)), attributes_(std::move(attributes)) {}

  const std::string& name() const { return name_; }
  const std::vector<Attribute>& attributes() const { return attributes_; }
  std::optional<std::size_t> indexOf(std::string_view attributeName) const;
  const Attribute* attribute(std::string_view attributeName) const;

 private:
  std::string name_;
  std::vector<Attribute> attributes_;
};

// The entities a store holds. Names become table and column names, so they
// are checked here: letters, digits and '_', starting with a letter, unique
// regardless of case, and not starting with the store's reserved "Z_".
class Model {
 public:
  static Result<Model> make(std::vector<Entity> entities);
  // {"entities": [{"name": …, "attributes": [{"name", "type", "optional", "default"}]}]}
  // with the type names of attributeTypeName(); a date default is absolute
  // time in seconds, a data default Base64 text.
  static Result<Model> fromJson(const Json& json);
  static Result<Model> load(const std::filesystem::path& file);

  const std::vector<Entity>& entities() const { return entities_; }
  const Entity* entity(std::string_view name) const;

 private:
  explicit Model(std::vector<Entity> entities) : entities_(std::move(entities)) {}
  std::vector<Entity> entities_;
};

}  // namespace platform::store
