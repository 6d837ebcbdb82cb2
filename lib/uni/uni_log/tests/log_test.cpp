// The explorer's log set-up as its start-up uses it: severity names, the log
// file's lines, filters and truncation, the forwarder sinks, and what happens
// before the preparation and when the file cannot be written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/log/core.hpp>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "uni/log_forwarder.h"

UNI_DECLARE_CHANNEL_LOGGER(TEST_LOG);
UNI_DEFINE_CHANNEL_LOGGER(TEST_LOG);
// A logger on the thread module's channel under a tag of the test's own: the
// thread module defines unilogger_UNI_THREAD, which a program may link too.
BOOST_LOG_INLINE_GLOBAL_LOGGER_CTOR_ARGS(test_thread_channel, uni::log::ChannelLogger,
                                         (boost::log::keywords::channel = std::string("UNI_THREAD"))(
                                             boost::log::keywords::severity = UniLogSeverityLevel::trace))
#define THREAD_CHANNEL_LOG(SEVERITY) BOOST_LOG_SEV(test_thread_channel::get(), UniLogSeverityLevel::SEVERITY)

namespace {

namespace fs = std::filesystem;

std::vector<std::string> fileLines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct Received {
  std::string channel;
  UniLogSeverityLevel::T severity;
  std::string message;
};

class CollectingReceiver : public uni::log::UniLogReceiver {
 public:
  void receive(const uni::log::UniLogRecord& record) override {
    std::lock_guard lock(mutex_);
    records_.push_back({record.channel(), record.severity(), record.message()});
  }
  std::vector<Received> records() const {
    std::lock_guard lock(mutex_);
    return records_;
  }

 private:
  mutable std::mutex mutex_;  // guards records_
  std::vector<Received> records_;
};

TEST(SeverityFromName, ReadsTheNamesWithoutRegardToCase) {
  const struct {
    const char* name;
    int value;
  } cases[] = {
      {"WARNING", 5}, {"Info", 3},  {"verbose", 1}, {"scope", 0}, {"FATAL", 7},
      {"Assert", 4},  {"trace", 2}, {"", 1},        {"info ", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(uni::log::severityFromName(c.name), c.value) << c.name;
}

TEST(SeverityNames, WrittenUpperCaseOrAsTheNumber) {
  const struct {
    int value;
    const char* written;
  } cases[] = {{0, "SCOPE"}, {4, "ASSERT"}, {7, "FATAL"}, {9, "9"}, {-1, "-1"}};
  for (const auto& c : cases) {
    std::ostringstream out;
    out << static_cast<UniLogSeverityLevel::T>(c.value);
    EXPECT_EQ(out.str(), c.written);
  }
}

// Run in a process of its own: the preparation is for the life of a process.
TEST(LogBeforePreparation, AddsNoSinkAndKeepsNoReceiver) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const fs::path file = fs::temp_directory_path() / ("uni_log_unprepared_" + std::to_string(::getpid()) + ".log");
  EXPECT_EXIT(
      {
        auto receiver = std::make_shared<CollectingReceiver>();
        std::weak_ptr<CollectingReceiver> watched = receiver;
        const bool added =
            uni::log::initLogging(file.string(), true, UniLogSeverityLevel::info, 52428800, false, "", 0, 0, "");
        auto handle = uni::log::addForwarderSink(std::move(receiver));
        uni::log::removeForwarderSink(handle);
        UNI_LOG(TEST_LOG, fatal) << "nobody hears this";
        std::_Exit(!added && !handle && watched.expired() && !fs::exists(file) ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  fs::remove(file);
}

// Run in a process of its own, prepared but without a sink yet.
TEST(LogBeforeTheFirstSink, RecordsLeaveNoTrace) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // Boost.Log's own console sink, which the preparation must keep
        // quiet, writes to standard output: the check reads standard error.
        ::dup2(2, 1);
        uni::log::prepareLogging();
        UNI_LOG(TEST_LOG, fatal) << "early record";
        auto receiver = std::make_shared<CollectingReceiver>();
        auto handle = uni::log::addForwarderSink(receiver);
        UNI_LOG(TEST_LOG, info) << "later record";
        const auto records = receiver->records();
        std::_Exit(records.size() == 1 && records[0].message == "later record" ? 0 : 1);
      },
      testing::ExitedWithCode(0), testing::Not(testing::HasSubstr("early record")));
}

class LogFile : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(uni::log::prepareLogging());
    folder_ = fs::temp_directory_path() / ("uni_log_test_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    file_ = folder_ / "explorer.log";
  }
  void TearDown() override {
    boost::log::core::get()->flush();
    boost::log::core::get()->remove_all_sinks();
    fs::remove_all(folder_);
  }
  bool initAtInfo(const std::string& channel = "", bool immediate = true) {
    return uni::log::initLogging(file_.string(), immediate, UniLogSeverityLevel::info, 52428800, false, "", 0, 0,
                                 channel);
  }

  fs::path folder_;
  fs::path file_;
};

TEST_F(LogFile, WritesOneLinePerRecordAtOrAboveTheMinimum) {
  ASSERT_TRUE(initAtInfo());
  UNI_LOG(TEST_LOG, trace) << "too low";
  UNI_LOG(TEST_LOG, info) << "device list read";
  BOOST_LOG_SEV(unilogger_TEST_LOG::get(), static_cast<UniLogSeverityLevel::T>(9)) << "beyond the table";

  const auto lines = fileLines(file_);
  ASSERT_EQ(lines.size(), 2u);
  const std::regex line(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6} t0x[0-9a-f]+ TEST_LOG \[(INFO|9)\] (.*))");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(lines[0], match, line)) << lines[0];
  EXPECT_EQ(match[1], "INFO");
  EXPECT_EQ(match[2], "device list read");
  ASSERT_TRUE(std::regex_match(lines[1], match, line)) << lines[1];
  EXPECT_EQ(match[1], "9");
}

TEST_F(LogFile, AChannelGivenKeepsOtherChannelsOut) {
  ASSERT_TRUE(initAtInfo("UNI_THREAD"));
  UNI_LOG(TEST_LOG, fatal) << "other channel";
  THREAD_CHANNEL_LOG(warning) << "own channel";
  THREAD_CHANNEL_LOG(trace) << "own channel, too low";

  const auto lines = fileLines(file_);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(" UNI_THREAD [WARNING] own channel"), std::string::npos) << lines[0];
}

TEST_F(LogFile, EmptiesAnExistingFile) {
  std::ofstream(file_) << "a line of the last run\nand another\n";
  ASSERT_TRUE(initAtInfo());
  UNI_LOG(TEST_LOG, error) << "first of this run";

  const auto lines = fileLines(file_);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("[ERROR] first of this run"), std::string::npos);
}

TEST_F(LogFile, TheQueuedModeWritesOnItsOwnThread) {
  ASSERT_TRUE(initAtInfo("", false));
  for (int i = 0; i < 3; ++i) UNI_LOG(TEST_LOG, info) << "queued " << i;
  boost::log::core::get()->flush();

  const auto lines = fileLines(file_);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[2].find("[INFO] queued 2"), std::string::npos);
}

TEST_F(LogFile, AFileThatCannotBeWrittenIsReportedOnceAndNeverToTheCaller) {
  // A regular file where the log's folder should be: the file cannot be made.
  const fs::path blocker = folder_ / "not_a_folder";
  std::ofstream(blocker) << "x";
  const fs::path unwritable = blocker / "explorer.log";
  ASSERT_TRUE(
      uni::log::initLogging(unwritable.string(), true, UniLogSeverityLevel::info, 52428800, false, "", 0, 0, ""));
  testing::internal::CaptureStderr();
  EXPECT_NO_THROW({
    UNI_LOG(TEST_LOG, error) << "lost";
    UNI_LOG(TEST_LOG, error) << "lost again";
  });
  const std::string reported = testing::internal::GetCapturedStderr();
  const auto first = reported.find(unwritable.string());
  ASSERT_NE(first, std::string::npos) << reported;
  EXPECT_EQ(reported.find(unwritable.string(), first + 1), std::string::npos) << reported;
}

TEST_F(LogFile, AFullDiskIsReportedOnce) {
  // The device that answers every write with "no space left".
  ASSERT_TRUE(uni::log::initLogging("/dev/full", true, UniLogSeverityLevel::info, 52428800, false, "", 0, 0, ""));
  testing::internal::CaptureStderr();
  EXPECT_NO_THROW({
    for (int i = 0; i < 3; ++i) UNI_LOG(TEST_LOG, error) << "lost " << i;
  });
  const std::string reported = testing::internal::GetCapturedStderr();
  const auto first = reported.find("/dev/full");
  ASSERT_NE(first, std::string::npos) << reported;
  EXPECT_EQ(reported.find("/dev/full", first + 1), std::string::npos) << reported;
}

TEST_F(LogFile, AForwarderGetsEveryRecordAsItsBareMessage) {
  auto receiver = std::make_shared<CollectingReceiver>();
  std::weak_ptr<CollectingReceiver> watched = receiver;
  auto handle = uni::log::addForwarderSink(receiver);
  ASSERT_TRUE(handle);
  receiver.reset();
  UNI_LOG(TEST_LOG, scope) << "entering scope";
  THREAD_CHANNEL_LOG(trace) << "Thread 'x': starting execution...";

  auto kept = watched.lock();
  ASSERT_TRUE(kept) << "the sink keeps its receiver alive";
  const auto records = kept->records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].channel, "TEST_LOG");
  EXPECT_EQ(records[0].severity, UniLogSeverityLevel::scope);
  EXPECT_EQ(records[0].message, "entering scope");
  EXPECT_EQ(records[1].channel, "UNI_THREAD");
  EXPECT_EQ(records[1].severity, UniLogSeverityLevel::trace);
  EXPECT_EQ(records[1].message, "Thread 'x': starting execution...");
  kept.reset();

  uni::log::removeForwarderSink(handle);
  handle.reset();
  EXPECT_TRUE(watched.expired()) << "a removed sink lets its receiver go";
  uni::log::removeForwarderSink(nullptr);
}

TEST(SeverityFilterInstance, ASecondCreationIsRefused) {
  ASSERT_TRUE(uni::log::prepareLogging());
  ASSERT_NE(uni::log::SeverityFilter::instance(), nullptr);
  EXPECT_THROW(
      {
        try {
          uni::log::SeverityFilter::CreateInstance();
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "CreateInstance called more than once.");
          throw;
        }
      },
      std::runtime_error);
  EXPECT_TRUE(uni::log::prepareLogging()) << "preparing again is harmless";
}

}  // namespace
