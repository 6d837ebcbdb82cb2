// One EEPROM XML document with where it came from, and the EEPROM access
// error counts of a board.
#pragma once
#include <cstdint>
#include <memory>
#include <pugixml.hpp>

enum E2PromSourceKind : std::int32_t {
  E2PromSourceUnknown = 0,
  E2PromSourceSafeDefault = 1,
  E2PromSourceDefault = 2,
  E2PromSourceSimulation = 3,
  E2PromSourceE2Prom = 4,
};

// "SafeDefault", "Default", "Simulation", "E2PROM", else "UNKNOWN".
const char* e2PromSourceName(std::int32_t kind);

class E2PromXML {
 public:
  E2PromXML() = default;
  virtual ~E2PromXML();

  // Holds the document and stamps it with a "Source" element (the last
  // child of the root) naming the kind; earlier stamps are removed.
  void setDocument(std::shared_ptr<pugi::xml_document> document, std::int32_t kind);
  std::shared_ptr<pugi::xml_document> getDocument() const { return document_; }
  // A deep copy without "Source" elements; null for an empty holder.
  std::shared_ptr<pugi::xml_document> getDocumentCopy() const;
  std::int32_t getSourceKind() const { return kind_; }

  static void stripSource(pugi::xml_document* document);

 private:
  std::shared_ptr<pugi::xml_document> document_;
  std::int32_t kind_ = E2PromSourceUnknown;
};

class E2PromAccessErrorStat {
 public:
  virtual ~E2PromAccessErrorStat() = default;
  void addReadErrors(std::uint32_t n) { readErrors_ += n; }
  void addWriteErrors(std::uint32_t n) { writeErrors_ += n; }
  std::uint32_t readErrors() const { return readErrors_; }
  std::uint32_t writeErrors() const { return writeErrors_; }

 private:
  std::uint32_t readErrors_ = 0;
  std::uint32_t writeErrors_ = 0;
};
