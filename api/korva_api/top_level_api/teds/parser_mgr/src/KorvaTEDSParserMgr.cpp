// Loading the template description files into the template library.
#include "KorvaTEDSParserMgr.h"

#include <exception>

#include "ApiLog.h"
#include "BoardDescription.h"
#include "FunctionTraceScope.h"
#include "signatures/SharedSignatures.h"

const char* const KorvaTEDSParserMgr::kTemplateFiles[4] = {"default.tdl", "application.tdl", "legacy.tdl", "power.tdl"};

KorvaTEDSParserMgr::KorvaTEDSParserMgr() = default;

KorvaTEDSParserMgr::~KorvaTEDSParserMgr() { parser_.clear(); }

// The listing archive is opened once for the four files.
void KorvaTEDSParserMgr::Init() {
  ListedFiles files;
  Init([&files](const std::string& fileName, std::string& text) { return files.load("TDL", fileName, text); });
}

void KorvaTEDSParserMgr::Init(const FileReader& readFile) {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "KorvaTEDSParserMgr::Init");
  for (const char* fileName : kTemplateFiles) {
    std::string text;
    if (readFile(fileName, text) > 0) {
      KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Error extracting TemplateFile  std::string template_filename = '{}',",
                      fileName);
      continue;
    }
    std::size_t taken = 0;
    try {
      taken = parser_.load(text);
    } catch (const std::exception& error) {
      // A text the parser cannot hold (memory) fails its own load only.
      KORVA_TRACE_LOG(trace, LogOnError, "Loading TemplateFile '{}' failed: {}", fileName, error.what());
      continue;
    }
    if (taken == 0) {
      KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Error Loading TemplateFile  std::string template_filename = '{}',",
                      fileName);
    }
  }
}
