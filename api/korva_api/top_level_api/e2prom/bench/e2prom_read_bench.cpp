// Cost of reading a board's base EEPROM at start-up: a version-2 image of
// about 2 KiB in the simulated 24LC of a simulated 4130 LV, read and
// decoded into the board's base and self-calibration documents (headers,
// both files, unzip, XML parse). Beside it the floors it is judged
// against, in the same process:
//   - the storage: a bare loop of byte-level I2C reads of the same byte
//     ranges (the same bus selection, address bytes and one read request
//     per byte), which the bus itself costs;
//   - the decoding a host would do itself with the same bytes in memory:
//     a memcpy of the image's ranges, libzip inflating both files (each a
//     zip archive in memory, as the image holds them) and pugixml parsing
//     both documents, each alone and all three in one row.
// The goal: the read costs at most 1.3 times the storage and the decoding
// together (BM_BareByteReadsOfTheImage + BM_CopyInflateParse).
//
// The library runs in-process with its own wiring, started on one
// simulated board in a fresh platform root, with the bus pacing off
// ("i2c_sim/limit_speed" false), so the library's and the simulator's work
// is measured; the library's own thread is alive as in a host's process,
// and a second thread of the benchmark's own besides.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <utility>
#include <vector>

#include "BoardE2PromAccess.h"
#include "BoardProp.h"
#include "CommandCodes.h"
#include "DevAccess.h"
#include "DocumentCache.h"
#include "E2PromAccess.h"
#include "E2PromMgr.h"
#include "I2CBus.h"
#include "korva_core/Wiring.h"
#include "korva_main/Wiring.h"
#include "korva_test/bench_threads.h"
#include "simulated_4130_lv.h"
#include "uni/buffer.h"
#include "vmpxi_api.h"

namespace {

namespace fs = std::filesystem;

const korva_test::SecondThread g_secondThread;

constexpr std::size_t kImageBytes = 2048;

bool setSetting(std::string target, std::string item, std::string value) {
  return VeMaSetParamStruct_str(target.data(), item.data(), value.data()) == 0;
}

// A base document of calibration points whose two zipped files take about
// kImageBytes: the values vary, so the archives do not shrink to nothing.
std::pair<std::string, std::string> documents(int points) {
  std::string cal;
  std::string selfCal;
  unsigned value = 12345;
  for (int i = 0; i < points; ++i) {
    value = value * 1103515245u + 12345u;
    const std::string point =
        "<Point Gain='1." + std::to_string(value % 100000) + "' Offset='" + std::to_string((value >> 8) % 9973) + "'/>";
    cal += point;
    if (i % 4 == 0) selfCal += point;
  }
  const std::string self = "<SelfCal><FeatureSet>00000007</FeatureSet>" + selfCal + "</SelfCal>";
  return {
      "<?xml version=\"1.0\"?><BaseEEProm><BoardInfo><SerialNumber>0A1B2C3D</SerialNumber>"
      "<BaseModel>02000001</BaseModel>" +
          self + "</BoardInfo><BaseCal>" + cal + "</BaseCal></BaseEEProm>",
      "<?xml version=\"1.0\"?><BaseEEProm><BoardInfo>" + self + "</BoardInfo></BaseEEProm>"};
}

// Reads the byte ranges of the base EEPROM of board 0 into `image` at their
// offsets, one I2C read request per byte.
bool readRanges(const std::vector<std::pair<std::size_t, std::size_t>>& ranges, std::uint8_t* image) {
  const plat::HANDLE device = g_boardProps[0].hDevice;
  bool ok = I2C_SetChnClkSource(0, static_cast<int>(kBaseE2PromBusWord)) == 0;
  for (const auto& [offset, length] : ranges) {
    ok = ok && DevWriteByteI2C(device, 0xA0, true, false) == ApiSuccess &&
         DevWriteByteI2C(device, static_cast<std::uint8_t>(offset >> 8), false, false) == ApiSuccess &&
         DevWriteByteI2C(device, static_cast<std::uint8_t>(offset), false, false) == ApiSuccess &&
         DevWriteByteI2C(device, 0xA1, true, false) == ApiSuccess;
    for (std::size_t i = 0; ok && i < length; ++i)
      ok = DevReadByteI2C(device, &image[offset + i], false, i + 1 == length) == ApiSuccess;
  }
  return ok;
}

// The library started on one simulated 4130 LV, board 0 opened, with a
// version-2 image of about kImageBytes in its 24LC; the byte ranges a read
// of the image transfers.
class SimulatedBoardWithImage {
 public:
  SimulatedBoardWithImage() : root_(fs::temp_directory_path() / ("korva_e2prom_bench_" + std::to_string(::getpid()))) {
    const fs::path data = root_ / "PublicDocuments" / "Velmaris" / "Korva";
    fs::create_directories(data);
    std::ofstream(data / "vmpxi_api_config.xml", std::ios::binary) << korva_test::simulated4130LvConfiguration(1);
    ::setenv("KORVA_PLAT_ROOT", root_.c_str(), 1);
    korva_core::setLibraryWiring(&korva_driver::wireLibrary);
    DocumentCache::CreateInstance(KORVA_LISTING_FOLDER);
    setSetting("driver/api/config/i2c_sim", "limit_speed", "false");
    setSetting("driver/api/config/sleeps", "skip", "true");
    std::int32_t boards = 0;
    started_ = VeMaDriverInit(&boards) == 0 && VeMaSetParam_i32(0, CMD_OPEN_BOARD, 0) == 0;
    if (started_) started_ = writeImage();
  }
  ~SimulatedBoardWithImage() {
    VeMaDriverDeInit();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  SimulatedBoardWithImage(const SimulatedBoardWithImage&) = delete;
  SimulatedBoardWithImage& operator=(const SimulatedBoardWithImage&) = delete;

  bool started() const { return started_; }
  std::size_t imageBytes() const { return imageBytes_; }
  // (offset, length) of every transfer of the image read, in its order.
  const std::vector<std::pair<std::size_t, std::size_t>>& ranges() const { return ranges_; }
  // The whole EEPROM as the board holds it, its two files as the zip
  // archives they are stored as, and the two documents they hold.
  const std::vector<std::uint8_t>& image() const { return image_; }
  const std::vector<std::string>& zippedFiles() const { return zippedFiles_; }
  const std::vector<std::string>& xmlTexts() const { return xmlTexts_; }

 private:
  bool writeImage() {
    E2PromMgrBaseE2Prom manager;
    if (!manager.init(0, std::make_shared<E2PromAccess_24LCXX>())) return false;
    manager.setVersion(2);
    for (int points = 16;; points += 4) {
      auto [base, selfCal] = documents(points);
      if (!manager.setXmlStream(0, base) || !manager.setXmlStream(1, selfCal) || !manager.zipToRawStreams())
        return false;
      if (manager.rawStreams()[0]->size() + manager.rawStreams()[1]->size() + 64 >= kImageBytes) break;
    }
    manager.setSerialNumber("0A1B2C3D");
    if (!manager.writeE2Prom() || !manager.readE2Prom()) return false;
    // The primary header, the extended header's length word and the
    // extended header, then both files.
    const std::size_t extended = kBaseE2PromSize - 56;
    ranges_ = {{0, kE2PromPrimaryHeaderSize}, {extended, 8}, {extended, 24}};
    for (std::size_t i = 0; i < 2; ++i) {
      const fileinfo_t file = manager.header().GetFileInfo(i);
      ranges_.emplace_back(file.offset, file.size);
    }
    for (const auto& [offset, length] : ranges_) imageBytes_ += length;
    image_.assign(kBaseE2PromSize, 0);
    if (!readRanges(ranges_, image_.data()) || !manager.unzipRawStreams()) return false;
    for (std::size_t i = 0; i < 2; ++i) {
      const auto& raw = *manager.rawStreams()[i];
      zippedFiles_.emplace_back(raw.chars(), raw.size());
      xmlTexts_.push_back(manager.getXmlStream(i));
    }
    return true;
  }

  fs::path root_;
  bool started_ = false;
  std::size_t imageBytes_ = 0;
  std::vector<std::pair<std::size_t, std::size_t>> ranges_;
  std::vector<std::uint8_t> image_;
  std::vector<std::string> zippedFiles_;
  std::vector<std::string> xmlTexts_;
};

SimulatedBoardWithImage& board() {
  static SimulatedBoardWithImage instance;
  return instance;
}

void BM_BareByteReadsOfTheImage(benchmark::State& state) {
  if (!board().started()) {
    state.SkipWithError("the simulated board did not start");
    return;
  }
  std::vector<std::uint8_t> bytes(kBaseE2PromSize);
  for (auto _ : state) {
    if (!readRanges(board().ranges(), bytes.data())) {
      state.SkipWithError("a bus transfer failed");
      return;
    }
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * board().imageBytes()));
  state.SetLabel(korva_test::processLabel());
}
BENCHMARK(BM_BareByteReadsOfTheImage)->Unit(benchmark::kMillisecond);

// The decoding floors. Each answers whether it got the documents' bytes,
// so that a floor that went wrong cannot pass for a fast one.

void copyImage(std::vector<std::uint8_t>& into) {
  for (const auto& [offset, length] : board().ranges()) std::memcpy(&into[offset], &board().image()[offset], length);
}

struct ZipDiscard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileClose {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// Inflates the one entry of a zip archive in memory, as a host would with
// libzip.
bool inflate(const std::string& zipped, std::string& text) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(zipped.data(), zipped.size(), 0, &error);
  zip_t* opened = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  zip_error_fini(&error);
  if (!opened) {
    if (source) zip_source_free(source);
    return false;
  }
  std::unique_ptr<zip_t, ZipDiscard> archive(opened);
  std::unique_ptr<zip_file_t, ZipFileClose> entry(zip_fopen_index(archive.get(), 0, 0));
  if (!entry) return false;
  text.clear();
  char piece[16384];
  zip_int64_t got = 0;
  while ((got = zip_fread(entry.get(), piece, sizeof piece)) > 0) text.append(piece, static_cast<std::size_t>(got));
  return got == 0;
}

// The sizes are checked in the loop, the texts once before it.
bool inflateFiles(std::vector<std::string>& texts) {
  for (std::size_t i = 0; i < texts.size(); ++i)
    if (!inflate(board().zippedFiles()[i], texts[i]) || texts[i].size() != board().xmlTexts()[i].size()) return false;
  return true;
}

bool parseDocuments(const std::vector<std::string>& texts) {
  for (const std::string& text : texts) {
    pugi::xml_document document;
    if (!document.load_buffer(text.data(), text.size()) || !document.document_element()) return false;
  }
  return true;
}

// Runs one floor; `step` answers false when it did not get the documents.
template <class Step>
void runFloor(benchmark::State& state, Step&& step) {
  if (!board().started()) {
    state.SkipWithError("the simulated board did not start");
    return;
  }
  for (auto _ : state) {
    if (!step()) {
      state.SkipWithError("the floor did not get the documents");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * board().imageBytes()));
  state.SetLabel(korva_test::processLabel());
}

void BM_CopyTheImage(benchmark::State& state) {
  std::vector<std::uint8_t> copy(kBaseE2PromSize);
  runFloor(state, [&] {
    copyImage(copy);
    benchmark::DoNotOptimize(copy.data());
    return true;
  });
}
BENCHMARK(BM_CopyTheImage);

void BM_InflateTheFiles(benchmark::State& state) {
  std::vector<std::string> texts(2);
  if (board().started() && (!inflateFiles(texts) || texts != board().xmlTexts())) {
    state.SkipWithError("libzip did not give the documents");
    return;
  }
  runFloor(state, [&] { return inflateFiles(texts); });
}
BENCHMARK(BM_InflateTheFiles);

void BM_ParseTheDocuments(benchmark::State& state) {
  runFloor(state, [&] { return parseDocuments(board().xmlTexts()); });
}
BENCHMARK(BM_ParseTheDocuments);

void BM_CopyInflateParse(benchmark::State& state) {
  std::vector<std::uint8_t> copy(kBaseE2PromSize);
  std::vector<std::string> texts(2);
  runFloor(state, [&] {
    copyImage(copy);
    benchmark::DoNotOptimize(copy.data());
    return inflateFiles(texts) && parseDocuments(texts);
  });
}
BENCHMARK(BM_CopyInflateParse);

void BM_ReadBaseEEPromOfTheBoard(benchmark::State& state) {
  if (!board().started()) {
    state.SkipWithError("the simulated board did not start");
    return;
  }
  for (auto _ : state) {
    if (board_e2prom::readBaseE2PromXML(0) != 0) {
      state.SkipWithError("the image did not read");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * board().imageBytes()));
  state.SetLabel(korva_test::processLabel());
}
BENCHMARK(BM_ReadBaseEEPromOfTheBoard)->Unit(benchmark::kMillisecond);

}  // namespace
