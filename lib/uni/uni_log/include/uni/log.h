// The explorer's logging: one channel logger per module over Boost.Log, the
// preparation of the core and the log file sink. The forwarder sinks through
// which the log view and the network client receive every record are in
// uni/log_forwarder.h, so that a unit that only logs does not compile the
// sink frontends.
#pragma once
#include <boost/log/sources/global_logger_storage.hpp>
#include <boost/log/sources/record_ostream.hpp>
#include <boost/log/sources/severity_channel_logger.hpp>
#include <cstdint>
#include <iosfwd>
#include <string>

struct UniLogSeverityLevel {
  // debug lies below trace; values outside the table are written as numbers.
  enum T : std::int32_t {
    scope = 0,
    debug = 1,
    trace = 2,
    info = 3,
    assertion = 4,
    warning = 5,
    error = 6,
    fatal = 7,
  };
};

// The upper-case name ("WARNING"), or the decimal number outside the table.
std::ostream& operator<<(std::ostream& out, UniLogSeverityLevel::T severity);
// Reads a name with uni::log::severityFromName (for filters written as text).
std::istream& operator>>(std::istream& in, UniLogSeverityLevel::T& severity);

namespace uni::log {

using ChannelLogger = boost::log::sources::severity_channel_logger_mt<UniLogSeverityLevel::T, std::string>;

// The process-wide marker of a prepared core, made once by prepareLogging.
class SeverityFilter {
 public:
  // Makes the instance; a second call throws "CreateInstance called more
  // than once.".
  static SeverityFilter& CreateInstance();
  // The instance, null before CreateInstance.
  static SeverityFilter* instance();

  SeverityFilter(const SeverityFilter&) = delete;
  SeverityFilter& operator=(const SeverityFilter&) = delete;

 private:
  SeverityFilter() = default;
};

// The value of the name, compared without regard to case ("Info" is 3); any
// other text is debug.
UniLogSeverityLevel::T severityFromName(const std::string& name);

// Prepares the core (formatter and filter factories, the "TimeStamp" and
// "ThreadID" attributes, logging off until a sink exists, an exception
// handler that keeps failures away from the logging statements). Always true.
bool prepareLogging();

// Adds the log file sink: one line "%1% t%2% %3% [%4%] %5%" per record of at
// least minSeverity (and only of `channel` when it is not empty). The file
// is emptied when the sink opens it and rotated at rotationSize bytes.
// immediate: written and flushed on the logging thread; else by a thread of
// the sink's own. collect: rotated files go to targetFolder, bounded by
// maxSize bytes and minFreeSpace. False, with nothing done, before
// prepareLogging. A failure to write the file is reported once on standard
// error with the file name; the logging statements never see it.
bool initLogging(const std::string& fileName, bool immediate, UniLogSeverityLevel::T minSeverity,
                 std::uint64_t rotationSize, bool collect, const std::string& targetFolder, std::uint64_t maxSize,
                 std::uint64_t minFreeSpace, const std::string& channel);

}  // namespace uni::log

// The channel logger of a module: the process-wide logger type
// unilogger_<CHANNEL>, made on first use with the channel "CHANNEL" and the
// default severity trace. Declare it in a header (or a source) and define it
// in exactly one source.
#define UNI_DECLARE_CHANNEL_LOGGER(CHANNEL) BOOST_LOG_GLOBAL_LOGGER(unilogger_##CHANNEL, ::uni::log::ChannelLogger)
#define UNI_DEFINE_CHANNEL_LOGGER(CHANNEL)                                                     \
  BOOST_LOG_GLOBAL_LOGGER_CTOR_ARGS(unilogger_##CHANNEL, ::uni::log::ChannelLogger,            \
                                    (::boost::log::keywords::channel = std::string(#CHANNEL))( \
                                        ::boost::log::keywords::severity = UniLogSeverityLevel::trace))

// Opens a record on the module's channel logger with an explicit severity:
// UNI_LOG(UNI_THREAD, warning) << "Thread '" << name << "' already running";
#define UNI_LOG(CHANNEL, SEVERITY) BOOST_LOG_SEV(unilogger_##CHANNEL::get(), UniLogSeverityLevel::SEVERITY)
