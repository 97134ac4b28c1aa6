/*
 * Represents a filter as a tree of shared nodes: comparisons of an attribute key with a value,
 * joined by And, Or and Not. A predicate is first resolved() against an entity, which checks each
 * key and coerces each value to the attribute's type. The resolved tree can then be evaluated in
 * memory by matches(), or turned by appendSql() into a SQL fragment with bound values. Both paths
 * treat NULL the same way: equality is null-safe, orderings with NULL are false, and NOT of a
 * false comparison is true.
 */
#include "platform/store/Predicate.hpp"

#include <variant>

namespace platform::store {

// A comparison uses key, op and value and leaves parts empty. And and Or keep their operands in
// parts, and Not keeps exactly one part.
struct Predicate::Node {
  enum class Kind { Comparison, And, Or, Not } kind;
  // Comparison
  std::string key;
  ComparisonOperator op = ComparisonOperator::Equal;
  Value value;
  // And, Or, Not
  std::vector<Predicate> parts;
};

namespace {

// Used only for the text of description().
const char* symbol(ComparisonOperator op) {
  switch (op) {
    case ComparisonOperator::Equal: return "==";
    case ComparisonOperator::NotEqual: return "!=";
    case ComparisonOperator::Less: return "<";
    case ComparisonOperator::LessOrEqual: return "<=";
    case ComparisonOperator::Greater: return ">";
    case ComparisonOperator::GreaterOrEqual: return ">=";
  }
  return "?";
}

// Null-safe equality in SQL is IS / IS NOT; the orderings yield NULL (false)
// when either side is NULL, as matches() does.
const char* sqlOperator(ComparisonOperator op) {
  switch (op) {
    case ComparisonOperator::Equal: return " IS ";
    case ComparisonOperator::NotEqual: return " IS NOT ";
    case ComparisonOperator::Less: return " < ";
    case ComparisonOperator::LessOrEqual: return " <= ";
    case ComparisonOperator::Greater: return " > ";
    case ComparisonOperator::GreaterOrEqual: return " >= ";
  }
  return " IS ";
}

// Equal and NotEqual use Value's operator==, so two nulls are equal. An ordering with a null on
// either side is false, so null < 5 and null >= 5 are both false.
bool holds(ComparisonOperator op, const Value& left, const Value& right) {
  if (op == ComparisonOperator::Equal) return left == right;
  if (op == ComparisonOperator::NotEqual) return !(left == right);
  if (left.isNull() || right.isNull()) return false;
  auto order = compareValues(left, right);
  switch (op) {
    case ComparisonOperator::Less: return order < 0;
    case ComparisonOperator::LessOrEqual: return order <= 0;
    case ComparisonOperator::Greater: return order > 0;
    case ComparisonOperator::GreaterOrEqual: return order >= 0;
    default: return false;
  }
}

}  // namespace

// Neither the key nor the value is checked here; resolved() does that against an entity.
Predicate Predicate::compare(std::string key, ComparisonOperator op, Value value) {
  auto node = std::make_shared<Node>();
  node->kind = Node::Kind::Comparison;
  node->key = std::move(key);
  node->op = op;
  node->value = std::move(value);
  return Predicate(std::move(node));
}

// An empty list is allowed. An empty And is true and an empty Or is false, in description(),
// matches() and appendSql() alike.
Predicate Predicate::andPredicate(std::vector<Predicate> parts) {
  auto node = std::make_shared<Node>();
  node->kind = Node::Kind::And;
  node->parts = std::move(parts);
  return Predicate(std::move(node));
}

Predicate Predicate::orPredicate(std::vector<Predicate> parts) {
  auto node = std::make_shared<Node>();
  node->kind = Node::Kind::Or;
  node->parts = std::move(parts);
  return Predicate(std::move(node));
}

Predicate Predicate::notPredicate(Predicate inner) {
  auto node = std::make_shared<Node>();
  node->kind = Node::Kind::Not;
  node->parts.push_back(std::move(inner));
  return Predicate(std::move(node));
}

// Nested And and Or parts are wrapped in parentheses, as in a == 1 AND (b == 2 OR c == 3).
// Comparisons and Not need no extra wrapping.
std::string Predicate::description() const {
  const Node& n = *node_;
  switch (n.kind) {
    case Node::Kind::Comparison:
      return n.key + " " + symbol(n.op) + " " + n.value.description();
    case Node::Kind::Not:
      return "NOT (" + n.parts[0].description() + ")";
    case Node::Kind::And:
    case Node::Kind::Or: {
      if (n.parts.empty()) return n.kind == Node::Kind::And ? "TRUEPREDICATE" : "FALSEPREDICATE";
      std::string out;
      for (std::size_t i = 0; i < n.parts.size(); ++i) {
        if (i) out += n.kind == Node::Kind::And ? " AND " : " OR ";
        bool nested = n.parts[i].node_->kind == Node::Kind::And || n.parts[i].node_->kind == Node::Kind::Or;
        out += nested ? "(" + n.parts[i].description() + ")" : n.parts[i].description();
      }
      return out;
    }
  }
  return {};
}

// Builds a new tree and leaves this one unchanged. The first failing part's error is returned; a
// value that coerce() rejects for the attribute's type fails with InvalidRequest.
Result<Predicate> Predicate::resolved(const Entity& entity) const {
  const Node& n = *node_;
  if (n.kind == Node::Kind::Comparison) {
    const Attribute* attribute = entity.attribute(n.key);
    if (!attribute)
      return StoreError::make(StoreErrorCode::InvalidRequest,
                              "entity " + entity.name() + " has no attribute \"" + n.key + "\"");
    auto value = coerce(n.value, attribute->type);
    if (!value)
      return StoreError::make(StoreErrorCode::InvalidRequest,
                              "cannot compare " + entity.name() + "." + n.key + " (" +
                                  std::string(attributeTypeName(attribute->type)) + ") with " +
                                  n.value.description());
    // The comparison node is rebuilt around the coerced value.
    return compare(n.key, n.op, std::move(*value));
  }
  std::vector<Predicate> parts;
  for (auto& part : n.parts) {
    auto r = part.resolved(entity);
    if (!r) return r.error();
    parts.push_back(std::move(*r));
  }
  auto node = std::make_shared<Node>();
  node->kind = n.kind;
  node->parts = std::move(parts);
  return Predicate(std::move(node));
}

// Expects a resolved predicate and values in model order. An unknown key or a values vector that
// is too short makes a comparison false rather than an error.
bool Predicate::matches(const Entity& entity, const std::vector<Value>& values) const {
  const Node& n = *node_;
  switch (n.kind) {
    case Node::Kind::Comparison: {
      auto index = entity.indexOf(n.key);
      return index && *index < values.size() && holds(n.op, values[*index], n.value);
    }
    case Node::Kind::Not:
      return !n.parts[0].matches(entity, values);
    case Node::Kind::And:
      for (auto& p : n.parts)
        if (!p.matches(entity, values)) return false;
      return true;
    case Node::Kind::Or:
      for (auto& p : n.parts)
        if (p.matches(entity, values)) return true;
      return false;
  }
  return false;
}

// Expects a resolved predicate. Values are appended to bindings in the same order as their ?
// placeholders in the SQL.
void Predicate::appendSql(const Entity& entity, std::string& sql, std::vector<Value>& bindings) const {
  const Node& n = *node_;
  switch (n.kind) {
    case Node::Kind::Comparison:
      // The key was checked against the model by resolved(), so it is a
      // plain identifier; the value is always bound.
      sql += "(\"" + n.key + "\"" + sqlOperator(n.op) + "?)";
      bindings.push_back(n.value);
      return;
    case Node::Kind::Not:
      // An ordering with NULL is NULL, and NOT NULL is NULL again; treat it
      // as false first so NOT behaves as it does in memory.
      sql += "(NOT coalesce(";
      n.parts[0].appendSql(entity, sql, bindings);
      sql += ", 0))";
      return;
    case Node::Kind::And:
    case Node::Kind::Or:
      if (n.parts.empty()) {
        // Gives the same results for empty lists as matches(): 1 for And and 0 for Or.
        sql += n.kind == Node::Kind::And ? "1" : "0";
        return;
      }
      sql += "(";
      for (std::size_t i = 0; i < n.parts.size(); ++i) {
        if (i) sql += n.kind == Node::Kind::And ? " AND " : " OR ";
        n.parts[i].appendSql(entity, sql, bindings);
      }
      sql += ")";
      return;
  }
}

}  // namespace platform::store
