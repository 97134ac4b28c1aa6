/*
 * Keeps a registry of layout factories by name. Loading runs the factory, keeps the last object of
 * the wanted class and deletes the other parentless objects.
 */
#include "app/ui/NibLoading.hpp"

namespace kestrova {

Nibs& Nibs::main() {
  // A function-local static, built on first use and shared by every caller.
  static Nibs nibs;
  return nibs;
}

void Nibs::registerNib(const std::string& name, Factory factory) {
  // Registering the same name again replaces the earlier factory.
  factories_[name] = std::move(factory);
}

void Nibs::unregisterNib(const std::string& name) { factories_.erase(name); }

std::optional<std::vector<QObject*>> Nibs::instantiate(const std::string& name) const {
  auto it = factories_.find(name);
  // An empty factory counts as a missing nib.
  if (it == factories_.end() || !it->second) return std::nullopt;
  return it->second();
}

std::string unqualifiedClassName(const QMetaObject& meta) {
  std::string name = meta.className();
  if (auto pos = name.rfind("::"); pos != std::string::npos) name = name.substr(pos + 2);
  return name;
}

QObject* loadFromNib(const std::string& name, const QMetaObject& meta, const Nibs& nibs) {
  auto objects = nibs.instantiate(name);
  if (!objects) return nullptr;
  QObject* chosen = nullptr;
  for (QObject* object : *objects) {
    if (object && object->metaObject()->inherits(&meta)) chosen = object;
  }
  // Top-level objects nobody keeps would leak.
  for (QObject* object : *objects) {
    // Objects with a parent are left to it. The chosen object is returned even when it has no
    // parent.
    if (object && object != chosen && !object->parent()) delete object;
  }
  return chosen;
}

}  // namespace kestrova
