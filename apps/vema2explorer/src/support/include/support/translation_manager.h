// The explorer's translation files: the built-in table of languages, the
// ones whose file lies in the translation folder, and the loading of a
// language's translator. GUI thread only.
#pragma once
#include <QObject>
#include <QString>
#include <memory>
#include <string>
#include <vector>

class QTranslator;

class LanguageDescription : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString languageCode READ languageCode CONSTANT)
  Q_PROPERTY(QString shortDescription READ shortDescription CONSTANT)
  Q_PROPERTY(QString longDescription READ longDescription CONSTANT)

 public:
  LanguageDescription(QString code, QString shortText, QString longText, QObject* parent);
  QString languageCode() const { return code_; }
  // Each falls back on the other when empty.
  QString shortDescription() const { return short_.isEmpty() ? long_ : short_; }
  QString longDescription() const { return long_.isEmpty() ? short_ : long_; }

 private:
  QString code_;
  QString short_;
  QString long_;
};

using LanguageList = std::vector<std::shared_ptr<LanguageDescription>>;

class TranslationManager : public QObject {
  Q_OBJECT

 public:
  // The folder starts as the working folder.
  TranslationManager(std::string prefix, QObject* parent);
  ~TranslationManager() override;

  // A new folder refreshes the available languages; the same text again
  // changes nothing. An empty folder means none: no language is available.
  void setFolder(const std::string& folder);
  const std::string& folder() const { return folder_; }
  void refreshAvailableLanguages();

  const LanguageList& allLanguages() const { return all_; }
  LanguageList availableLanguages() const { return available_; }

  // Whether the language's file exists; a file-system error other than
  // "not found" throws std::filesystem::filesystem_error ("exists").
  bool hasTranslationFile(const std::string& code) const;
  // The language's translator, or null (with a warning) when its file
  // cannot be loaded.
  std::unique_ptr<QTranslator> loadTranslator(const std::string& code) const;

 private:
  std::string prefix_;
  std::string folder_;
  LanguageList all_;
  LanguageList available_;
};
