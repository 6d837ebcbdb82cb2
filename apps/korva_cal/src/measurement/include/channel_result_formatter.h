// The answer texts of the result keywords: each formatter reads the fields
// it needs of one channel's record through the member registry (a name that
// is not registered reads as 0) and writes them in the calibrator's forms:
// "{:G}" for measured values, hexadecimal through the filters for counter
// and digital channels, a short line for the last CAN FD frame.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "result_members.h"

namespace korva_cal {

// The answer for a channel without a record, and for a value that could not
// be computed (not finite: no samples, the phase of a channel without AC).
inline constexpr const char* kNoResultText = "No result";

// A value form for the channels whose name contains `name` (an empty name
// matches every channel).
class Filter {
 public:
  Filter(std::string name, std::string format) : name_(std::move(name)), format_(std::move(format)) {}
  virtual ~Filter() = default;
  virtual std::string format(double value) const = 0;

  const std::string& name() const { return name_; }
  bool matches(const std::string& channel) const { return channel.find(name_) != std::string::npos; }

 protected:
  const std::string& formatText() const { return format_; }

 private:
  std::string name_;
  std::string format_;
};

template <class T>
class FilterT;

// The value truncated toward zero to 64 bits and cut to its low 32, so a
// negative value prints as its two's complement.
template <>
class FilterT<unsigned> final : public Filter {
 public:
  using Filter::Filter;
  std::string format(double value) const override;
};

using FilterList = std::vector<std::shared_ptr<const Filter>>;

class ChannelResultFormatter {
 public:
  virtual ~ChannelResultFormatter() = default;
  // `members`' current record is set to `record` for the call; the caller
  // serialises calls on one registry.
  virtual std::string format(const std::string& channel, const ChannelResults& record) const = 0;
};

template <class T>
class ChannelResultFormatterT;
template <class T>
class ChannelResultFormatterStringT;
template <class T>
class FilteredChannelResultFormatterT;

// "{:G}" of one field.
template <>
class ChannelResultFormatterT<double> final : public ChannelResultFormatter {
 public:
  ChannelResultFormatterT(std::string field, ResultMembers* members) : field_(std::move(field)), members_(members) {}
  std::string format(const std::string& channel, const ChannelResults& record) const override;

 private:
  std::string field_;
  ResultMembers* members_;
};

// "{:G}; {:G}" of two fields.
class ChannelResultFormatterPairT final : public ChannelResultFormatter {
 public:
  ChannelResultFormatterPairT(std::string first, std::string second, ResultMembers* members)
      : first_(std::move(first)), second_(std::move(second)), members_(members) {}
  std::string format(const std::string& channel, const ChannelResults& record) const override;

 private:
  std::string first_;
  std::string second_;
  ResultMembers* members_;
};

// "{:G}" of each field of a ";"-separated list, joined by ";".
template <>
class ChannelResultFormatterStringT<double> final : public ChannelResultFormatter {
 public:
  ChannelResultFormatterStringT(std::string fields, ResultMembers* members)
      : fields_(std::move(fields)), members_(members) {}
  std::string format(const std::string& channel, const ChannelResults& record) const override;

 private:
  std::string fields_;
  ResultMembers* members_;
};

// One field in the form of the first filter that matches the channel,
// "{:G}" without one.
template <>
class FilteredChannelResultFormatterT<double> final : public ChannelResultFormatter {
 public:
  FilteredChannelResultFormatterT(std::string field, ResultMembers* members, FilterList filters)
      : field_(std::move(field)), members_(members), filters_(std::move(filters)) {}
  std::string format(const std::string& channel, const ChannelResults& record) const override;

 private:
  std::string field_;
  ResultMembers* members_;
  FilterList filters_;
};

// Two fields, both in the form of the first matching filter, "; " between.
class FilteredChannelResultFormatterPairT final : public ChannelResultFormatter {
 public:
  FilteredChannelResultFormatterPairT(std::string first, std::string second, ResultMembers* members, FilterList filters)
      : first_(std::move(first)), second_(std::move(second)), members_(members), filters_(std::move(filters)) {}
  std::string format(const std::string& channel, const ChannelResults& record) const override;

 private:
  std::string first_;
  std::string second_;
  ResultMembers* members_;
  FilterList filters_;
};

// "MSG:<id low byte>, DLEN:<length low byte>, DATA: <bytes>" of the last
// frame; reads the record directly.
class ChannelResultFormatterCANFD final : public ChannelResultFormatter {
 public:
  ChannelResultFormatterCANFD(std::string name, ResultMembers* members) : name_(std::move(name)), members_(members) {}
  std::string format(const std::string& channel, const ChannelResults& record) const override;

 private:
  std::string name_;
  [[maybe_unused]] ResultMembers* members_;
};

// "{:G}", printf's "%G": 1.23457E+06, 1E-07, NAN.
std::string formatGeneral(double value);

}  // namespace korva_cal
