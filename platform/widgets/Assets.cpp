/*
 * Serves colours from one lazily parsed table and images from bundle files. A process-wide State,
 * guarded by its mutex, holds the parsed colour table and the appearance flag. color loads the
 * table on first use and keeps it until reload. The flag chooses between variants only at lookup
 * time.
 */
#include "platform/widgets/Assets.hpp"

#include <map>
#include <mutex>

#include <QIcon>

#include "platform/foundation/AtomicFile.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/Json.hpp"
#include "platform/foundation/Log.hpp"

namespace platform::widgets {
namespace {

struct State {
  std::mutex mutex;
  std::optional<Json> colors;
  bool dark = false;
};

State& state() {
  static State s;
  return s;
}

Json loadColors() {
  auto path = Bundle::main().resourcePath("Colors", "json");
  // A missing, unreadable or non-object table becomes an empty object, so every lookup yields
  // nothing and callers use their fall-back.
  if (!path) return Json::object();
  try {
    auto bytes = readFile(*path);
    if (!bytes) return Json::object();
    auto table = Json::parse(bytes->begin(), bytes->end());
    if (table.is_object()) return table;
  } catch (const std::exception& e) {
    Log::tagged("Assets", std::string("unreadable colour table: ") + e.what());
  }
  return Json::object();
}

}  // namespace

std::optional<QColor> Assets::color(const std::string& name) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  if (!s.colors) s.colors = loadColors();
  auto it = s.colors->find(name);
  if (it == s.colors->end()) return std::nullopt;
  const Json* value = &*it;
  if (value->is_object()) {
    // In dark mode an entry without a "dark" key falls back to "light", so {"light": "#fff"} gives
    // white in either appearance.
    const char* variant = s.dark && value->contains("dark") ? "dark" : "light";
    if (!value->contains(variant)) return std::nullopt;
    value = &(*value)[variant];
  }
  if (!value->is_string()) return std::nullopt;
  QColor c(QString::fromStdString(value->get<std::string>()));
  if (!c.isValid()) return std::nullopt;
  return c;
}

std::optional<QPixmap> Assets::image(const std::string& name) {
  // The SVG is tried before the PNG, and a file that renders to a null pixmap lets the next
  // extension be tried.
  for (const char* ext : {"svg", "png"}) {
    if (auto path = Bundle::main().resourcePath(name, ext)) {
      QIcon icon(QString::fromStdString(path->string()));
      QPixmap pixmap = icon.pixmap(QSize(64, 64));
      if (!pixmap.isNull()) return pixmap;
    }
  }
  return std::nullopt;
}

void Assets::reload() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.colors.reset();
}

void Assets::setDarkAppearance(bool dark) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.dark = dark;
}

bool Assets::darkAppearance() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return s.dark;
}

}  // namespace platform::widgets
