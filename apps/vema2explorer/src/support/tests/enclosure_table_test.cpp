// The enclosure table against the installed enclosure listing, and the
// look-ups of a type name's kind and picture.
#include "support/enclosure_table.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <filesystem>
#include <map>
#include <pugixml.hpp>
#include <set>
#include <stdexcept>

namespace vema2explorer {
namespace {

// The names of the listing the build installs beside the device library.
std::set<std::string> listedEnclosureNames() {
  pugi::xml_document listing;
  const std::filesystem::path file = std::filesystem::path(KORVA_LISTING_FOLDER) / "EnclosureListing.xml";
  EXPECT_TRUE(listing.load_file(file.c_str())) << file;
  std::set<std::string> names;
  for (const pugi::xpath_node& name : listing.select_nodes("/EnclosureListing/Key2Name/KEY/Name"))
    names.insert(name.node().child_value());
  return names;
}

// A picture whose red channel is its id, so that a test sees which one it got.
QPixmap pictureNumbered(std::int32_t id) {
  QPixmap picture(2, 2);
  picture.fill(QColor(id, 0, 0));
  return picture;
}

std::int32_t numberOf(const QPixmap& picture) { return picture.isNull() ? -1 : qRed(picture.toImage().pixel(0, 0)); }

// The main window's map: its own pictures and one per row's id.
std::map<std::int32_t, QPixmap> windowPictures() {
  std::map<std::int32_t, QPixmap> pictures;
  for (std::int32_t id : {kBlankEnclosurePicture, kStandardEnclosurePicture, kNetworkedNodePicture, kLaptopPicture})
    pictures.emplace(id, pictureNumbered(id));
  for (const EnclosureTableEntry& row : enclosureTableEntries())
    pictures.emplace(row.pictureId, pictureNumbered(row.pictureId));
  return pictures;
}

TEST(EnclosureTable, EveryRowNamesAModelOfTheInstalledListing) {
  const std::set<std::string> listed = listedEnclosureNames();
  ASSERT_TRUE(listed.count("Default"));
  const std::vector<EnclosureTableEntry> rows = enclosureTableEntries();
  EXPECT_EQ(rows.size(), 37u);
  std::set<std::string> names;
  for (const EnclosureTableEntry& row : rows) {
    EXPECT_TRUE(listed.count(row.typeName)) << row.typeName << " is not a name of the enclosure listing";
    EXPECT_NE(row.typeName, "Default") << "the listing's fall-back entry shows the standard picture";
    EXPECT_TRUE(names.insert(row.typeName).second) << row.typeName << " has two rows; the second is never found";
  }
}

TEST(EnclosureTable, KindsIdsAndPicturesKeepTheirRangesAndReservedValues) {
  std::set<std::int32_t> kinds;
  std::set<std::int32_t> ids;
  std::map<std::int32_t, QString> pictureOfId;
  std::set<QString> pictures;
  for (const EnclosureTableEntry& row : enclosureTableEntries()) {
    SCOPED_TRACE(row.typeName);
    kinds.insert(row.kind);
    ids.insert(row.pictureId);
    pictures.insert(row.picturePath);
    EXPECT_TRUE(row.picturePath.startsWith(":/enc_icons/res/enclosure_")) << row.picturePath.toStdString();
    EXPECT_TRUE(row.picturePath.endsWith(".png")) << row.picturePath.toStdString();
    // Variants of one model show one picture under one id.
    const auto [known, added] = pictureOfId.emplace(row.pictureId, row.picturePath);
    EXPECT_EQ(known->second, row.picturePath) << "id " << row.pictureId;
  }
  std::set<std::int32_t> everyKind;
  for (std::int32_t kind = 7; kind <= 38; ++kind) everyKind.insert(kind);
  EXPECT_EQ(kinds, everyKind);
  std::set<std::int32_t> everyId;
  for (std::int32_t id = 1; id <= 32; ++id)
    if (id != kStandardEnclosurePicture && id != kLaptopPicture) everyId.insert(id);
  EXPECT_EQ(ids, everyId);
  EXPECT_EQ(pictures.size(), 28u);
  // The main window loads id 16 from its networked-node picture first.
  EXPECT_EQ(pictureOfId[kNetworkedNodePicture], ":/enc_icons/res/enclosure_korvanet.png");
  for (const QString& path : pictures) {
    const QImage image(path);
    EXPECT_FALSE(image.isNull()) << path.toStdString() << " is no picture of the resources";
    EXPECT_TRUE(image.hasAlphaChannel()) << path.toStdString();
  }
}

TEST(EnclosureTable, LookUpByExactTypeName) {
  const std::map<std::int32_t, QPixmap> pictures = windowPictures();
  struct Case {
    const char* typeName;
    std::int32_t kind;
    std::int32_t picture;
  } cases[] = {
      {"VEMA2-D4", 7, 1},          {"VEMA3-R9-DC", 20, 13},   {"KORVANet-N4", 23, 16},
      {"KORVANet-N4-PTP", 23, 16}, {"Tessaril-TX18", 38, 32}, {"KORVANET-N4", 3, 15},
      {"vema2-d4", 3, 15},         {"VEMA2-D4 ", 3, 15},      {"", 3, 15},
      {"Default", 3, 15},          {"VEMA2-Unknown", 3, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typeName);
    EXPECT_EQ(enclosureKindOf(c.typeName), c.kind);
    QPixmap picture;
    findEnclosurePicture(c.typeName, pictures, picture);
    EXPECT_EQ(numberOf(picture), c.picture);
  }
  // Every row is found by its own name.
  for (const EnclosureTableEntry& row : enclosureTableEntries()) {
    QPixmap picture;
    findEnclosurePicture(row.typeName, pictures, picture);
    EXPECT_EQ(numberOf(picture), row.pictureId) << row.typeName;
    EXPECT_EQ(enclosureKindOf(row.typeName), row.kind) << row.typeName;
  }
}

TEST(EnclosureTable, AMapWithoutTheNeededPictureIsAnError) {
  struct Case {
    const char* typeName;
    std::vector<std::int32_t> ids;
  } cases[] = {
      {"VEMA2-D4", {1}},           // no standard picture, though the row's is there
      {"no such enclosure", {0}},  // no standard picture for the unknown name
      {"KORVA-RG16", {15, 28}},    // the standard picture, not the row's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typeName);
    std::map<std::int32_t, QPixmap> pictures;
    for (std::int32_t id : c.ids) pictures.emplace(id, pictureNumbered(id));
    QPixmap picture = pictureNumbered(99);
    EXPECT_THROW(findEnclosurePicture(c.typeName, pictures, picture), std::out_of_range);
    EXPECT_EQ(numberOf(picture), 99) << "the picture changed on an error";
  }
  // The standard picture alone serves every name the table does not hold.
  std::map<std::int32_t, QPixmap> standardOnly{{15, pictureNumbered(15)}};
  QPixmap picture;
  findEnclosurePicture("no such enclosure", standardOnly, picture);
  EXPECT_EQ(numberOf(picture), 15);
}

}  // namespace
}  // namespace vema2explorer
