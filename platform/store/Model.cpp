/*
 * Builds and checks the entity model that the store turns into tables and columns. load() reads a
 * file's text and parses it as JSON. fromJson() turns that JSON into entities and attributes with
 * typed defaults. make() validates each entity and rejects duplicate entity names before it
 * constructs the Model. Uniqueness checks ignore case through lowercased(), while lookups by
 * entity or attribute name are linear scans with exact, case-sensitive comparison.
 */
#include "platform/store/Model.hpp"

#include <algorithm>
#include <cctype>
#include <set>

#include "platform/foundation/AtomicFile.hpp"
#include "platform/foundation/Base64.hpp"

namespace platform::store {

namespace {

// Lowers each byte with std::tolower, so names that differ only in letter case collide in the
// duplicate checks below.
std::string lowercased(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// For example, "Item_2" passes, "2Item" fails on its first character, "Z_PK" and "z_x" fail the
// reserved prefix, and "a-b" fails on '-'. A lone "Z" passes because the prefix check needs two
// characters. The unsigned char casts keep the ctype calls defined for bytes above 127.
bool isValidName(std::string_view name) {
  if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  if (name.size() >= 2 && (name[0] == 'Z' || name[0] == 'z') && name[1] == '_') return false;
  return std::all_of(name.begin(), name.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

StoreError invalid(std::string message) {
  return StoreError::make(StoreErrorCode::InvalidModel, std::move(message));
}

// Stops at the first problem in one entity. Attribute names clash regardless of case, so "Title"
// and "title" together fail.
std::optional<StoreError> validate(const Entity& entity) {
  if (!isValidName(entity.name())) return invalid("invalid entity name \"" + entity.name() + "\"");
  std::set<std::string> seen;
  for (auto& a : entity.attributes()) {
    if (!isValidName(a.name))
      return invalid("invalid attribute name \"" + a.name + "\" in entity " + entity.name());
    if (!seen.insert(lowercased(a.name)).second)
      return invalid("duplicate attribute \"" + a.name + "\" in entity " + entity.name());
    // A null default is accepted for every type; any other default must have exactly the
    // attribute's type.
    if (!a.defaultValue.isNull() && a.defaultValue.type() != a.type)
      return invalid("default of " + entity.name() + "." + a.name + " is not of type " +
                     std::string(attributeTypeName(a.type)));
  }
  return std::nullopt;
}

// Reads one default value from its JSON form; nothing when it does not fit.
std::optional<Value> defaultFromJson(const Json& json, AttributeType type) {
  // An absent "default" arrives here as a JSON null too, and becomes a null Value that fits any
  // type.
  if (json.is_null()) return Value();
  switch (type) {
    case AttributeType::String:
      if (json.is_string()) return Value(json.get<std::string>());
      break;
    case AttributeType::Int64:
      if (json.is_number_integer()) return Value(json.get<std::int64_t>());
      break;
    case AttributeType::Double:
      // Double accepts any JSON number, integers included, while Int64 above accepts only
      // integers, so 2.5 for an Int64 gives nothing.
      if (json.is_number()) return Value(json.get<double>());
      break;
    case AttributeType::Bool:
      if (json.is_boolean()) return Value(json.get<bool>());
      break;
    case AttributeType::Date:
      // The number is read as absolute-time seconds and converted with dateFromAbsoluteTime, then
      // storedDate.
      if (json.is_number()) return Value(storedDate(dateFromAbsoluteTime(json.get<double>())));
      break;
    case AttributeType::Data:
      if (json.is_string()) {
        // Text that fails to decode falls through to nothing, which fromJson reports as a default
        // that does not fit its type.
        if (auto bytes = base64Decode(json.get<std::string>())) return Value(std::move(*bytes));
      }
      break;
  }
  return std::nullopt;
}

}  // namespace

// Returns the first exact, case-sensitive match. The index is the attribute's position in model
// order, the same order StoredRow values use.
std::optional<std::size_t> Entity::indexOf(std::string_view attributeName) const {
  for (std::size_t i = 0; i < attributes_.size(); ++i)
    if (attributes_[i].name == attributeName) return i;
  return std::nullopt;
}

const Attribute* Entity::attribute(std::string_view attributeName) const {
  auto index = indexOf(attributeName);
  return index ? &attributes_[*index] : nullptr;
}

// Each entity is validated before its name is checked for uniqueness, and the first error wins.
// "Note" and "NOTE" in one model fail.
Result<Model> Model::make(std::vector<Entity> entities) {
  std::set<std::string> seen;
  for (auto& entity : entities) {
    if (auto error = validate(entity)) return *error;
    if (!seen.insert(lowercased(entity.name())).second)
      return invalid("duplicate entity \"" + entity.name() + "\"");
  }
  return Model(std::move(entities));
}

Result<Model> Model::fromJson(const Json& json) {
  if (!json.is_object() || !json.contains("entities") || !json["entities"].is_array())
    return invalid("the model has no \"entities\" list");
  std::vector<Entity> entities;
  for (auto& e : json["entities"]) {
    if (!e.is_object() || !e.contains("name") || !e["name"].is_string())
      return invalid("an entity has no name");
    std::string name = e["name"].get<std::string>();
    std::vector<Attribute> attributes;
    // A missing "attributes" key becomes an empty list, so an entity without attributes is
    // accepted.
    const Json attributesJson = e.value("attributes", Json::array());
    if (!attributesJson.is_array()) return invalid("the attributes of " + name + " are not a list");
    for (auto& a : attributesJson) {
      if (!a.is_object() || !a.contains("name") || !a["name"].is_string())
        return invalid("an attribute of " + name + " has no name");
      Attribute attribute;
      attribute.name = a["name"].get<std::string>();
      // A missing or non-string "type" is looked up as the empty name.
      auto typeName = a.value("type", Json()).is_string() ? a["type"].get<std::string>() : "";
      auto type = attributeTypeNamed(typeName);
      if (!type) return invalid(name + "." + attribute.name + " has unknown type \"" + typeName + "\"");
      attribute.type = *type;
      // "optional" defaults to true when absent. A present value that is not a boolean is an
      // error.
      auto optional = a.value("optional", Json(true));
      if (!optional.is_boolean()) return invalid(name + "." + attribute.name + ": \"optional\" is not a boolean");
      attribute.optional = optional.get<bool>();
      auto defaultValue = defaultFromJson(a.value("default", Json()), *type);
      if (!defaultValue) return invalid(name + "." + attribute.name + ": the default does not fit its type");
      attribute.defaultValue = std::move(*defaultValue);
      attributes.push_back(std::move(attribute));
    }
    entities.emplace_back(std::move(name), std::move(attributes));
  }
  // Name rules and uniqueness are checked only here, after the whole JSON has been read.
  return make(std::move(entities));
}

Result<Model> Model::load(const std::filesystem::path& file) {
  auto text = readFile(file);
  if (!text) return invalid("cannot read the model file " + file.string());
  // The third argument disables exceptions, so malformed text yields a discarded value that is
  // checked on the next line.
  Json json = Json::parse(*text, nullptr, false);
  if (json.is_discarded()) return invalid("the model file " + file.string() + " is not valid JSON");
  return fromJson(json);
}

// Exact, case-sensitive match on the first entity with that name.
const Entity* Model::entity(std::string_view name) const {
  for (auto& e : entities_)
    if (e.name() == name) return &e;
  return nullptr;
}

}  // namespace platform::store
