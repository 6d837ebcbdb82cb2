// Logger handles and their registry.
#include <spdlog/spdlog.h>

#include <algorithm>

#include "ApiLog.h"
#include "ApiLogSettings.h"
#include "LogInternals.h"

namespace korva_log_detail {

// One gate serves every handle, so closing it stops records for all loggers at once, whatever
// their names.
WriteGate& writeGate() {
  static WriteGate gate;
  return gate;
}

}  // namespace korva_log_detail

LoggerHandle::LoggerHandle(std::string name) : name_(std::move(name)) {
  // The handle starts unbound, and its records are dropped until bindLoggerHandles gives it a
  // logger. Calling instance() here also completes the registry before a static handle is
  // complete, so the registry is destroyed after that handle and its destructor can still
  // unregister.
  uni::log_internal::UniSpdLogRegistry::instance().registerLoggerHandle(*this);
}

LoggerHandle::~LoggerHandle() { uni::log_internal::UniSpdLogRegistry::instance().unregisterLoggerHandle(*this); }

bool LoggerHandle::isBound() const {
  std::lock_guard lock(mutex_);
  return static_cast<bool>(logger_);
}

// Returns a shared copy, so a logger in use survives a detach() that happens after the mutex is
// released.
std::shared_ptr<spdlog::logger> LoggerHandle::lock() const {
  std::lock_guard lock(mutex_);
  return logger_;
}

void LoggerHandle::bind(std::shared_ptr<spdlog::logger> logger) {
  std::lock_guard lock(mutex_);
  logger_ = std::move(logger);
}

void LoggerHandle::detach() {
  // Declared before the lock so that it is destroyed after it: if this was the last reference, the
  // logger is torn down with the handle's mutex already free.
  std::shared_ptr<spdlog::logger> released;
  std::lock_guard lock(mutex_);
  released = std::move(logger_);
}

void LoggerHandle::logWithSource(const LogSource& where, SpdLevel level, std::string_view text) const noexcept {
  auto& gate = korva_log_detail::writeGate();
  if (!gate.enter()) return;  // the loggers are being rebuilt
  try {
    if (std::shared_ptr<spdlog::logger> logger = lock()) {
      logger->log(spdlog::source_loc{where.file, where.line, where.function},
                  static_cast<spdlog::level::level_enum>(level), spdlog::string_view_t(text.data(), text.size()));
    }
  } catch (...) {
    // A record that cannot be written is dropped; logging never fails a call.
  }
  // Reached with or without a logger and after a swallowed exception; a missed leave() would keep
  // the count above zero and close() would wait forever.
  gate.leave();
}

namespace uni::log_internal {

UniSpdLogRegistry& UniSpdLogRegistry::instance() {
  static UniSpdLogRegistry registry;
  return registry;
}

void UniSpdLogRegistry::registerLoggerHandle(LoggerHandle& handle) {
  std::lock_guard lock(mutex_);
  handles_.push_back(&handle);
}

void UniSpdLogRegistry::unregisterLoggerHandle(LoggerHandle& handle) {
  std::lock_guard lock(mutex_);
  handles_.erase(std::remove(handles_.begin(), handles_.end(), &handle), handles_.end());
}

void UniSpdLogRegistry::detachLoggerHandles() {
  std::lock_guard lock(mutex_);
  // Holding the registry mutex for the whole loop makes a handle's destructor wait in
  // unregisterLoggerHandle, so no pointer dangles here. The order is registry mutex first, then
  // handle mutex.
  for (LoggerHandle* handle : handles_) handle->detach();
}

void UniSpdLogRegistry::bindLoggerHandles(const std::string& name, const std::shared_ptr<spdlog::logger>& logger) {
  std::lock_guard lock(mutex_);
  for (LoggerHandle* handle : handles_) {
    // Several handles may share a name and then share the logger; one already bound keeps what it
    // has until it is detached.
    if (handle->name() == name && !handle->isBound()) handle->bind(logger);
  }
}

std::vector<std::string> UniSpdLogRegistry::handleNames() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  names.reserve(handles_.size());
  // Gives one entry per handle in registration order, so a name used by two handles appears twice.
  for (const LoggerHandle* handle : handles_) names.push_back(handle->name());
  return names;
}

}  // namespace uni::log_internal
