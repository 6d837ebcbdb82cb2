#include "FuzzSequence.h"

#include <pugixml.hpp>
#include <string>
#include <vector>

#include "FuzzLibrary.h"
#include "vmpxi_api_codes.h"

namespace korva_fuzz {
namespace {

constexpr int kRequestsPerInput = 40;
// The longer steps (scan documents, virtual board, configuration change,
// acquisition) take 5 to 100 ms each under the sanitizers: a few per input,
// each at most once, or an input of repeated ones only measures the
// sanitizers.
constexpr int kLongStepsPerInput = 3;
// The request bytes (low seven bits) of a driver restart, where the
// sequence has them: one per input, as a restart (a stop and a start of the
// library on both opened boards) is the longest step of all.
constexpr int kRestartKind = 120;

// One (target, item, value) of a board's configuration document.
struct Setting {
  std::string target;
  std::string item;
  std::string value;
};

// The settings of both boards' configuration documents as they were after
// the open: "Acquisition/<section>/<item>" is target "BoardIdN/<section>",
// "Channel/<channel>/<item>" target "BoardIdN/<channel>".
const std::vector<Setting>& boardSettings() {
  static const std::vector<Setting> settings = [] {
    std::vector<Setting> found;
    for (int board = 0; board < 2; ++board) {
      std::string text;
      checkedTextGet("BoardId" + std::to_string(board), "config", 1 << 20, &text);
      pugi::xml_document document;
      document.load_string(text.c_str());
      for (pugi::xml_node part : document.document_element().children())
        for (pugi::xml_node section : part.children())
          for (pugi::xml_node item : section.children())
            if (item.type() == pugi::node_element)
              found.push_back(
                  {"BoardId" + std::to_string(board) + "/" + section.name(), item.name(), item.child_value()});
    }
    return found;
  }();
  return settings;
}

constexpr const char* kTargets[] = {"BoardId0", "BoardId1",   "BoardId0/ai",  "BoardId1/AIAll",      "BoardId0/AIAll",
                                    "system",   "driver/api", "EnclosureId0", "BoardId0/BaseEEPROM", "virtualboard"};
constexpr const char* kItems[] = {
    "channels", "ScanDescriptor_v3", "ScanDescriptor", "properties", "key",    "SampleRate",
    "Used",     "BoardCount",        "SystemVersions", "selftest",   "Source", "BoardInfo/BaseModel"};
constexpr const char* kValues[] = {"",      "0",         "1",       "-1",   "True", "False",     "10000",
                                   "1e308", "100000000", "Voltage", "10 V", "nan",  "0x7FFFFFFF"};
// Numeric commands without a wait: the life cycle, the update passes and
// the ring's geometry and read-out.
constexpr std::int32_t kCommands[] = {CMD_OPEN_BOARD,
                                      CMD_CLOSE_BOARD,
                                      CMD_RESET_BOARD,
                                      CMD_START_ACQUISITION,
                                      CMD_STOP_ACQUISITION,
                                      CMD_UPDATE_PARAM_ALL,
                                      CMD_UPDATE_PARAM_ACQ_ALL,
                                      CMD_UPDATE_PARAM_CHN_ALL,
                                      CMD_UPDATE_PARAM_AI,
                                      CMD_UPDATE_PARAM_ACQ_SR,
                                      CMD_UPDATE_PARAM_ACQ_BUFFER,
                                      CMD_BUFFER_START_POINTER,
                                      CMD_BUFFER_END_POINTER,
                                      CMD_BUFFER_CLEAR_ERROR,
                                      CMD_BUFFER_AVAIL_NO_SAMPLE,
                                      CMD_BUFFER_ACT_SAMPLE_POS,
                                      CMD_BUFFER_FREE_NO_SAMPLE,
                                      CMD_BUFFER_TOTAL_MEM_SIZE,
                                      CMD_BUFFER_ONE_BLOCK_SIZE,
                                      CMD_BUFFER_ONE_SCAN_SIZE,
                                      CMD_BUFFER_BLOCK_SIZE,
                                      CMD_BUFFER_BLOCK_COUNT,
                                      CMD_UPDATE_PARAM_ACQ_TIMING,
                                      CMD_UPDATE_PARAM_ACQ_ROUTE};

// Reads the input byte by byte; past its end every byte is 0.
class InputReader {
 public:
  InputReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::int32_t number() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(byte()) << (8 * i);
    return static_cast<std::int32_t>(value);
  }
  // Text up to a line feed (at most 256 bytes).
  std::string text() {
    std::string taken;
    while (!empty() && taken.size() < 256) {
      const char c = static_cast<char>(byte());
      if (c == '\n') break;
      taken.push_back(c);
    }
    return taken;
  }
  template <typename T, std::size_t N>
  const T& pick(const T (&table)[N]) {
    return table[byte() % N];
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// A target, item and value: a board setting, a table entry, or free text.
Setting drawRequest(InputReader& in) {
  const std::uint8_t how = in.byte();
  const std::vector<Setting>& settings = boardSettings();
  Setting request;
  if (how % 4 < 2 && !settings.empty()) {
    request = settings[(static_cast<std::size_t>(in.byte()) << 8 | in.byte()) % settings.size()];
  } else if (how % 4 == 2) {
    request = {in.pick(kTargets), in.pick(kItems), ""};
  } else {
    request = {in.text(), in.text(), ""};
  }
  if (how & 0x10) request.value = in.pick(kValues);
  if (how & 0x20) request.value = in.text();
  return request;
}

bool allowed(const Setting& request) {
  return !namesAFileLocation(request.target, request.item) && !namesAHostFile(request.value);
}

void setText(Setting request) {
  if (!allowed(request)) return;
  VeMaSetParamStruct_str(request.target.data(), request.item.data(), request.value.data());
}

void setXml(Setting request) {
  if (!allowed(request)) return;
  VeMaSetParamXML_str(request.target.data(), request.item.data(), request.value.data());
}

void getXml(const Setting& request, std::uint32_t capacity) {
  if (allowed(request)) checkedXmlGet(request.target, request.item, capacity);
}

// The scan layout documents of a board, whole and cut short.
void readScanDocuments(int board) {
  const std::string b = "BoardId" + std::to_string(board);
  for (const char* item : {"ScanDescriptor_v3", "ScanDescriptor", "ScanLayout"}) {
    checkedTextGet(b + "/AIAll", item, 1 << 18);
    checkedTextGet(b + "/AIAll", item, 40);
  }
  checkedTextGet(b, "properties", 1 << 22);
}

void evaluateVirtualBoard() {
  std::string target = "virtualboard", item = "key";
  std::string key =
      "<SimulatedBoards><IDDEMO><KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' "
      "FeatureSet='00000000'/></IDDEMO></SimulatedBoards>";
  VeMaSetParamStruct_str(target.data(), item.data(), key.data());
  checkedTextGet(target, "properties", 1 << 22);
}

// The board's configuration with one setting changed, applied and read back.
void changeConfiguration(InputReader& in, int board) {
  const std::string b = "BoardId" + std::to_string(board);
  std::string text;
  if (checkedTextGet(b, "config", 1 << 20, &text) != 0) return;
  pugi::xml_document document;
  if (!document.load_string(text.c_str())) return;
  std::vector<pugi::xml_node> items;
  for (pugi::xml_node part : document.document_element().children())
    for (pugi::xml_node section : part.children())
      for (pugi::xml_node item : section.children())
        if (item.type() == pugi::node_element) items.push_back(item);
  if (items.empty()) return;
  std::string value = in.pick(kValues);
  if (namesAHostFile(value)) return;
  items[in.byte() % items.size()].text().set(value.c_str());
  struct Writer : pugi::xml_writer {
    std::string out;
    void write(const void* data, std::size_t size) override { out.append(static_cast<const char*>(data), size); }
  } writer;
  document.save(writer, "", pugi::format_raw);
  std::string item = "config", target = b;
  VeMaSetParamStruct_str(target.data(), item.data(), writer.out.data());
  checkedTextGet(b, "config", 1 << 20);
  checkedTextGet(b, "configresult", 1 << 20);
}

// A short acquisition: two channels, a small ring, start, the scans waiting
// read out and freed a few times, stop.
void acquireShortly(InputReader& in, int board) {
  const std::string b = "BoardId" + std::to_string(board);
  for (int channel = 0; channel < 8; ++channel) {
    std::string target = b + "/AI" + std::to_string(channel), item = "Used";
    std::string used = channel < 1 + in.byte() % 8 ? "True" : "False";
    VeMaSetParamStruct_str(target.data(), item.data(), used.data());
  }
  VeMaSetParam_i32(board, CMD_BUFFER_BLOCK_SIZE, 1 + in.byte() % 200);
  VeMaSetParam_i32(board, CMD_BUFFER_BLOCK_COUNT, 2 + in.byte() % 4);
  VeMaSetParam_i32(board, CMD_UPDATE_PARAM_ALL, 0);
  VeMaSetParam_i32(board, CMD_UPDATE_PARAM_ACQ_BUFFER, 0);
  if (VeMaSetParam_i32(board, CMD_START_ACQUISITION, 0) != 0) return;
  for (int round = 0; round < 4; ++round) {
    std::int32_t waiting = 0;
    std::int64_t position = 0;
    VeMaGetParam_i32(board, CMD_BUFFER_AVAIL_NO_SAMPLE, &waiting);
    VeMaGetParam_i64(board, CMD_BUFFER_ACT_SAMPLE_POS, &position);
    if (waiting > 0) VeMaSetParam_i32(board, CMD_BUFFER_FREE_NO_SAMPLE, waiting);
  }
  VeMaSetParam_i32(board, CMD_STOP_ACQUISITION, 0);
}

}  // namespace

void runExportSequence(const std::uint8_t* data, std::size_t size, bool restarts) {
  boardSettings();
  InputReader in(data, size);
  int longSteps = 0;
  bool restarted = false;
  unsigned longStepsTaken = 0;  // by step, bit 0 the scan documents
  for (int request = 0; request < kRequestsPerInput && !in.empty(); ++request) {
    const std::uint8_t kind = in.byte();
    const int board = kind >> 7;
    if (restarts && (kind & 0x7F) >= kRestartKind) {
      if (restarted || longSteps++ >= kLongStepsPerInput) continue;
      restarted = true;
      VeMaSetParam_i32(0, CMD_START_ACQUISITION, 0);
      restartFuzzLibrary();
      continue;
    }
    const int step = (kind & 0x7F) % 12;
    if (step >= 8) {
      // Each long step once: a second virtual board evaluation of the
      // same key or a second short acquisition only doubles the time.
      const unsigned bit = 1u << (step - 8);
      if ((longStepsTaken & bit) != 0 || longSteps++ >= kLongStepsPerInput) continue;
      longStepsTaken |= bit;
    }
    switch (step) {
      case 0:
      case 1:
        setText(drawRequest(in));
        break;
      case 2:
      case 3: {
        const Setting r = drawRequest(in);
        if (allowed(r)) checkedTextGet(r.target, r.item, in.byte() % 2 ? 1u << 16 : in.byte());
        break;
      }
      case 4:
        setXml(drawRequest(in));
        break;
      case 5:
        getXml(drawRequest(in), in.byte() % 2 ? 1u << 16 : in.byte());
        break;
      case 6:
        VeMaSetParam_i32(board, in.pick(kCommands), in.number());
        break;
      case 7: {
        std::int32_t value32 = 0;
        std::int64_t value64 = 0;
        const std::int32_t command = in.pick(kCommands);
        VeMaGetParam_i32(board, command, &value32);
        VeMaGetParam_i64(board, command, &value64);
        break;
      }
      case 8:
        readScanDocuments(board);
        break;
      case 9:
        evaluateVirtualBoard();
        break;
      case 10:
        changeConfiguration(in, board);
        break;
      case 11:
        acquireShortly(in, board);
        break;
    }
  }
  // The next input finds both boards stopped and open.
  for (std::int32_t board = 0; board < 2; ++board) {
    VeMaSetParam_i32(board, CMD_STOP_ACQUISITION, 0);
    std::int32_t open = 0;
    if (VeMaGetParam_i32(board, CMD_OPEN_BOARD, &open) != 0 || open == 0) VeMaSetParam_i32(board, CMD_OPEN_BOARD, 0);
  }
}

}  // namespace korva_fuzz
