// What a window that themes its icons offers the dialogs it opens: the
// icon of a picture name in the colour theme in force.
#pragma once
#include <QIcon>
#include <QString>

class VxIconTheme {
 public:
  virtual ~VxIconTheme() = default;
  virtual QIcon themeIcon(const QString& name) const = 0;
};
