// The formatters that turn one Check element of a check-result document
// into a subtree of report rows, and the label and number texts they share.
// A formatter holds a handle into the document, which must outlive it.
#pragma once
#include <pugixml.hpp>
#include <string>

#include "report/report_item.h"

// The report's word for a "Passed" value (ignoring letter case), with one
// leading blank; " NOT APPLICABLE" for a value it does not know.
std::string resultDisplayText(const std::string& passed);

class TestResultFormatter {
 public:
  explicit TestResultFormatter(pugi::xml_node check) : check_(check) {}
  virtual ~TestResultFormatter() = default;
  // The check row with its device and measurement rows; never null.
  virtual ReportItemPtr format() = 0;

 protected:
  // The check row: `name`, the result word of the check's "Passed", and a
  // row from `device` for every element child, null rows left out.
  template <typename MakeRow>
  ReportItemPtr formatCheck(const std::string& name, MakeRow device) const;

  pugi::xml_node check_;
};

class AICheckFormatter : public TestResultFormatter {
 public:
  using TestResultFormatter::TestResultFormatter;
  ReportItemPtr format() override;
};

class BalanceCheckFormatter : public TestResultFormatter {
 public:
  using TestResultFormatter::TestResultFormatter;
  ReportItemPtr format() override;
};

class CANCheckFormatter : public TestResultFormatter {
 public:
  using TestResultFormatter::TestResultFormatter;
  ReportItemPtr format() override;
};

class I2CCheckFormatter : public TestResultFormatter {
 public:
  using TestResultFormatter::TestResultFormatter;
  ReportItemPtr format() override;
};

class LegacyCheckFormatter : public TestResultFormatter {
 public:
  using TestResultFormatter::TestResultFormatter;
  ReportItemPtr format() override;
};

class SelfJustageCheckFormatter : public TestResultFormatter {
 public:
  using TestResultFormatter::TestResultFormatter;
  ReportItemPtr format() override;
};

// "Device" trimmed ("EXC" for an excitation), then a blank and "Range" when
// given; "EmptyNode" when that leaves nothing.
std::string deviceLabel(const pugi::xml_node& device);
// The numbers below are written with six decimals whatever the process
// locale, then a blank and the unit; "NA" when an operand is no number.
// a - b, in b's unit.
std::string errorText(const std::string& a, const std::string& b);
// ref - limit, or less limit percent of ref for a "%" limit; ref's unit.
std::string lowerLimitText(const std::string& ref, const std::string& limit);
std::string upperLimitText(const std::string& ref, const std::string& limit);
ReportItemPtr formatAIDevice(const pugi::xml_node& device);
ReportItemPtr formatIEPEBiasDevice(const pugi::xml_node& device);
