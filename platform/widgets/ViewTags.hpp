#pragma once

#include <QWidget>

namespace platform::widgets {

// Integer tags on views, found again by a depth-first search (the view
// itself first), as layouts address their parts.
void setViewTag(QWidget* view, int tag);
int viewTag(const QWidget* view);  // 0 when none
QWidget* viewWithTag(QWidget* root, int tag);

}  // namespace platform::widgets
