// The one template library of the device library: made with the driver's
// singletons, filled once while the driver starts from the template
// description files of the listing archive, read-only afterwards, released
// with the driver.
#pragma once
#include <functional>
#include <string>

#include "TEDSTemplate.h"
#include "uni/singleton.h"

class KorvaTEDSParserMgr : public uni::Singleton<KorvaTEDSParserMgr> {
 public:
  // Reads one template file by name into the text; 0, a negative warning,
  // or a positive result code when the file cannot be had.
  using FileReader = std::function<int(const std::string& fileName, std::string& text)>;

  // The template files in loading order. The library keeps the first group
  // of a manufacturer and the first template of an ID, so the order decides
  // which definition wins.
  static const char* const kTemplateFiles[4];

  KorvaTEDSParserMgr();
  virtual ~KorvaTEDSParserMgr();

  // Loads the four files of the "TDL" folder of the listing archive. A file
  // that fails is logged and leaves the templates of the others in place.
  void Init();
  // The same through another reader of the files.
  void Init(const FileReader& readFile);

  const TEDSParser& parser() const { return parser_; }

 private:
  TEDSParser parser_;
};
