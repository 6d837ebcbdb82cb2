// The configuration editor on files in a scratch folder: the built-in
// template, the logger settings, demo files, comments and the layout of a
// saved file, and what happens to a file it cannot accept.
#include "exq/korva_cfg_handler.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "exq_log.h"
#include "scratch_folder.h"
#include "xpugi/serialize.h"
#include "xpugi/text.h"
#include "xpugi/xpath.h"

namespace exq {
namespace {

using exq_test::readFile;
using exq_test::writeFile;

// The template as the list of its nodes: "path" for an element with element
// children or none, "path=text" for one holding a text, "path#comment" for a
// comment, in document order below the root.
void outline(const pugi::xml_node& parent, const std::string& path, std::vector<std::string>& lines) {
  // Whitespace between elements never shows up here: pugixml drops text nodes of blanks only
  // unless parse_ws_pcdata is set, so the template's indentation adds no lines. Loose text beside
  // other children matches neither branch and is left out.
  for (pugi::xml_node node : parent.children()) {
    if (node.type() == pugi::node_comment) {
      // A comment has no name of its own, so it is listed under the path of the element that holds
      // it, as in "Definition/Logger#...". The text goes in untrimmed, so a trailing blank in the
      // template counts in the comparison.
      lines.push_back(path + "#" + node.value());
    } else if (node.type() == pugi::node_element) {
      // The caller passes an empty path for the root, so its children start without a slash:
      // "Definition", then "Definition/Logger" one level down.
      const std::string here = path.empty() ? node.name() : path + "/" + node.name();
      const pugi::xml_node first = node.first_child();
      // Only a single text child gives the "path=text" form. With a comment beside the text, the
      // element would go to the other branch and its text would not be listed.
      if (first && first.type() == pugi::node_pcdata && !first.next_sibling()) {
        lines.push_back(here + "=" + first.value());
      } else {
        // The element's own line is added before the recursion, which keeps document order. For an
        // element without children the recursion adds nothing, so the bare path is all that
        // remains.
        lines.push_back(here);
        outline(node, here, lines);
      }
    }
  }
}

// The template's content as the documentation of the configuration lists it.
const std::vector<std::string> kTemplateOutline = {
    "Definition",
    "Definition#This section contains In-XML-help and Information about how to read the section Configuration ",
    "Definition#This section is not evaluated/used by the software and serves only documentation purposes ",
    "Definition/Logger",
    "Definition/Logger/LogLevel",
    "Definition/Logger/LogLevel/ID0=LogKernelCalls",
    "Definition/Logger/LogLevel/ID1=LogDeveloperDebug",
    "Definition/Logger/LogLevel/ID2=LogFuncCalls",
    "Definition/Logger/LogLevel/ID3=LogCommand",
    "Definition/Logger/LogLevel/ID4=LogOnWarning",
    "Definition/Logger/LogLevel/ID5=LogOnError",
    "Definition/Logger/LogLevel/ID6=LogOff",
    "Definition/Logger/LogType",
    "Definition/Logger/LogType/ID0=Normal",
    "Definition/Logger/LogType#Asynchronous, with OS-Write-Caching ",
    "Definition/Logger/LogType/ID1=FailSafe",
    "Definition/Logger/LogType#Synchronous, with OS-Write-Caching (slower, but helps on App-Crashes) ",
    "Definition/Logger/LogType/ID2=CrashSafe",
    "Definition/Logger/LogType#Synchronous, no OS-Caching (very slow, all data immediately flushed to HDD-Buffer) ",
    "Definition/Logger/LogAppend",
    "Definition/Logger/LogAppend/ID0=Append",
    "Definition/Logger/LogAppend/ID1=Overwrite",
    "Definition/ParamUpdate",
    "Definition/ParamUpdate/ForceUpdateChannel",
    "Definition/ParamUpdate/ForceUpdateChannel/ID0=False",
    "Definition/ParamUpdate/ForceUpdateChannel/ID1=True",
    "Definition/ParamUpdate/ForceUpdateAcquisition",
    "Definition/ParamUpdate/ForceUpdateAcquisition/ID0=False",
    "Definition/ParamUpdate/ForceUpdateAcquisition/ID1=True",
    "Definition/Misc",
    "Definition/Misc/CacheMergeResult",
    "Definition/Misc/CacheMergeResult/ID0=True",
    "Definition/Misc/CacheMergeResult#Default setting. Boarddata is precached for faster startup ",
    "Definition/Misc/CacheMergeResult/ID1=False",
    "Definition/Misc/CacheMergeResult#no precaching, failsafe ",
    "Definition/Misc/ResultType",
    "Definition/Misc/ResultType#Verbosity level of configuration result xml",
    "Definition/Misc/ResultType/ID0=Verbose",
    "Definition/Misc/ResultType#Default setting. All results, even OK, are logged",
    "Definition/Misc/ResultType/ID1=Terse",
    "Definition/Misc/ResultType#Terse output. Only errors and warnings are logged",
    "Configuration",
    "Configuration#The actual configuration section ",
    "Configuration#This section is actually used by the software ",
    "Configuration/Logger",
    "Configuration/Logger/LogLevel=LogOnError",
    "Configuration/Logger/LogType=Normal",
    "Configuration/Logger/LogAppend=Append",
    "Configuration/Logger#LogFile can either be: ",
    "Configuration/Logger#nothing -> file will be put in AllUsers/Documents with automated filename ",
    "Configuration/Logger#a singe Filename-> will be put in AllUsers/Documents ",
    "Configuration/Logger#just a Path -> will be put in the path with an automated filename ",
    "Configuration/Logger#full qualified path/filename -> will be put exactly there ",
    "Configuration/Logger/LogFile=VeMaKorva_Dev.Log",
    "Configuration/Logger/CmdLogFile=VeMaKorva.log",
    "Configuration/Logger/LogFileRotationSize=104857600",
    "Configuration/Logger/CmdLogFileRotationSize=104857600",
    "Configuration/ParamUpdate",
    "Configuration/ParamUpdate/ForceUpdateChannel=False",
    "Configuration/ParamUpdate/ForceUpdateAcquisition=False",
    "Configuration/Misc",
    "Configuration/Misc/ResultType=Verbose",
    "Configuration/Simulation",
    "Configuration/Simulation#SimulationMode Setting:",
    "Configuration/Simulation# SIMMODE_NORMAL: Simulate if no physical boards are detected",
    "Configuration/Simulation# SIMMODE_OFF   : Don't simulate anything",
    "Configuration/Simulation# SIMMODE_FORCE : Always use simulation",
    "Configuration/Simulation/SimulationMode=SIMMODE_NORMAL",
    "Configuration/Simulation# deprecated: old simulation switch for compatibility. Values are: true, false, force ",
    "Configuration/Simulation/Enabled=true",
    "Configuration/Simulation/SimulatedEnclosures",
    "Configuration/Simulation/SimulatedEnclosures#Enclosure simulation info",
    "Configuration/Simulation/SimulatedBoards",
    "Configuration/Simulation/SimulatedBoards#set Peak Scale of AI simulated Signals to a %-Level of full scale ",
    "Configuration/Simulation/SimulatedBoards/AIScale=80",
    "Configuration/Simulation/SimulatedBoards#Simulated Boards will be added to the system in the sequence of their "
    "definition (by ID) ",
    "Configuration/Simulation/SimulatedBoards#When using simulated Boards, physical boards won't be used ",
};

// Ends in a slash so that an element name can be appended directly. Callers wrap it in std::string
// first, because two character pointers cannot be added.
const char* const kLogger = "/vmpxi_api_config/Configuration/Logger/";

std::string textAt(pugi::xml_document& document, const std::string& path) {
  return xpugi::getChildText(xpugi::selectNode(document, path).node());
}

// The template with one element's text changed, as a file.
std::string templateWith(const exq_test::ScratchFolder& folder, const std::string& path, const std::string& value) {
  pugi::xml_document document;
  // parse_default leaves comments out, so parse_comments is needed for the written file to keep
  // those of the template.
  EXPECT_TRUE(document.load_string(kKorvaCfgTemplate, pugi::parse_default | pugi::parse_comments));
  // The path has to name an element that exists, since set on an empty node changes nothing. An
  // empty value is allowed and leaves the element with an empty text.
  xpugi::selectNode(document, path).node().text().set(value.c_str());
  // The name is fixed, so a second call with the same folder overwrites the first file. Tests that
  // loop over values have to load each file before they ask for the next.
  const std::string file = folder.file("vmpxi_api_config.xml");
  EXPECT_TRUE(document.save_file(file.c_str()));
  return file;
}

// GoogleTest builds a new fixture for each test, so no file or loaded document carries over from
// one test to another. Within one test the handler is shared, and loops have to reload to get back
// to a known document.
class ConfigurationEditor : public ::testing::Test {
 protected:
  exq_test::ScratchFolder folder;
  KorvaCfgHandler handler;
};

TEST_F(ConfigurationEditor, TheTemplateHoldsTheDocumentedNodes) {
  pugi::xml_document document;
  // parse_declaration is needed here: without it the XML declaration would be dropped and the
  // first child would be the root element.
  const pugi::xml_parse_result parsed =
      document.load_string(kKorvaCfgTemplate, pugi::parse_default | pugi::parse_comments | pugi::parse_declaration);
  ASSERT_TRUE(parsed) << parsed.description();
  const pugi::xml_node declaration = document.first_child();
  ASSERT_EQ(declaration.type(), pugi::node_declaration);
  EXPECT_STREQ(declaration.attribute("version").value(), "1.0");
  EXPECT_STREQ(declaration.attribute("encoding").value(), "UTF-8");
  // The outline starts below the root and so does not contain its name, which is why the name is
  // compared separately.
  EXPECT_STREQ(document.document_element().name(), "vmpxi_api_config");
  std::vector<std::string> lines;
  outline(document.document_element(), "", lines);
  // The whole list is compared, in order. A node or comment added to the template, removed or
  // moved needs the same change in kTemplateOutline.
  EXPECT_EQ(lines, kTemplateOutline);
  // The handler falls back on this template when it cannot use a file, so the template has to pass
  // the check that files are put through.
  EXPECT_TRUE(KorvaCfgCheck().check(document));
}

TEST_F(ConfigurationEditor, TheTemplatesLoggerSettings) {
  // Loading a file that does not exist still succeeds and puts the template in memory. Other tests
  // use the same call to start from the plain template.
  ASSERT_TRUE(handler.loadConfiguration(folder.file("missing.xml")));
  LoggerSettings settings;
  ASSERT_TRUE(handler.getLoggerConfig(&settings));
  EXPECT_EQ(settings.logLevel, "LogOnError");
  EXPECT_EQ(settings.logType, "Normal");
  EXPECT_EQ(settings.logAppend, "Append");
  EXPECT_EQ(settings.cmdLogFile, "VeMaKorva.log");
  EXPECT_EQ(settings.logFileRotationSize, 104857600u);
  EXPECT_EQ(settings.cmdLogFileRotationSize, 104857600u);
  // The choices equal the texts under Definition/Logger/LogLevel, from ID0 to ID6 and in that
  // order, while the current values above equal those under Configuration/Logger.
  EXPECT_EQ(settings.logLevelChoices, (std::vector<std::string>{"LogKernelCalls", "LogDeveloperDebug", "LogFuncCalls",
                                                                "LogCommand", "LogOnWarning", "LogOnError", "LogOff"}));
  EXPECT_EQ(settings.logTypeChoices, (std::vector<std::string>{"Normal", "FailSafe", "CrashSafe"}));
  EXPECT_EQ(settings.logAppendChoices, (std::vector<std::string>{"Append", "Overwrite"}));
  EXPECT_FALSE(handler.getLoggerConfig(nullptr));
  // Read again into the same settings, as a second start of the local
  // system does: each choice once.
  ASSERT_TRUE(handler.getLoggerConfig(&settings));
  EXPECT_EQ(settings.logTypeChoices, (std::vector<std::string>{"Normal", "FailSafe", "CrashSafe"}));
  EXPECT_EQ(settings.logAppendChoices, (std::vector<std::string>{"Append", "Overwrite"}));
  // Were the second read to append to the lists, this would be 14.
  EXPECT_EQ(settings.logLevelChoices.size(), 7u);
}

TEST_F(ConfigurationEditor, RotationSizesAsTheyAreRead) {
  // Each pair is the text in the file and the size read from it. Blanks around the number and a
  // plus sign are accepted, and "-1" wraps round to the largest 64-bit value. Text that is no
  // number, has something after it, or exceeds the range gives 104857600: "18446744073709551615"
  // still fits, one more does not.
  const std::vector<std::pair<std::string, std::uint64_t>> cases = {
      {"abc", 104857600},
      {"-1", std::numeric_limits<std::uint64_t>::max()},
      {"+5", 5},
      {" 42 ", 42},
      {"", 104857600},
      {"18446744073709551615", std::numeric_limits<std::uint64_t>::max()},
      {"18446744073709551616", 104857600},
      {"12k", 104857600},
      {"--1", 104857600},
  };
  for (const auto& [value, expected] : cases) {
    // Only LogFileRotationSize is changed, so the command log's size, compared at the end of the
    // loop, shows that the two are read independently.
    const std::string file = templateWith(folder, std::string(kLogger) + "LogFileRotationSize", value);
    ASSERT_TRUE(handler.loadConfiguration(file));
    // Without this, the rows that expect 104857600 could pass for the wrong reason: a rejected
    // file would bring in the template, which holds the same number.
    ASSERT_TRUE(handler.fallbackReason().empty()) << handler.fallbackReason();
    LoggerSettings settings;
    ASSERT_TRUE(handler.getLoggerConfig(&settings));
    // The quotes in the message make the blanks of " 42 " and the empty text visible when a row
    // fails.
    EXPECT_EQ(settings.logFileRotationSize, expected) << "'" << value << "'";
    EXPECT_EQ(settings.cmdLogFileRotationSize, 104857600u);
  }
}

// The developer log's name is the command log's with "_Dev" put before the last dot:
// "/var/log/a.b.log" gives "/var/log/a.b_Dev.log", and the earlier dot stays. A name that is
// empty, has no extension, ends in a slash or has nothing before its dot is not taken, and both
// template names stay.
TEST_F(ConfigurationEditor, LogFileNamesFromTheCommandLog) {
  // cmdLogFile, then LogFile and CmdLogFile as written over the template's.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"logs/Cmd.txt", "logs/Cmd_Dev.txt", "logs/Cmd.txt"},
      {"VeMaKorva.log", "VeMaKorva_Dev.log", "VeMaKorva.log"},
      {"/var/log/a.b.log", "/var/log/a.b_Dev.log", "/var/log/a.b.log"},
      {"NoExt", "VeMaKorva_Dev.Log", "VeMaKorva.log"},
      {"", "VeMaKorva_Dev.Log", "VeMaKorva.log"},
      {"logs/", "VeMaKorva_Dev.Log", "VeMaKorva.log"},
      {".log", "VeMaKorva_Dev.Log", "VeMaKorva.log"},
  };
  for (const auto& [cmdLogFile, logFile, written] : cases) {
    // The reload brings the template's names back. Without it the "NoExt" row would still find
    // "/var/log/a.b.log" from the row before.
    ASSERT_TRUE(handler.loadConfiguration(folder.file("missing.xml")));
    LoggerSettings settings;
    settings.cmdLogFile = cmdLogFile;
    settings.logLevel = "LogOff";
    settings.logFileRotationSize = 7;
    // The largest value shows that the size is written as an unsigned number: the text has to be
    // 18446744073709551615, not -1.
    settings.cmdLogFileRotationSize = std::numeric_limits<std::uint64_t>::max();
    ASSERT_TRUE(handler.setLoggerConfig(&settings));
    EXPECT_EQ(textAt(handler.document(), std::string(kLogger) + "LogFile"), logFile) << cmdLogFile;
    EXPECT_EQ(textAt(handler.document(), std::string(kLogger) + "CmdLogFile"), written) << cmdLogFile;
    // This holds in the rows with an unusable file name too: such a name does not keep the other
    // settings from being written.
    EXPECT_EQ(textAt(handler.document(), std::string(kLogger) + "LogLevel"), "LogOff");
    EXPECT_EQ(textAt(handler.document(), std::string(kLogger) + "LogFileRotationSize"), "7");
    EXPECT_EQ(textAt(handler.document(), std::string(kLogger) + "CmdLogFileRotationSize"), "18446744073709551615");
  }
}

TEST_F(ConfigurationEditor, EmptySettingsLeaveWhatTheDocumentHolds) {
  ASSERT_TRUE(handler.loadConfiguration(folder.file("missing.xml")));
  // The texts of new settings are empty, and an empty text means "leave as it is". Only logType is
  // filled in below, so LogLevel and LogAppend have to keep the template's values.
  LoggerSettings settings;
  settings.logType = "CrashSafe";
  ASSERT_TRUE(handler.setLoggerConfig(&settings));
  EXPECT_EQ(textAt(handler.document(), std::string(kLogger) + "LogLevel"), "LogOnError");
  EXPECT_EQ(textAt(handler.document(), std::string(kLogger) + "LogAppend"), "Append");
  EXPECT_EQ(textAt(handler.document(), std::string(kLogger) + "LogType"), "CrashSafe");
  EXPECT_FALSE(handler.setLoggerConfig(nullptr));
  // Runs after both calls, so the document has to be valid after the partial write and after the
  // refused null pointer.
  EXPECT_TRUE(KorvaCfgCheck().check(handler.document()));
}

TEST_F(ConfigurationEditor, ADemoFileOfAnotherRootChangesNothing) {
  ASSERT_TRUE(handler.loadConfiguration(folder.file("missing.xml")));
  // The whole document is kept as text, so that even a half-done merge would show as a difference.
  const std::string before = xpugi::toString(handler.document(), false);
  // In turn: well-formed but with SimulatedBoards as its root instead of Simulation, the right
  // root but never closed, and an empty file.
  const std::vector<std::string> files = {"<SimulatedBoards><AIScale>10</AIScale></SimulatedBoards>",
                                          "<Simulation><SimulatedBoards>", ""};
  for (const std::string& content : files) {
    writeFile(folder.file("demo.xml"), content);
    EXPECT_FALSE(handler.loadSimulationConfig(folder.file("demo.xml"))) << content;
    EXPECT_EQ(xpugi::toString(handler.document(), false), before);
  }
  EXPECT_FALSE(handler.loadSimulationConfig(folder.file("absent.xml")));
}

TEST_F(ConfigurationEditor, ADemoFileKeepsTheSimulationModeUnlessItBringsOne) {
  const std::string simulation = "/vmpxi_api_config/Configuration/Simulation/";
  // SIMMODE_FORCE differs from the template's SIMMODE_NORMAL, so the test can tell a mode that was
  // kept from one reset to the template's.
  const std::string file =
      templateWith(folder, "/vmpxi_api_config/Configuration/Simulation/SimulationMode", "SIMMODE_FORCE");
  ASSERT_TRUE(handler.loadConfiguration(file));
  // This demo brings one board and nothing else: no mode, no enclosures and no AIScale.
  writeFile(folder.file("demo.xml"),
            "<Simulation><SimulatedBoards><ID0><EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>"
            "<FWRevision>0010</FWRevision><SerialNumber>S</SerialNumber></ID0></SimulatedBoards></Simulation>");
  ASSERT_TRUE(handler.loadSimulationConfig(folder.file("demo.xml")));
  pugi::xml_document& document = handler.document();
  EXPECT_EQ(textAt(document, simulation + "SimulationMode"), "SIMMODE_FORCE");
  EXPECT_EQ(textAt(document, simulation + "Enabled"), "true");
  // The demo's SimulatedBoards has no AIScale, yet the value 80 is still there beside the new
  // board, so the section is not simply swapped for the demo's.
  EXPECT_EQ(textAt(document, simulation + "SimulatedBoards/AIScale"), "80");
  EXPECT_EQ(textAt(document, simulation + "SimulatedBoards/ID0/SerialNumber"), "S");
  // The step "*" matches elements only, so the comment that the template has in this section does
  // not count.
  EXPECT_EQ(xpugi::selectNodes(document, simulation + "SimulatedEnclosures/*").size(), 0u);
  EXPECT_TRUE(KorvaCfgCheck().check(document)) << "the next load would not accept it";

  // The second demo is loaded over the result of the first. It brings its own mode and scale but
  // no board, so the values have to be replaced and the first demo's ID0 has to go.
  writeFile(folder.file("demo.xml"),
            "<Simulation><SimulationMode>SIMMODE_OFF</SimulationMode><SimulatedEnclosures/>"
            "<SimulatedBoards><AIScale>50</AIScale></SimulatedBoards></Simulation>");
  ASSERT_TRUE(handler.loadSimulationConfig(folder.file("demo.xml")));
  // The count matters as well as the text: a mode appended beside the old one would leave two
  // elements, and reading one text might not reveal it.
  EXPECT_EQ(xpugi::selectNodes(document, simulation + "SimulationMode").size(), 1u);
  EXPECT_EQ(textAt(document, simulation + "SimulationMode"), "SIMMODE_OFF");
  EXPECT_EQ(xpugi::selectNodes(document, simulation + "SimulatedBoards/AIScale").size(), 1u);
  EXPECT_EQ(textAt(document, simulation + "SimulatedBoards/AIScale"), "50");
  EXPECT_EQ(xpugi::selectNodes(document, simulation + "SimulatedBoards/ID0").size(), 0u);
}

TEST_F(ConfigurationEditor, TheDemoDocumentAsTextOrFile) {
  ASSERT_TRUE(handler.loadConfiguration(folder.file("missing.xml")));
  std::string demo;
  // An empty path asks for the text only, and the scratch folder has to stay empty.
  ASSERT_TRUE(handler.saveSimulationConfig("", &demo));
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
  pugi::xml_document parsed;
  ASSERT_TRUE(parsed.load_string(demo.c_str())) << demo;
  // Simulation is the root here, without the configuration around it, which is the form that
  // loadSimulationConfig accepts.
  EXPECT_STREQ(parsed.document_element().name(), "Simulation");
  EXPECT_EQ(xpugi::getChildText(xpugi::selectNode(parsed, "/Simulation/SimulatedBoards/AIScale").node()), "80");
  EXPECT_TRUE(xpugi::selectNode(parsed, "/Simulation/SimulatedEnclosures"));

  const std::string file = folder.file("demo.xml");
  // The reverse of the call above: with a path given, the pointer for the text may be null.
  ASSERT_TRUE(handler.saveSimulationConfig(file, nullptr));
  pugi::xml_document saved;
  ASSERT_TRUE(saved.load_file(file.c_str()));
  // Both sides were parsed with the same default options before being compared, so differences in
  // indentation or declaration between text and file do not matter.
  EXPECT_EQ(xpugi::toString(saved, false), xpugi::toString(parsed, false));
  // Missing folders are not created on the way; the save reports failure instead.
  EXPECT_FALSE(handler.saveSimulationConfig(folder.file("no/such/folder/demo.xml"), nullptr));
}

TEST_F(ConfigurationEditor, CommentsSurviveAndTheSavedFileIsTabIndented) {
  const std::string file = folder.file("vmpxi_api_config.xml");
  std::string content = kKorvaCfgTemplate;
  // The first "<Misc>" is the one in Definition, which comes before Configuration. The 6 is the
  // length of that tag, which is put back after the new comment.
  content.replace(content.find("<Misc>"), 6, "<!--kept by the user--><Misc>");
  writeFile(file, content);
  ASSERT_TRUE(handler.loadConfiguration(file));
  ASSERT_TRUE(handler.fallbackReason().empty());
  const std::string saved = folder.file("saved.xml");
  ASSERT_TRUE(handler.saveConfiguration(saved));
  const std::string written = readFile(saved);
  // rfind with position 0 can match only at the very start, so this tests how the file begins. The
  // declaration is written without the template's encoding, and each level is indented by one tab.
  EXPECT_EQ(written.rfind("<?xml version=\"1.0\"?>\n<vmpxi_api_config>\n\t<Definition>\n\t\t<!--", 0), 0u)
      << written.substr(0, 120);
  EXPECT_NE(written.find("<!--kept by the user-->"), std::string::npos);
  // This can match only the Logger in Configuration: in Definition, LogLevel holds ID elements
  // instead of a text.
  EXPECT_NE(written.find("\n\t\t<Logger>\n\t\t\t<LogLevel>LogOnError</LogLevel>"), std::string::npos);
  EXPECT_FALSE(handler.saveConfiguration(folder.file("no/such/folder/c.xml")));
}

// One file content that the handler must turn down, with the words its reason has to contain.
struct Unaccepted {
  // Becomes the last part of the test's name, where GoogleTest allows only letters, digits and
  // underscores, and has to be different for each entry.
  const char* what;
  const char* content;
  // Only a part of the expected reason, searched for in both fallbackReason and the warning.
  const char* reason;
};

class UnacceptedConfiguration : public ::testing::TestWithParam<Unaccepted> {};

TEST_P(UnacceptedConfiguration, IsKeptBesideTheFirstSaveOverIt) {
  exq_test::ScratchFolder folder;
  exq_test::ExqLog log;
  const std::string file = folder.file("vmpxi_api_config.xml");
  writeFile(file, GetParam().content);
  // A backup is already there, so the test also shows that the rejected file replaces an older
  // copy instead of being given up for it.
  writeFile(file + ".bak", "an older backup");
  KorvaCfgHandler handler;
  // A file that is turned down does not make the load fail: the result is true, and only
  // fallbackReason tells that the template is in use.
  ASSERT_TRUE(handler.loadConfiguration(file));
  EXPECT_EQ(handler.path(), file);
  EXPECT_NE(handler.fallbackReason().find(GetParam().reason), std::string::npos) << handler.fallbackReason();
  const std::vector<std::string> warnings = log.warnings();
  // One warning has to carry everything the user needs: the file, the reason and the place where
  // the backup will go. The size is asserted first because the lines below index into the list.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("'" + file + "'"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find(GetParam().reason), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find("'" + file + ".bak'"), std::string::npos) << warnings[0];
  // The template in memory: the user's settings reach the disk only with a
  // save, and the rejected file is not lost by it.
  LoggerSettings settings;
  ASSERT_TRUE(handler.getLoggerConfig(&settings));
  EXPECT_EQ(settings.cmdLogFile, "VeMaKorva.log");
  // The load itself must not touch the file; it is replaced only by the save that follows.
  EXPECT_EQ(readFile(file), GetParam().content);

  ASSERT_TRUE(handler.saveConfiguration(file));
  // The copy has to be made before the new content is written, or the backup would hold the
  // template instead of the user's text.
  EXPECT_EQ(readFile(file + ".bak"), GetParam().content);
  KorvaCfgHandler again;
  ASSERT_TRUE(again.loadConfiguration(file));
  EXPECT_TRUE(again.fallbackReason().empty()) << again.fallbackReason();
  // Only the first save backs up: the second must not put the template it
  // wrote over the rejected file's copy.
  ASSERT_TRUE(handler.saveConfiguration(file));
  EXPECT_EQ(readFile(file + ".bak"), GetParam().content);
}

// The three cases stop at different stages. The first two cannot be parsed, one for its unclosed
// elements and one for having no content at offset 0. The last is well-formed but holds
// SIMMODE_ON, which is none of the three modes the template names, and so fails the check.
INSTANTIATE_TEST_SUITE_P(
    Files, UnacceptedConfiguration,
    ::testing::Values(Unaccepted{"malformed", "<vmpxi_api_config><Definition>", "not well-formed at offset"},
                      Unaccepted{"empty", "", "not well-formed at offset 0"},
                      Unaccepted{"failing",
                                 "<vmpxi_api_config><Configuration><Simulation><SimulationMode>SIMMODE_ON"
                                 "</SimulationMode></Simulation></Configuration></vmpxi_api_config>",
                                 "failed the check"}),
    [](const ::testing::TestParamInfo<Unaccepted>& info) { return std::string(info.param.what); });

// Documents as users write them for the library, with only the sections
// they need: every value they hold is kept, the template gives the rest,
// and the save keeps the file as it was beside it.
TEST_F(ConfigurationEditor, APartialDocumentKeepsItsValuesAndGetsTheRest) {
  // Also serves as a marker further down: a case whose configuration contains this text gets the
  // additional comparisons of the board.
  const std::string board =
      "<ID0><KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
      "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber></ID0>";
  // The last four fields are the texts expected in the saved file. SimulationMode and Enabled are
  // filled in as a pair: a document with one of them does not get the template's value for the
  // other, hence the empty strings, and a document with neither gets SIMMODE_NORMAL and true. An
  // empty Logger gets all its values from the template, but a LogFile that is present and empty
  // stays empty.
  const struct {
    const char* what;
    std::string configuration;
    const char* mode;
    const char* enabled;
    const char* logLevel;
    const char* logFile;
  } cases[] = {
      {"simulation only",
       "<Simulation><SimulationMode>SIMMODE_FORCE</SimulationMode><SimulatedEnclosures><ID0><KEY EncName='01FFFFF0'/>"
       "</ID0></SimulatedEnclosures><SimulatedBoards>" +
           board + "</SimulatedBoards></Simulation>",
       "SIMMODE_FORCE", "", "LogOnError", "VeMaKorva_Dev.Log"},
      {"the old switch only",
       "<Simulation><Enabled>force</Enabled><SimulatedBoards>" + board + "</SimulatedBoards></Simulation>", "", "force",
       "LogOnError", "VeMaKorva_Dev.Log"},
      {"an empty logger and an empty log file",
       "<Logger/><Simulation><SimulationMode>SIMMODE_OFF</SimulationMode></Simulation>"
       "<Misc><ResultType>Terse</ResultType></Misc>",
       "SIMMODE_OFF", "", "LogOnError", "VeMaKorva_Dev.Log"},
      {"a logger of its own", "<Logger><LogLevel>LogCommand</LogLevel><LogFile></LogFile></Logger>", "SIMMODE_NORMAL",
       "true", "LogCommand", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a folder of its own, so a backup found there can only come from that case's
    // save.
    exq_test::ScratchFolder scratch;
    const std::string file = scratch.file("vmpxi_api_config.xml");
    const std::string original =
        "<vmpxi_api_config><Configuration>" + c.configuration + "</Configuration></vmpxi_api_config>";
    writeFile(file, original);
    KorvaCfgHandler partial;
    ASSERT_TRUE(partial.loadConfiguration(file));
    // A partial document is not a rejected one, so there is no fallback reason. The save still
    // makes a backup, because the completed document differs from what the user wrote.
    EXPECT_TRUE(partial.fallbackReason().empty()) << partial.fallbackReason();
    ASSERT_TRUE(partial.saveConfiguration(file));
    EXPECT_EQ(readFile(file + ".bak"), original);

    pugi::xml_document saved;
    ASSERT_TRUE(saved.load_file(file.c_str()));
    EXPECT_TRUE(KorvaCfgCheck().check(saved));
    const pugi::xml_node configuration = saved.child("vmpxi_api_config").child("Configuration");
    const pugi::xml_node simulation = configuration.child("Simulation");
    EXPECT_EQ(xpugi::getChildText(simulation.child("SimulationMode")), c.mode);
    EXPECT_EQ(xpugi::getChildText(simulation.child("Enabled")), c.enabled);
    EXPECT_EQ(xpugi::getChildText(configuration.child("Logger").child("LogLevel")), c.logLevel);
    EXPECT_EQ(xpugi::getChildText(configuration.child("Logger").child("LogFile")), c.logFile);
    if (c.configuration.find(board) != std::string::npos) {
      const pugi::xml_node entry = simulation.child("SimulatedBoards").child("ID0");
      EXPECT_STREQ(entry.child("KEY").attribute("FeatureSet").value(), "00000000");
      EXPECT_EQ(xpugi::getChildText(entry.child("SlotNumber")), "2");
      // The user's SimulatedBoards has no AIScale, so the template's value is added next to the
      // board: sections are completed inside and not only when they are absent.
      EXPECT_EQ(xpugi::getChildText(simulation.child("SimulatedBoards").child("AIScale")), "80");
    }
    if (c.configuration.find("Terse") != std::string::npos) {
      EXPECT_EQ(xpugi::getChildText(configuration.child("Misc").child("ResultType")), "Terse");
    }
    // Read back as it was written: no second backup over the first.
    KorvaCfgHandler again;
    ASSERT_TRUE(again.loadConfiguration(file));
    EXPECT_TRUE(again.fallbackReason().empty());
  }
}

TEST_F(ConfigurationEditor, AMissingFileIsCreatedWithoutBackup) {
  exq_test::ExqLog log;
  const std::string file = folder.file("vmpxi_api_config.xml");
  ASSERT_TRUE(handler.loadConfiguration(file));
  EXPECT_EQ(handler.path(), file);
  // The reason is compared in full here, whereas the tests for unaccepted files look for a part of
  // it.
  EXPECT_EQ(handler.fallbackReason(), "not found");
  ASSERT_EQ(log.warnings().size(), 1u);
  EXPECT_NE(log.warnings()[0].find("not found"), std::string::npos);
  ASSERT_TRUE(handler.saveConfiguration(file));
  // The template was in use here too, but there was no earlier file to keep, so a fallback alone
  // must not lead to a backup.
  EXPECT_FALSE(std::filesystem::exists(file + ".bak"));
  KorvaCfgHandler again;
  ASSERT_TRUE(again.loadConfiguration(file));
  EXPECT_TRUE(again.fallbackReason().empty());
}

TEST_F(ConfigurationEditor, ARejectedFileThatCannotBeKeptIsNotOverwritten) {
  const std::string file = folder.file("vmpxi_api_config.xml");
  // The element is never closed, so the load turns the file down and the save has to back it up
  // first.
  writeFile(file, "<broken>");
  ASSERT_TRUE(handler.loadConfiguration(file));
  // A folder where the backup would go makes the copy fail.
  std::filesystem::create_directory(file + ".bak");
  // With something inside, the folder cannot be cleared away by a plain remove either, so the
  // backup's name stays taken.
  std::filesystem::create_directory(file + ".bak/inside");
  // Keeping the user's file comes before saving: when the copy fails, the save has to give up
  // before it writes anything.
  EXPECT_FALSE(handler.saveConfiguration(file));
  EXPECT_EQ(readFile(file), "<broken>");
}

}  // namespace
}  // namespace exq
