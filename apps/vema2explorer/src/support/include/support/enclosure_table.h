// The enclosure models the explorer knows by their type name: the picture
// it shows for one and the kind it gives it. A process-wide constant table,
// safe to read on any thread.
#pragma once
#include <QPixmap>
#include <QString>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vema2explorer {

struct EnclosureTableEntry {
  QString picturePath;  // ":/enc_icons/res/enclosure_<model>.png"
  std::int32_t kind;
  std::int32_t pictureId;  // key in the main window's picture map
  std::string typeName;    // the name the system model reports, exactly
};

// The picture map's own ids that no row uses: a blank picture, the standard
// enclosure for an unknown type, the laptop. The networked node's picture
// (16) is also a row's.
inline constexpr std::int32_t kBlankEnclosurePicture = 0;
inline constexpr std::int32_t kStandardEnclosurePicture = 15;
inline constexpr std::int32_t kNetworkedNodePicture = 16;
inline constexpr std::int32_t kLaptopPicture = 17;
// The kind of a type name the table does not hold.
inline constexpr std::int32_t kUnknownEnclosureKind = 3;

// Every row in table order; the enclosure pictures are registered as
// resources before the first call returns.
std::vector<EnclosureTableEntry> enclosureTableEntries();

// The kind of the first row whose type name equals `typeName` (case
// matters); kUnknownEnclosureKind when none does.
std::int32_t enclosureKindOf(const std::string& typeName);

// `picture` becomes the map's standard enclosure picture, or the picture of
// the first row whose type name equals `typeName` (case matters). Throws
// std::out_of_range, leaving `picture` untouched, when the map lacks the
// picture it needs.
void findEnclosurePicture(const std::string& typeName, const std::map<std::int32_t, QPixmap>& pictures,
                          QPixmap& picture);

}  // namespace vema2explorer
