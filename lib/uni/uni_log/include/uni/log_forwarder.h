// The forwarder sinks of the explorer's logging: a receiver that a sink hands
// every record of every channel and severity, as the log view and the network
// client take them.
#pragma once
#include <boost/log/attributes/attribute_value_set.hpp>
#include <boost/log/core/record_view.hpp>
#include <boost/log/sinks/basic_sink_backend.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/shared_ptr.hpp>
#include <memory>
#include <string>
#include <utility>

#include "uni/log.h"

namespace uni::log {

// One record as a receiver sees it: valid for the call of receive only.
class UniLogRecord {
 public:
  UniLogRecord(const boost::log::record_view& record, const std::string& message)
      : record_(record), message_(message) {}
  const boost::log::attribute_value_set& values() const { return record_.attribute_values(); }
  // The "Channel" attribute, empty when the record has none.
  std::string channel() const;
  // The "Severity" attribute, debug when the record has none.
  UniLogSeverityLevel::T severity() const;
  // The message text alone, without time, thread, channel or severity.
  const std::string& message() const { return message_; }

 private:
  const boost::log::record_view& record_;
  const std::string& message_;
};

class UniLogReceiver {
 public:
  virtual ~UniLogReceiver() = default;
  // Runs on the logging thread under the sink's backend lock, which that
  // thread may take again: a receiver must be safe on every thread that logs.
  virtual void receive(const UniLogRecord& record) = 0;
};

template <typename CharT>
class BasicUniLoggerForwarder
    : public boost::log::sinks::basic_formatted_sink_backend<CharT, boost::log::sinks::synchronized_feeding> {
  using base = boost::log::sinks::basic_formatted_sink_backend<CharT, boost::log::sinks::synchronized_feeding>;

 public:
  void setReceiver(std::shared_ptr<UniLogReceiver> receiver) { receiver_ = std::move(receiver); }
  void consume(const boost::log::record_view& record, const typename base::string_type& message) {
    if (receiver_) receiver_->receive(UniLogRecord(record, message));
  }

 private:
  std::shared_ptr<UniLogReceiver> receiver_;
};

using UniLoggerForwarder = BasicUniLoggerForwarder<char>;
using ForwarderSink = boost::log::sinks::synchronous_sink<UniLoggerForwarder>;
// Null when no sink was added.
using ForwarderSinkHandle = boost::shared_ptr<ForwarderSink>;

// Adds a sink that hands every record of every channel and severity to the
// receiver, which it keeps alive until the sink is removed. Null (and the
// receiver dropped) before prepareLogging.
ForwarderSinkHandle addForwarderSink(std::shared_ptr<UniLogReceiver> receiver);
// Removes that sink; a null handle does nothing.
void removeForwarderSink(const ForwarderSinkHandle& sink);

}  // namespace uni::log
