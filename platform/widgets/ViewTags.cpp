/*
 * Stores an integer tag as the dynamic property "viewTag" on a widget, and finds it again by a
 * pre-order depth-first search over direct children that returns the first match.
 */
#include "platform/widgets/ViewTags.hpp"

#include <QVariant>

namespace platform::widgets {
namespace {
constexpr const char* kTagProperty = "viewTag";
}

void setViewTag(QWidget* view, int tag) {
  if (view) view->setProperty(kTagProperty, tag);
}

int viewTag(const QWidget* view) {
  if (!view) return 0;
  return view->property(kTagProperty).toInt();
}

QWidget* viewWithTag(QWidget* root, int tag) {
  if (!root) return nullptr;
  if (viewTag(root) == tag) return root;
  for (auto* child : root->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    // A search for tag 0 returns the first untagged widget, because viewTag reads a missing
    // property as 0.
    if (auto* found = viewWithTag(child, tag)) return found;
  }
  return nullptr;
}

}  // namespace platform::widgets
