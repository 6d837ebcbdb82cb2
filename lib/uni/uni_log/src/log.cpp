// The explorer's Boost.Log set-up: severity names, the core's preparation,
// the log file sink and the forwarder sinks.
#include "uni/log.h"

#include <array>
#include <atomic>
#include <boost/algorithm/string/case_conv.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/log/attributes/clock.hpp>
#include <boost/log/attributes/current_thread_id.hpp>
#include <boost/log/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/expressions/formatters/date_time.hpp>
#include <boost/log/expressions/formatters/format.hpp>
#include <boost/log/sinks/async_frontend.hpp>
#include <boost/log/sinks/text_file_backend.hpp>
#include <boost/log/support/date_time.hpp>
#include <boost/log/utility/exception_handler.hpp>
#include <boost/log/utility/setup/filter_parser.hpp>
#include <boost/log/utility/setup/formatter_parser.hpp>
#include <boost/make_shared.hpp>
#include <cstdio>
#include <exception>
#include <istream>
#include <mutex>
#include <ostream>
#include <stdexcept>

#include "uni/log_forwarder.h"

namespace logging = boost::log;
namespace expr = boost::log::expressions;
namespace sinks = boost::log::sinks;
namespace keywords = boost::log::keywords;

namespace {

struct SeverityName {
  const char* read;
  const char* written;
};
// Indexed by the severity's value.
constexpr std::array<SeverityName, 8> kSeverityNames = {{
    {"scope", "SCOPE"},
    {"debug", "DEBUG"},
    {"trace", "TRACE"},
    {"info", "INFO"},
    {"assert", "ASSERT"},
    {"warning", "WARNING"},
    {"error", "ERROR"},
    {"fatal", "FATAL"},
}};

// Reports the first failure of one file sink on standard error and keeps
// every failure away from the logging statement. Shared by the copies the
// frontend makes of it.
class FileSinkFailureReport {
 public:
  explicit FileSinkFailureReport(std::string fileName) : state_(std::make_shared<State>(std::move(fileName))) {}

  // Called inside the frontend's catch block.
  void operator()() const noexcept {
    if (state_->reported.exchange(true)) return;
    std::string what = "unknown error";
    try {
      throw;
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    std::fprintf(stderr, "Log file '%s' cannot be written: %s\n", state_->fileName.c_str(), what.c_str());
  }

 private:
  struct State {
    explicit State(std::string name) : fileName(std::move(name)) {}
    const std::string fileName;
    std::atomic<bool> reported{false};
  };
  std::shared_ptr<State> state_;
};

}  // namespace

std::ostream& operator<<(std::ostream& out, UniLogSeverityLevel::T severity) {
  const auto value = static_cast<std::int32_t>(severity);
  if (value >= 0 && value < static_cast<std::int32_t>(kSeverityNames.size()))
    return out << kSeverityNames[static_cast<std::size_t>(value)].written;
  return out << value;
}

std::istream& operator>>(std::istream& in, UniLogSeverityLevel::T& severity) {
  std::string name;
  if (in >> name) severity = uni::log::severityFromName(name);
  return in;
}

namespace uni::log {
namespace {

std::atomic<SeverityFilter*> severityFilter{nullptr};

}  // namespace

SeverityFilter& SeverityFilter::CreateInstance() {
  static std::mutex creation;  // serialises the check and the creation
  std::lock_guard lock(creation);
  if (severityFilter.load() != nullptr) throw std::runtime_error("CreateInstance called more than once.");
  // Kept for the life of the process: sinks may test it on any thread.
  auto* made = new SeverityFilter();
  severityFilter.store(made);
  return *made;
}

SeverityFilter* SeverityFilter::instance() { return severityFilter.load(); }

UniLogSeverityLevel::T severityFromName(const std::string& name) {
  const std::string wanted = boost::algorithm::to_upper_copy(name);
  for (std::size_t value = 0; value < kSeverityNames.size(); ++value)
    if (wanted == boost::algorithm::to_upper_copy(std::string(kSeverityNames[value].read)))
      return static_cast<UniLogSeverityLevel::T>(value);
  return UniLogSeverityLevel::debug;
}

std::string UniLogRecord::channel() const {
  if (auto value = logging::extract<std::string>("Channel", record_)) return *value;
  return {};
}

UniLogSeverityLevel::T UniLogRecord::severity() const {
  if (auto value = logging::extract<UniLogSeverityLevel::T>("Severity", record_)) return *value;
  return UniLogSeverityLevel::debug;
}

bool prepareLogging() {
  static std::once_flag prepared;
  std::call_once(prepared, [] {
    if (SeverityFilter::instance() == nullptr) SeverityFilter::CreateInstance();
    logging::register_simple_formatter_factory<UniLogSeverityLevel::T, char>("Severity");
    logging::register_simple_formatter_factory<std::string, char>("Channel");
    logging::register_simple_filter_factory<UniLogSeverityLevel::T, char>("Severity");
    auto core = logging::core::get();
    core->add_global_attribute("TimeStamp", logging::attributes::local_clock());
    core->add_global_attribute("ThreadID", logging::attributes::current_thread_id());
    core->set_logging_enabled(false);
    core->set_exception_handler(logging::make_exception_suppressor());
  });
  return true;
}

namespace {

// The filter of the file sink: the minimum severity, and the channel when
// one is given (exact comparison). A record without the attribute tested
// fails the comparison and is not written.
logging::filter fileFilter(UniLogSeverityLevel::T minSeverity, const std::string& channel) {
  const auto severity = expr::attr<UniLogSeverityLevel::T>("Severity");
  if (channel.empty()) return severity >= minSeverity;
  return severity >= minSeverity && expr::attr<std::string>("Channel") == channel;
}

template <typename Sink>
void setUpFileSink(Sink& sink, const std::string& fileName, UniLogSeverityLevel::T minSeverity,
                   const std::string& channel) {
  sink.set_formatter(expr::format("%1% t%2% %3% [%4%] %5%") %
                     expr::format_date_time<boost::posix_time::ptime>("TimeStamp", "%Y-%m-%dT%H:%M:%S.%f%Q") %
                     expr::attr<logging::attributes::current_thread_id::value_type>("ThreadID") %
                     expr::attr<std::string>("Channel") % expr::attr<UniLogSeverityLevel::T>("Severity") %
                     expr::smessage);
  sink.set_filter(fileFilter(minSeverity, channel));
  sink.set_exception_handler(FileSinkFailureReport(fileName));
}

}  // namespace

bool initLogging(const std::string& fileName, bool immediate, UniLogSeverityLevel::T minSeverity,
                 std::uint64_t rotationSize, bool collect, const std::string& targetFolder, std::uint64_t maxSize,
                 std::uint64_t minFreeSpace, const std::string& channel) {
  if (SeverityFilter::instance() == nullptr) return false;
  auto backend = boost::make_shared<sinks::text_file_backend>(
      keywords::file_name = fileName, keywords::open_mode = std::ios_base::out | std::ios_base::trunc,
      keywords::rotation_size = rotationSize, keywords::auto_newline_mode = sinks::insert_if_missing,
      keywords::auto_flush = immediate, keywords::enable_final_rotation = true);
  // The backend does not look at the stream after writing: a full disk
  // would pass unseen. A stream that throws on a failed write or flush hands
  // the failure to the sink's exception handler (a failed close only sets
  // the fail bit, so the final rotation never throws).
  backend->set_open_handler(
      [](sinks::text_file_backend::stream_type& file) { file.exceptions(std::ios_base::badbit); });
  if (collect)
    backend->set_file_collector(sinks::file::make_collector(
        keywords::target = targetFolder, keywords::max_size = maxSize, keywords::min_free_space = minFreeSpace));
  auto core = logging::core::get();
  if (immediate) {
    auto sink = boost::make_shared<sinks::synchronous_sink<sinks::text_file_backend>>(backend);
    setUpFileSink(*sink, fileName, minSeverity, channel);
    core->add_sink(sink);
  } else {
    auto sink = boost::make_shared<sinks::asynchronous_sink<sinks::text_file_backend>>(backend);
    setUpFileSink(*sink, fileName, minSeverity, channel);
    core->add_sink(sink);
  }
  core->set_logging_enabled(true);
  return true;
}

ForwarderSinkHandle addForwarderSink(std::shared_ptr<UniLogReceiver> receiver) {
  if (SeverityFilter::instance() == nullptr) return {};
  auto sink = boost::make_shared<ForwarderSink>(boost::make_shared<UniLoggerForwarder>());
  sink->locked_backend()->setReceiver(std::move(receiver));
  auto core = logging::core::get();
  core->add_sink(sink);
  core->set_logging_enabled(true);
  return sink;
}

void removeForwarderSink(const ForwarderSinkHandle& sink) {
  if (sink) logging::core::get()->remove_sink(sink);
}

}  // namespace uni::log
