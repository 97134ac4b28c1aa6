#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QWidget>

namespace kestrova {

// Layouts built in code, registered by name: each "nib" makes its top-level
// objects when loaded. Screens register theirs at start-up (for example the
// sort view under "SortView"); tests register their own.
class Nibs {
 public:
  using Factory = std::function<std::vector<QObject*>()>;

  static Nibs& main();

  void registerNib(const std::string& name, Factory factory);
  void unregisterNib(const std::string& name);
  // The top-level objects of a fresh instance; nothing when no such nib.
  std::optional<std::vector<QObject*>> instantiate(const std::string& name) const;

 private:
  std::map<std::string, Factory> factories_;
};

// A class name without its namespace ("kestrova::SortView" → "SortView").
std::string unqualifiedClassName(const QMetaObject& meta);

// The last top-level object of the nib `name` whose class is `meta` (or
// derives from it); the other objects are deleted. Nothing when the nib is
// missing or holds no such object.
QObject* loadFromNib(const std::string& name, const QMetaObject& meta, const Nibs& nibs = Nibs::main());

// The view of type T from the nib named after T.
template <typename T>
T* loadFromNib(const Nibs& nibs = Nibs::main()) {
  return static_cast<T*>(loadFromNib(unqualifiedClassName(T::staticMetaObject), T::staticMetaObject, nibs));
}

}  // namespace kestrova
