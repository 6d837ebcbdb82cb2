// The calibration server's one access object for the device library: the
// back end (the local library or its network variant) bound at run time,
// the system opened, and the library's calls wrapped in typed operations
// for the application, the executor, the worker and the measurement.
//
// Every wrapper answers 100010 (ERR_INTERNAL_ERROR) and logs "Api not
// loaded" when its entry point is not bound, and calls nothing then.
// Wrappers hold the binding shared; selecting, loading, releasing the back
// end and opening the system hold it exclusively, so no call runs through
// a library that is being unbound.
#pragma once
#include <QtCore/QObject>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "vmpxi_api.h"

class KorvaApiBackend {
 public:
  virtual ~KorvaApiBackend() = default;
  // The library's interface level, 0 when it did not bind.
  virtual std::int32_t load() = 0;
  virtual void unload() = 0;
  // The library's text for the code (owned by the library); empty when it
  // is not bound.
  virtual const char* errorConstantToString(std::uint32_t code) = 0;
};

// "vmpxi_api_x64.dll", the device library of this project.
class KorvaBackend : public KorvaApiBackend {
 public:
  std::int32_t load() override;
  void unload() override;
  const char* errorConstantToString(std::uint32_t code) override;
};

// "vmpxi_netapi_x64.dll", the network variant with the same entry points.
class KorvanetBackend : public KorvaApiBackend {
 public:
  std::int32_t load() override;
  void unload() override;
  const char* errorConstantToString(std::uint32_t code) override;
};

// One board's identification; a field keeps its value when its query fails.
struct BOARD_DATA {
  std::string boardName;
  std::string serialNumber;
  std::string slotNumber;
  std::string conSerialNumber;
  std::string chassisName;
  std::string chassisNumber;
};

// A QObject so that the window and the measurement can reach the
// operations by name through the meta-object system (invokeMethod).
class KorvaAccess : public QObject {
  Q_OBJECT

 public:
  enum BackendKind : std::int32_t { Local = 0, Network = 1, None = 2 };

  explicit KorvaAccess(QObject* parent = nullptr) : QObject(parent) {}

  Q_INVOKABLE std::int32_t getBoardCount() const { return boardCount_; }
  Q_INVOKABLE std::int32_t getBoardData(BOARD_DATA* BrdData, int BoardId);
  Q_INVOKABLE std::int32_t getAPIVersion(std::string& Version);
  Q_INVOKABLE std::int32_t getDriverVersion(std::string& Version);
  Q_INVOKABLE std::int32_t setParam_i32(std::uint32_t board, std::uint32_t cmd_id, std::int32_t val);
  Q_INVOKABLE std::int32_t getParam_i32(std::uint32_t board, std::uint32_t cmd_id, std::int32_t& val);
  Q_INVOKABLE std::int32_t setParam_i64(std::uint32_t board, std::uint32_t cmd_id, std::int64_t val);
  Q_INVOKABLE std::int32_t getParam_i64(std::uint32_t board, std::uint32_t cmd_id, std::int64_t& val);
  Q_INVOKABLE std::int32_t setParamStruct_Str(std::string tgt, std::string cmd, std::string str);
  // Grows the shared buffer as the library asks, at most four times.
  Q_INVOKABLE std::int32_t getParamStruct_Str(std::string tgt, std::string cmd, std::string& str);
  Q_INVOKABLE std::int32_t getParamStruct_StrLen(std::string tgt, std::string cmd, std::uint32_t& len);
  Q_INVOKABLE std::int32_t setParamXML_Str(std::string tgt, std::string cmd, std::string str);
  // One read into a 100 KiB buffer; a longer document answers the
  // library's code and leaves str as it was.
  Q_INVOKABLE std::int32_t getParamXML_Str(std::string tgt, std::string cmd, std::string& str);
  Q_INVOKABLE std::int32_t getParamXML_StrLen(std::string tgt, std::string cmd, std::uint32_t& len);
  Q_INVOKABLE std::int32_t getBoardString(std::uint32_t board, const char* target, const char* item,
                                          std::string& result);
  // The input text travels to the library as the answer buffer's content.
  Q_INVOKABLE std::int32_t getBoardString(std::uint32_t board, const char* target, const char* item, const char* input,
                                          std::string& result);
  Q_INVOKABLE std::int32_t setBoardString(std::uint32_t board, const char* target, const char* item, const char* value);
  Q_INVOKABLE std::int32_t getBoardStringXML(std::uint32_t board, const char* target, const char* item,
                                             std::string& result);
  Q_INVOKABLE std::int32_t setBoardStringXML(std::uint32_t board, const char* target, const char* item,
                                             const char* value);
  Q_INVOKABLE std::int32_t setChannelString(std::uint32_t board, const char* target, std::uint32_t channel,
                                            const char* item, std::string value);
  Q_INVOKABLE std::int32_t getChannelString(std::uint32_t board, const char* target, std::uint32_t channel,
                                            const char* item, std::string& result);
  Q_INVOKABLE std::int32_t readCANRawFrameEx(std::uint32_t board, void* frames, std::size_t max_frame_cnt,
                                             std::size_t& frame_cnt);
  Q_INVOKABLE std::int32_t readCANEx(std::uint32_t board, BOARD_CAN_FD_FRAME* frames, std::size_t max_frame_cnt,
                                     std::size_t& frame_cnt);
  Q_INVOKABLE std::int32_t readCANNg(std::uint32_t board, BOARD_CAN_FD_FRAME_NG* frames, std::size_t max_frame_cnt,
                                     std::size_t& frame_cnt);
  // "Api not loaded" without a back end.
  Q_INVOKABLE std::string toError(std::uint32_t err);

  // Closes all boards and unloads the bound library, then (for a new kind)
  // replaces the back end: 0 local, 1 network; any other kind keeps the
  // object, unloaded.
  void setBackend(int kind);
  // The back end's interface level, -1 without a back end.
  std::int32_t loadBackend();
  // Closes all boards and unloads; always -1.
  std::int32_t releaseBackend();
  // Starts the library, opens and resets all boards; the reset's result,
  // or the start's when the library did not start.
  std::int32_t openSystem();
  void logBoardOverview();
  // The server's acquisition defaults on every board; the last board's
  // update result.
  std::int32_t applyAcquisitionDefaults();
  // openSystem, then, when it answered 0, the acquisition defaults: the
  // boards as the server measures with them (1000 scans/s and every board
  // a master, the library's own settings, never deliver a calibrator's
  // first block in time). openSystem's result.
  std::int32_t openSystemForMeasurement();
  // The block size and count the last acquisition defaults set the board
  // up with; false where they set none (no such board, a refused set).
  bool acquisitionBlocks(std::int32_t board, std::int32_t& size, std::int32_t& count) const;

  std::int32_t backendKind() const { return backendKind_; }

 private:
  mutable std::mutex blocksMutex_;  // guards blocks_: the measurement reads them on the worker's thread
  std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>> blocks_;
  std::int32_t boardCount_ = 0;
  std::int32_t backendKind_ = None;
};

// "BoardID<board>" and "/<target>" when target is neither null nor empty.
std::string boardTarget(std::uint32_t board, const char* target);
// boardTarget followed directly by the channel number.
std::string channelTarget(std::uint32_t board, const char* target, std::uint32_t channel);
// "0" for 0 and for a code the library has no text for.
const char* errorCodeText(int code);
double stringToDouble(const std::string& text);
// Hexadecimal, with or without "0x".
std::uint32_t hexStringToUInt(const std::string& text);
