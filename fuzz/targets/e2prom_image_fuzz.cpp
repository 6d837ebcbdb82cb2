// Fuzzes a board's EEPROM image as the EEPROM manager reads it at the start
// and at a board's rebuild: one input is the content of an in-memory store
// (the simulated Bresk store, zeros beyond the input), read through the
// version 1 or 2 header, its file table and extended header, the zips
// unzipped and the documents loaded. Nothing the header claims may make
// the reader ask for more than the store holds, and the bytes read are
// those of the files it kept.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "E2PromAccess.h"
#include "E2PromMgr.h"
#include "E2PromXMLDataMgr.h"
#include "uni/buffer.h"

namespace {

[[noreturn]] void readerBroke(const char* what) {
  std::fprintf(stderr, "EEPROM image reader: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > E2PromAccess_Sim::kStoreSize) return 0;
  auto store = std::make_shared<E2PromAccess_Sim>();
  if (size != 0) {
    auto bytes = std::make_shared<uni::ManagedBuffer>();
    if (bytes->allocate(size) != size) return 0;
    std::memcpy(bytes->data(), data, size);
    std::size_t written = 0;
    if (!store->write(bytes, 0, size, &written) || written != size) readerBroke("the store refused the input");
  }
  auto manager = std::make_shared<E2PromMgrBaseE2Prom>();
  if (!manager->init(0, store)) readerBroke("the manager refused its store");
  if (!manager->readE2Prom()) {
    if (manager->getBytesRead() > E2PromAccess_Sim::kStoreSize)
      readerBroke("a failed read counted bytes beyond the store");
    return 0;
  }
  std::size_t kept = 0;
  for (const auto& raw : manager->rawStreams()) kept += raw ? raw->size() : 0;
  if (kept != manager->getBytesRead() || kept > E2PromAccess_Sim::kStoreSize)
    readerBroke("the bytes read are not the files kept");
  if (!manager->unzipRawStreams()) return 0;
  auto documents = std::make_shared<E2PromXMLDataMgrBaseE2Prom>();
  if (documents->setE2PromMgr(manager)) documents->loadFromE2PromMgr();
  return 0;
}
