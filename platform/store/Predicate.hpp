#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/store/Model.hpp"
#include "platform/store/StoreError.hpp"
#include "platform/store/Value.hpp"

namespace platform::store {

enum class ComparisonOperator { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };

// A condition on an entity's attributes: comparisons joined by AND, OR and
// NOT. Equality is null-safe (`key == nil` matches unset attributes, and an
// unset attribute is != any value); an ordering comparison with null is
// false. The same rules hold in the database and for unsaved objects.
class Predicate {
 public:
  static Predicate compare(std::string key, ComparisonOperator op, Value value);
  static Predicate equal(std::string key, Value value) { return compare(std::move(key), ComparisonOperator::Equal, std::move(value)); }
  static Predicate notEqual(std::string key, Value value) { return compare(std::move(key), ComparisonOperator::NotEqual, std::move(value)); }
  static Predicate less(std::string key, Value value) { return compare(std::move(key), ComparisonOperator::Less, std::move(value)); }
  static Predicate lessOrEqual(std::string key, Value value) { return compare(std::move(key), ComparisonOperator::LessOrEqual, std::move(value)); }
  static Predicate greater(std::string key, Value value) { return compare(std::move(key), ComparisonOperator::Greater, std::move(value)); }
  static Predicate greaterOrEqual(std::string key, Value value) { return compare(std::move(key), ComparisonOperator::GreaterOrEqual, std::move(value)); }
  // An empty AND is true, an empty OR false.
  static Predicate andPredicate(std::vector<Predicate> parts);
  static Predicate orPredicate(std::vector<Predicate> parts);
  static Predicate notPredicate(Predicate inner);

  friend Predicate operator&&(Predicate a, Predicate b) { return andPredicate({std::move(a), std::move(b)}); }
  friend Predicate operator||(Predicate a, Predicate b) { return orPredicate({std::move(a), std::move(b)}); }
  friend Predicate operator!(Predicate a) { return notPredicate(std::move(a)); }

  // `code == 5 AND (domain == "vela" OR code < -1)`
  std::string description() const;

  // Checks every key and value against the entity and returns the predicate
  // with its values converted to the attributes' types (int to double, dates
  // to stored precision). The two operations below expect such a predicate.
  Result<Predicate> resolved(const Entity& entity) const;
  // Evaluates on attribute values given in the entity's attribute order.
  bool matches(const Entity& entity, const std::vector<Value>& values) const;
  // Appends an SQL condition; values go to `bindings`, never into the text.
  void appendSql(const Entity& entity, std::string& sql, std::vector<Value>& bindings) const;

 private:
  struct Node;
  explicit Predicate(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
  std::shared_ptr<const Node> node_;
};

}  // namespace platform::store
