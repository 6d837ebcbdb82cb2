// Which translations the folder holds and how a translator is loaded.
#include "support/translation_manager.h"

#include <QTranslator>
#include <filesystem>
#include <system_error>

#include "support/shell_loggers.h"

namespace fs = std::filesystem;

namespace {

// The rows of language_table.inc fill these fields by position, so their order must match the
// table's; the texts are read as UTF-8.
struct LanguageRow {
  const char* code;
  const char* shortText;
  const char* longText;
};

// The languages in table order (ISO 639-1 codes with their ISO 639-2
// English names, and the two regional rows).
const LanguageRow kLanguages[] = {
#include "language_table.inc"
};

}  // namespace

LanguageDescription::LanguageDescription(QString code, QString shortText, QString longText, QObject* parent)
    : QObject(parent), code_(std::move(code)), short_(std::move(shortText)), long_(std::move(longText)) {}

TranslationManager::TranslationManager(std::string prefix, QObject* parent)
    : QObject(parent), prefix_(std::move(prefix)) {
  std::error_code error;
  // If the working folder can't be read, this is empty and no language counts as available.
  folder_ = fs::current_path(error).string();
  all_.reserve(std::size(kLanguages));
  for (const LanguageRow& row : kLanguages)
    all_.push_back(std::make_shared<LanguageDescription>(QString::fromUtf8(row.code), QString::fromUtf8(row.shortText),
                                                         QString::fromUtf8(row.longText), this));
  // Must come last: the refresh reads the prefix, the folder and the full language list.
  refreshAvailableLanguages();
}

// The lists go before the QObject part, so that each description has left
// its parent's children by then.
TranslationManager::~TranslationManager() {
  // Descriptions are held by shared pointers and are also children of this object. Copies of the
  // lists must be gone by now, or the QObject part would delete descriptions that are still
  // shared.
  available_.clear();
  all_.clear();
}

void TranslationManager::setFolder(const std::string& folder) {
  // Files added to the same folder later are picked up only by calling refreshAvailableLanguages
  // directly.
  if (folder == folder_) return;
  folder_ = folder;
  refreshAvailableLanguages();
}

void TranslationManager::refreshAvailableLanguages() {
  // Built aside and moved in at the end, so an exception from hasTranslationFile leaves the
  // previous list intact.
  LanguageList available;
  for (const auto& language : all_)
    if (hasTranslationFile(language->languageCode().toStdString())) available.push_back(language);
  available_ = std::move(available);
}

bool TranslationManager::hasTranslationFile(const std::string& code) const {
  if (folder_.empty()) return false;
  // Prefix "app" and code "de" give app_de.qm.
  fs::path file = fs::path(folder_) / (prefix_ + "_" + code + ".qm");
  std::error_code error;
  fs::file_status status = fs::status(file, error);
  // Must precede the error test, because a missing file sets the error code as well and would
  // otherwise throw.
  if (status.type() == fs::file_type::not_found) return false;
  if (error) throw fs::filesystem_error("exists", file, error);
  return true;
}

std::unique_ptr<QTranslator> TranslationManager::loadTranslator(const std::string& code) const {
  std::string fileName = prefix_ + "_" + code;
  auto translator = std::make_unique<QTranslator>();
  // The folder is tested first because Qt would take an empty directory as relative to the working
  // folder. The name carries no suffix, as load appends ".qm" itself; Qt also tries shorter names
  // cut at "_" or ".".
  if (!folder_.empty() &&
      translator->load(QString::fromStdString(fileName), QString::fromStdString(folder_), QString(), ".qm")) {
    UNI_LOG(QT_TRANSLATOR, info) << "succesfully loaded language " << code << " from " << fileName;
    // The translator has no parent, so the caller owns it and must keep it alive while it is
    // installed.
    return translator;
  }
  UNI_LOG(QT_TRANSLATOR, warning) << "couldn't load language file \"" << fileName << " for requested language code "
                                  << code << " from " << folder_;
  return nullptr;
}
