// What the item models' tests share: the program's one QApplication on
// Qt's off-screen platform, made before the first test, with the numeric
// locale kept at "C" as the explorer keeps it; small hand-made trees.
#pragma once
#include <QModelIndex>
#include <QString>
#include <QTranslator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "exq/system_tree_item.h"

class QAbstractItemModel;

namespace views_test {

// Puts LC_NUMERIC back to "C" after the application object's
// setlocale(LC_ALL, ""): the device library runs in this process, and its
// number conversions must not take a user's decimal comma.
void keepNumericLocaleC();

// The display texts of the model's rows, depth first, indented by two
// blanks per level.
std::vector<std::string> rowTexts(const QAbstractItemModel& model, const QModelIndex& parent = QModelIndex(),
                                  int depth = 0);

// A translation of the context "Devices" with the given pairs, installed
// in the application while it lives.
class DevicesTranslation : public QTranslator {
 public:
  explicit DevicesTranslation(std::map<QString, QString> pairs);
  ~DevicesTranslation() override;
  QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                    int n = -1) const override;
  bool isEmpty() const override { return false; }

 private:
  std::map<QString, QString> pairs_;
};

// Items of each class with a name, texts and the number their type shows.
std::shared_ptr<exq::DeviceItem> device(std::int32_t slot, std::vector<std::string> texts, std::int32_t type = 3);
std::shared_ptr<exq::SlotItem> slot(std::int32_t slot, std::int32_t type = 4);
std::shared_ptr<exq::InfoItem> info(std::int32_t type, const std::string& name, const std::string& unit,
                                    std::vector<std::string> texts);

}  // namespace views_test
