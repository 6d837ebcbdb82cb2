// Loading, saving and the logger settings of the API configuration document,
// and the demo files that hold its simulated system alone.
#include "exq/korva_cfg_handler.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

#include "exq_logger.h"
#include "uni/replace_file.h"
#include "xpugi/copy.h"
#include "xpugi/serialize.h"
#include "xpugi/text.h"

namespace exq {
namespace {
namespace fs = std::filesystem;

constexpr unsigned kConfigParseOptions = pugi::parse_default | pugi::parse_comments;

pugi::xml_node configurationSection(const pugi::xml_document& document, const char* name) {
  return document.child("vmpxi_api_config").child("Configuration").child(name);
}

std::string childText(const pugi::xml_node& parent, const char* name) {
  return xpugi::getChildText(parent.child(name));
}

// The child looked up, appended when missing; an empty text leaves what it
// held.
void writeChildText(pugi::xml_node parent, const char* name, const std::string& text) {
  pugi::xml_node child = parent.child(name);
  if (!child) child = parent.append_child(name);
  xpugi::setText(child, text);
}

// Unsigned 64-bit, a leading "-" negating modulo 2^64; false for anything
// that is not wholly such a number.
bool readSize(const std::string& text, std::uint64_t& value) {
  std::string_view digits = text;
  bool negate = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negate = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty() || digits.front() == '+' || digits.front() == '-') return false;
  std::uint64_t parsed = 0;
  const char* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, parsed);
  if (error != std::errc() || stop != end) return false;
  value = negate ? 0 - parsed : parsed;
  return true;
}

std::uint64_t sizeOf(const pugi::xml_node& logger, const char* name) {
  std::uint64_t value = kDefaultLogRotationSize;
  if (!readSize(childText(logger, name), value)) return kDefaultLogRotationSize;
  return value;
}

void appendChoices(const pugi::xml_node& list, std::vector<std::string>& choices) {
  for (pugi::xml_node choice : list.children())
    if (choice.type() == pugi::node_element) choices.push_back(xpugi::getChildText(choice));
}

// The command log as given and the developer log beside it
// ("VeMaKorva.log", "VeMaKorva_Dev.log"); both empty for a name without
// stem or extension.
std::pair<std::string, std::string> logFileNames(const std::string& cmdLogFile) {
  const fs::path command(cmdLogFile);
  const fs::path stem = command.stem();
  const fs::path extension = command.extension();
  if (stem.empty() || extension.empty()) return {};
  const fs::path developer = command.parent_path() / (stem.string() + "_Dev" + extension.string());
  return {command.string(), developer.string()};
}

// Tab-indented, through a temporary renamed over the file: a save that
// fails leaves the file as it was. Empty, or the failure as a user reads it.
std::string saveTabIndented(const pugi::xml_document& document, const std::string& path) {
  std::ostringstream text;
  document.save(text, "\t", pugi::format_indent, pugi::encoding_auto);
  if (const std::error_code error = uni::replaceFileContent(path, text.str())) return uni::saveFailureText(path, error);
  return {};
}

// A copy of the file through a temporary as well, so that an older backup
// stays whole until the new one is.
std::string backUp(const std::string& file, const std::string& backup) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return "'" + file + "' could not be read to keep it as '" + backup + "'";
  const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return "'" + file + "' could not be read to keep it as '" + backup + "'";
  if (const std::error_code error = uni::replaceFileContent(backup, content))
    return uni::saveFailureText(backup, error);
  return {};
}

bool sameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (fs::equivalent(a, b, ec)) return true;
  return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec) && !ec;
}

// Copies what `from` holds into `into`, element by element: an element is
// matched with the template's of the same name and position among its
// namesakes; the file's attributes and values replace the template's; what
// the template lacks is appended.
void overlay(pugi::xml_node into, const pugi::xml_node& from) {
  for (const pugi::xml_attribute& attribute : from.attributes()) {
    pugi::xml_attribute target = into.attribute(attribute.name());
    if (!target) target = into.append_attribute(attribute.name());
    target.set_value(attribute.value());
  }
  const auto holdsElements = [](const pugi::xml_node& node) {
    return static_cast<bool>(node.find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; }));
  };
  if (!holdsElements(from)) {
    // An empty section leaves the template's; a value (an empty one too)
    // is the file's text and comments in place of the template's.
    if (holdsElements(into)) return;
    xpugi::removeChildren(into);
    for (const pugi::xml_node& child : from.children()) into.append_copy(child);
    return;
  }
  std::map<std::string, int> seen;
  for (const pugi::xml_node& child : from.children()) {
    if (child.type() != pugi::node_element) continue;
    const int position = seen[child.name()]++;
    pugi::xml_node match;
    int found = 0;
    for (pugi::xml_node candidate : into.children(child.name()))
      if (found++ == position) {
        match = candidate;
        break;
      }
    if (match)
      overlay(match, child);
    else
      into.append_copy(child);
  }
}

// The template with the file's values over it. The mode's two switches mean
// the same, and the newer one wins: the template's are dropped when the
// file names either, so that the file's choice stays in force.
bool completeFromTemplate(const pugi::xml_document& file, pugi::xml_document& completed) {
  if (!completed.load_string(kKorvaCfgTemplate, kConfigParseOptions)) return false;
  const pugi::xml_node fileRoot = file.child("vmpxi_api_config");
  if (!fileRoot) return false;
  const pugi::xml_node fileSimulation = fileRoot.child("Configuration").child("Simulation");
  if (fileSimulation.child("SimulationMode") || fileSimulation.child("Enabled")) {
    pugi::xml_node simulation = completed.child("vmpxi_api_config").child("Configuration").child("Simulation");
    for (const char* name : {"SimulationMode", "Enabled"}) simulation.remove_child(name);
  }
  overlay(completed.child("vmpxi_api_config"), fileRoot);
  return true;
}

}  // namespace

bool KorvaCfgHandler::loadConfiguration(const std::string& path) {
  document_.reset();
  fallbackReason_.clear();
  unacceptedFile_.clear();
  const pugi::xml_parse_result parsed = document_.load_file(path.c_str(), kConfigParseOptions, pugi::encoding_auto);
  if (parsed.status == pugi::status_file_not_found) {
    fallbackReason_ = "not found";
  } else if (parsed.status == pugi::status_io_error || parsed.status == pugi::status_out_of_memory) {
    fallbackReason_ = std::string("not readable (") + parsed.description() + ")";
  } else if (!parsed) {
    fallbackReason_ = "not well-formed at offset " + std::to_string(parsed.offset) + " (" + parsed.description() + ")";
  } else if (!checker_.check(document_)) {
    // A document that holds only some sections (as a user writes one for
    // the library) keeps every value it holds; the template gives the
    // rest. The file is kept as it was at the next save all the same.
    pugi::xml_document completed;
    if (completeFromTemplate(document_, completed) && checker_.check(completed)) {
      document_.reset(completed);
      unacceptedFile_ = path;
      UNI_LOG(EXQ, info) << "loadConfiguration: '" << path
                         << "' lacks sections; the built-in template gives them and the next save keeps the file as '"
                         << path << ".bak'";
    } else {
      fallbackReason_ = "failed the check";
    }
  }
  if (!fallbackReason_.empty()) {
    document_.reset();
    if (!document_.load_string(kKorvaCfgTemplate, kConfigParseOptions)) {
      UNI_LOG(EXQ, error) << "loadConfiguration: the built-in template does not load";
      document_.reset();
      return false;
    }
    checker_.check(document_);
    if (parsed.status == pugi::status_file_not_found) {
      UNI_LOG(EXQ, warning) << "loadConfiguration: '" << path
                            << "' not found; the built-in template takes its place and the next save creates it";
    } else {
      unacceptedFile_ = path;
      UNI_LOG(EXQ, warning) << "loadConfiguration: '" << path << "' " << fallbackReason_
                            << "; the built-in template takes its place and the next save keeps the file as '" << path
                            << ".bak'";
    }
  }
  path_ = path;
  return true;
}

bool KorvaCfgHandler::saveConfiguration(const std::string& path) {
  problem_.clear();
  if (!unacceptedFile_.empty() && sameFile(path, unacceptedFile_)) {
    const std::string backup = unacceptedFile_ + ".bak";
    // A file that has gone since the load has nothing left to keep.
    if (std::error_code ec; fs::exists(unacceptedFile_, ec)) {
      problem_ = backUp(unacceptedFile_, backup);
      if (!problem_.empty()) {
        UNI_LOG(EXQ, error) << "saveConfiguration: " << problem_ << "; nothing is written";
        return false;
      }
      UNI_LOG(EXQ, warning) << "saveConfiguration: the file it replaces is kept as '" << backup << "'";
    }
    unacceptedFile_.clear();
  }
  problem_ = saveTabIndented(document_, path);
  if (!problem_.empty()) UNI_LOG(EXQ, error) << "saveConfiguration: " << problem_;
  return problem_.empty();
}

bool KorvaCfgHandler::getLoggerConfig(LoggerSettings* settings) const {
  if (!settings) return false;
  const pugi::xml_node definition = document_.child("vmpxi_api_config").child("Definition").child("Logger");
  // The choices are the document's, listed once however often they are
  // read into the same settings.
  settings->logLevelChoices.clear();
  settings->logTypeChoices.clear();
  settings->logAppendChoices.clear();
  if (definition) {
    appendChoices(definition.child("LogLevel"), settings->logLevelChoices);
    appendChoices(definition.child("LogType"), settings->logTypeChoices);
    appendChoices(definition.child("LogAppend"), settings->logAppendChoices);
  }
  const pugi::xml_node logger = configurationSection(document_, "Logger");
  settings->logLevel = childText(logger, "LogLevel");
  settings->logType = childText(logger, "LogType");
  settings->logAppend = childText(logger, "LogAppend");
  settings->cmdLogFile = childText(logger, "CmdLogFile");
  settings->logFileRotationSize = sizeOf(logger, "LogFileRotationSize");
  settings->cmdLogFileRotationSize = sizeOf(logger, "CmdLogFileRotationSize");
  return true;
}

bool KorvaCfgHandler::setLoggerConfig(const LoggerSettings* settings) {
  if (!settings) return false;
  const pugi::xml_node logger = configurationSection(document_, "Logger");
  if (!logger) return true;
  writeChildText(logger, "LogLevel", settings->logLevel);
  writeChildText(logger, "LogType", settings->logType);
  writeChildText(logger, "LogAppend", settings->logAppend);
  const auto [command, developer] = logFileNames(settings->cmdLogFile);
  writeChildText(logger, "LogFile", developer);
  writeChildText(logger, "CmdLogFile", command);
  writeChildText(logger, "LogFileRotationSize", std::to_string(settings->logFileRotationSize));
  writeChildText(logger, "CmdLogFileRotationSize", std::to_string(settings->cmdLogFileRotationSize));
  return true;
}

bool KorvaCfgHandler::loadSimulationConfig(const std::string& path) {
  problem_.clear();
  pugi::xml_document demo;
  const pugi::xml_parse_result parsed = demo.load_file(path.c_str());
  if (!parsed) {
    problem_ = "'" + path + "' cannot be read: " + parsed.description();
    UNI_LOG(EXQ, warning) << "loadSimulationConfig: " << problem_;
    return false;
  }
  const pugi::xml_node demoRoot = demo.document_element();
  if (std::string_view(demoRoot.name()) != "Simulation") {
    problem_ = "'" + path + "' holds no demo system (its root is '" + demoRoot.name() + "', not Simulation)";
    UNI_LOG(EXQ, warning) << "loadSimulationConfig: " << problem_;
    return false;
  }
  pugi::xml_node simulation = configurationSection(document_, "Simulation");
  if (!simulation) {
    UNI_LOG(EXQ, warning) << "loadSimulationConfig: the configuration has no simulation section";
    return false;
  }
  // The mode is the library's setting, not part of a demo system: it stays
  // unless the file brings its own.
  pugi::xml_document kept;
  for (const char* name : {"SimulationMode", "Enabled"})
    if (!demoRoot.child(name) && simulation.child(name)) kept.append_copy(simulation.child(name));
  const pugi::xml_node scale = simulation.child("SimulatedBoards").child("AIScale");
  if (scale) kept.append_copy(scale);

  xpugi::removeChildren(simulation);
  for (pugi::xml_node node : kept.children())
    if (std::string_view(node.name()) != "AIScale") simulation.append_copy(node);
  xpugi::appendChildCopies(simulation, demoRoot, true);
  // Both sections are required of the document; a demo file without one
  // would make the next load reject the whole document.
  for (const char* section : {"SimulatedEnclosures", "SimulatedBoards"})
    if (!simulation.child(section)) simulation.append_child(section);
  pugi::xml_node boards = simulation.child("SimulatedBoards");
  if (scale && !boards.child("AIScale")) boards.prepend_copy(kept.child("AIScale"));
  // What the check refuses here the next start would refuse as a whole:
  // the document stays as it was and the refusal is told.
  if (!checker_.check(document_)) {
    problem_ = "'" + path + "' cannot be used: " + checker_.refusal();
    UNI_LOG(EXQ, warning) << "loadSimulationConfig: " << problem_;
    return false;
  }
  return true;
}

bool KorvaCfgHandler::saveSimulationConfig(const std::string& path, std::string* text) {
  pugi::xml_document demo;
  pugi::xml_node root = demo.append_child("Simulation");
  const pugi::xml_node simulation = configurationSection(document_, "Simulation");
  for (const char* section : {"SimulatedEnclosures", "SimulatedBoards"})
    if (pugi::xml_node found = simulation.child(section)) root.append_copy(found);
  if (text) *text = xpugi::documentToString(demo, false);
  problem_.clear();
  if (path.empty()) return true;
  problem_ = saveTabIndented(demo, path);
  if (!problem_.empty()) UNI_LOG(EXQ, error) << "saveSimulationConfig: " << problem_;
  return problem_.empty();
}

std::unique_ptr<pugi::xml_document> KorvaCfgHandler::keepSimulationSection() const {
  auto kept = std::make_unique<pugi::xml_document>();
  if (const pugi::xml_node simulation = configurationSection(document_, "Simulation")) kept->append_copy(simulation);
  return kept;
}

void KorvaCfgHandler::restoreSimulationSection(const pugi::xml_document& kept) {
  const pugi::xml_node simulation = configurationSection(document_, "Simulation");
  const pugi::xml_node copy = kept.document_element();
  if (!simulation || !copy) return;
  pugi::xml_node configuration = simulation.parent();
  configuration.insert_copy_before(copy, simulation);
  configuration.remove_child(simulation);
}

void KorvaCfgHandler::checkAfterChange(const char* operation) {
  if (!checker_.check(document_))
    UNI_LOG(EXQ, warning) << operation << ": the configuration fails the check; the next load will not accept it";
}

}  // namespace exq
