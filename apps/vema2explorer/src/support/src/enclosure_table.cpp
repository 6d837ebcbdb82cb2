// The enclosure table: the models of the installed enclosure listing, each
// with its kind and picture. Variants of one model share its picture id and
// picture; the networked node's first variant shows the main window's
// networked-node picture (id 16).
#include "support/enclosure_table.h"

#include <stdexcept>

// The pictures live in a static library: nothing would pull them in.
// Outside the namespace, where the macro's declaration of the resource
// function would name a function that does not exist.
static void registerEnclosurePictures() { Q_INIT_RESOURCE(enc_icons); }

namespace vema2explorer {
namespace {

struct EnclosureRow {
  const char* model;  // picture ":/enc_icons/res/enclosure_<model>.png"
  std::int32_t kind;
  std::int32_t pictureId;
  const char* typeName;
};

constexpr EnclosureRow enclosureTable[] = {
    {"vema2_d4", 7, 1, "VEMA2-D4"},
    {"vema2_d8", 8, 2, "VEMA2-D8"},
    {"vema2_m6", 9, 3, "VEMA2-M6"},
    {"vema2_p4", 10, 4, "VEMA2-P4"},
    {"vema2_r12", 11, 5, "VEMA2-R12"},
    {"vema2_r12", 11, 5, "VEMA2-R12-DC"},
    {"vema2_r18", 12, 6, "VEMA2-R18"},
    {"vema3_d5", 13, 7, "VEMA3-D5"},
    {"vema3_d9", 14, 8, "VEMA3-D9"},
    {"vema3_m5", 15, 9, "VEMA3-M5"},
    {"vema3_m9", 16, 10, "VEMA3-M9"},
    {"vema3_m9", 17, 10, "VEMA3-M9-FO"},
    {"vema3_p5", 18, 11, "VEMA3-P5"},
    {"vema3_p9", 19, 12, "VEMA3-P9"},
    {"vema3_r9", 20, 13, "VEMA3-R9"},
    {"vema3_r9", 20, 13, "VEMA3-R9-DC"},
    {"vema3_r13", 21, 14, "VEMA3-R13"},
    {"vema3_r18", 22, 18, "VEMA3-R18"},
    {"korvanet", 23, kNetworkedNodePicture, "KORVANet-N4"},
    {"korvanet", 23, kNetworkedNodePicture, "KORVANet-N4-PTP"},
    {"korvanet_n8", 24, 19, "KORVANet-N8"},
    {"korvanet_rec", 25, 20, "KORVANet-REC"},
    {"korva_paq4", 26, 21, "KORVA-PAQ4"},
    {"korva_paq8", 27, 22, "KORVA-PAQ8"},
    {"korva_paq8", 28, 22, "KORVA-PAQ8-BAT"},
    {"korva_maq", 29, 23, "KORVA-MAQ6"},
    {"korva_maq", 30, 24, "KORVA-MAQ12"},
    {"korva_maq18", 31, 25, "KORVA-MAQ18"},
    {"korva_rg4", 32, 26, "KORVA-RG4"},
    {"korva_rg4", 32, 26, "KORVA-RG4-MIL"},
    {"korva_rg8", 33, 27, "KORVA-RG8"},
    {"korva_rg_rack", 34, 28, "KORVA-RG12"},
    {"korva_rg_rack", 35, 29, "KORVA-RG16"},
    {"korva_rgx2", 36, 30, "KORVA-RGX2"},
    {"korva_rgx4", 37, 31, "KORVA-RGX4"},
    {"korva_rgx4", 37, 31, "KORVA-RGX4-DC"},
    {"tessaril_tx18", 38, 32, "Tessaril-TX18"},
};

const EnclosureRow* findRow(const std::string& typeName) {
  for (const EnclosureRow& row : enclosureTable)
    if (typeName == row.typeName) return &row;
  return nullptr;
}

const QPixmap& pictureOf(const std::map<std::int32_t, QPixmap>& pictures, std::int32_t id) {
  const auto found = pictures.find(id);
  if (found == pictures.end())
    throw std::out_of_range("invalid map<K, T> key: the enclosure picture map has no picture " + std::to_string(id));
  return found->second;
}

}  // namespace

std::vector<EnclosureTableEntry> enclosureTableEntries() {
  registerEnclosurePictures();
  std::vector<EnclosureTableEntry> entries;
  entries.reserve(std::size(enclosureTable));
  for (const EnclosureRow& row : enclosureTable)
    entries.push_back(
        {QStringLiteral(":/enc_icons/res/enclosure_") + QString::fromLatin1(row.model) + QStringLiteral(".png"),
         row.kind, row.pictureId, row.typeName});
  return entries;
}

std::int32_t enclosureKindOf(const std::string& typeName) {
  const EnclosureRow* row = findRow(typeName);
  return row ? row->kind : kUnknownEnclosureKind;
}

void findEnclosurePicture(const std::string& typeName, const std::map<std::int32_t, QPixmap>& pictures,
                          QPixmap& picture) {
  const QPixmap& standard = pictureOf(pictures, kStandardEnclosurePicture);
  const EnclosureRow* row = findRow(typeName);
  picture = row ? pictureOf(pictures, row->pictureId) : standard;
}

}  // namespace vema2explorer
