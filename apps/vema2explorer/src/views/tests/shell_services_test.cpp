// The "Devices" translation and the tree icon table the models and the
// shell share.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QIcon>
#include <QImage>

#include "views/tr_devices.h"
#include "views/tree_icons.h"
#include "views_test_support.h"

namespace {

// Checks the lookup of device texts and the table of tree icons, both reached through free
// functions. The first test asks for the same texts before and after a translation is in place,
// the second compares icon addresses and rendered pixels.
TEST(ShellServicesTest, TheDevicesTranslation) {
  // The umlaut takes two bytes in UTF-8, so a key that loses its encoding on the way to the lookup
  // would miss its translation.
  const QString umlaut = QStringLiteral("K\u00fcvette");
  EXPECT_EQ(trDevices(QStringLiteral("Empty")), QStringLiteral("Empty"));
  EXPECT_EQ(trDevices(umlaut), umlaut);
  EXPECT_EQ(trDevices(QString()), QString());
  views_test::DevicesTranslation translation(
      {{QStringLiteral("Empty"), QStringLiteral("Leer")}, {umlaut, QStringLiteral("Cuvette")}});
  EXPECT_EQ(trDevices(QStringLiteral("Empty")), QStringLiteral("Leer"));
  EXPECT_EQ(trDevices(umlaut), QStringLiteral("Cuvette"));
  // A text without an entry comes back as it went in, even with a translation in place.
  EXPECT_EQ(trDevices(QStringLiteral("Slot")), QStringLiteral("Slot"));
  // Another context's translation is not the devices'.
  EXPECT_EQ(QCoreApplication::translate("Other", "Empty"), QStringLiteral("Empty"));
}

TEST(ShellServicesTest, TheTreeIconTable) {
  for (std::int32_t id : {0, 1, 2, 3, 4, 5, 6, 7, 8, 24}) {
    const QIcon* icon = getTreeIcon(id);
    ASSERT_NE(icon, nullptr) << id;
    EXPECT_FALSE(icon->pixmap(16).isNull()) << id;
    // The same address again: the icon is kept between calls, not made anew.
    EXPECT_EQ(getTreeIcon(id), icon) << id;
  }
  // Numbers outside the table and in its gap from 9 to 23 give null, so a caller with an unchecked
  // number must test the pointer first.
  for (std::int32_t id : {-1, 9, 23, 25}) EXPECT_EQ(getTreeIcon(id), nullptr) << id;
  const auto picture = [](std::int32_t id) { return getTreeIcon(id)->pixmap(16).toImage(); };
  // These two share a picture, which is why 2 is missing from the list below.
  EXPECT_EQ(picture(1), picture(2));
  // Each other id a picture of its own.
  const std::int32_t others[] = {0, 1, 3, 4, 5, 6, 7, 8, 24};
  for (std::int32_t a : others) {
    for (std::int32_t b : others) {
      // Takes each pair once and no icon against itself: nine ids make 36 comparisons.
      if (a < b) {
        EXPECT_NE(picture(a), picture(b)) << a << " " << b;
      }
    }
  }
}

}  // namespace
