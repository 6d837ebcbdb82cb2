// The off-screen application of the item models' tests.
#include "views_test_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <clocale>
#include <filesystem>

namespace views_test {
namespace {

// Lets the item models' tests run without a display and gives them trees, translations and a row
// dump to compare. An environment registered before main builds the one QApplication ahead of the
// first test and takes it down after the last. The tests then build items by hand, put a model
// over them and flatten it into indented lines, with a translation installed for as long as its
// object lives.
class OffscreenApplication : public ::testing::Environment {
 public:
  void SetUp() override {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // No session bus: the models need none.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    // Qt wants a private runtime folder; the user's is not the tests'.
    std::string runtime = (std::filesystem::temp_directory_path() / "exq-views-XXXXXX").string();
    // mkdtemp fills in the X's in place, so it needs the writable buffer. On failure the assertion
    // leaves SetUp with runtimeFolder_ empty, and TearDown then removes nothing.
    ASSERT_NE(::mkdtemp(runtime.data()), nullptr);
    runtimeFolder_ = runtime;
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // QApplication keeps references to argc and the argument array, so they are static and outlive
    // this method.
    static int argc = 1;
    static char name[] = "exq_views_test";
    static char* args[] = {name, nullptr};
    application_ = std::make_unique<QApplication>(argc, args);
    keepNumericLocaleC();
  }
  void TearDown() override {
    // The application goes first, while its runtime folder still exists.
    application_.reset();
    std::error_code ec;
    if (!runtimeFolder_.empty()) std::filesystem::remove_all(runtimeFolder_, ec);
  }

 private:
  std::string runtimeFolder_;
  std::unique_ptr<QApplication> application_;
};

// The initialiser does the registering; googletest owns the environment and deletes it.
[[maybe_unused]] ::testing::Environment* const kApplication =
    ::testing::AddGlobalTestEnvironment(new OffscreenApplication);

}  // namespace

DevicesTranslation::DevicesTranslation(std::map<QString, QString> pairs) : pairs_(std::move(pairs)) {
  QCoreApplication::installTranslator(this);
}

DevicesTranslation::~DevicesTranslation() { QCoreApplication::removeTranslator(this); }

QString DevicesTranslation::translate(const char* context, const char* sourceText, const char*, int) const {
  // A null string tells Qt that this translator has no entry, so the lookup goes on and ends at
  // the source text.
  if (qstrcmp(context, "Devices") != 0) return QString();
  const auto found = pairs_.find(QString::fromUtf8(sourceText));
  return found == pairs_.end() ? QString() : found->second;
}

void keepNumericLocaleC() { std::setlocale(LC_NUMERIC, "C"); }

std::vector<std::string> rowTexts(const QAbstractItemModel& model, const QModelIndex& parent, int depth) {
  std::vector<std::string> texts;
  for (int row = 0; row < model.rowCount(parent); ++row) {
    const QModelIndex index = model.index(row, 0, parent);
    texts.push_back(std::string(static_cast<std::size_t>(2 * depth), ' ') + index.data().toString().toStdString());
    // Children follow their parent directly: a row "a" with a child "b" gives "a", then "  b".
    // Only children of column 0 are visited.
    for (std::string& below : rowTexts(model, index, depth + 1)) texts.push_back(std::move(below));
  }
  return texts;
}

std::shared_ptr<exq::DeviceItem> device(std::int32_t slot, std::vector<std::string> texts, std::int32_t type) {
  auto item = std::make_shared<exq::DeviceItem>(type);
  item->setSlot(slot);
  item->setTexts(texts);
  return item;
}

std::shared_ptr<exq::SlotItem> slot(std::int32_t number, std::int32_t type) {
  auto item = std::make_shared<exq::SlotItem>(type);
  item->setSlot(number);
  return item;
}

std::shared_ptr<exq::InfoItem> info(std::int32_t type, const std::string& name, const std::string& unit,
                                    std::vector<std::string> texts) {
  auto item = std::make_shared<exq::InfoItem>(type);
  item->setName(name);
  item->setUnit(unit);
  item->setTexts(texts);
  return item;
}

}  // namespace views_test
