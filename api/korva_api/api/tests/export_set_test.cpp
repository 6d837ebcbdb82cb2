// The device library exports exactly the VeMa entry points listed in
// exports.txt: every one is there, and no other symbol leaks (a leaked C++
// symbol would interpose with a host's own).
#include <elf.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "korva_test/elf_symbols.h"

#ifndef KORVA_API_LIBRARY
#error "KORVA_API_LIBRARY must name the built device library"
#endif
#ifndef KORVA_API_EXPORT_LIST
#error "KORVA_API_EXPORT_LIST must name the export list"
#endif

namespace {

using korva_test::definedDynamicSymbols;
using korva_test::readAt;

TEST(ExportSet, ExactlyTheListedEntryPoints) {
  std::set<std::string> expected;
  std::ifstream list(KORVA_API_EXPORT_LIST);
  for (std::string line; std::getline(list, line);)
    if (!line.empty()) expected.insert(line);
  ASSERT_EQ(expected.size(), 39u);

  std::set<std::string> exported = definedDynamicSymbols(KORVA_API_LIBRARY);
  // The version node name itself appears as an absolute symbol.
  exported.erase("VMPXI_API_1");
  EXPECT_EQ(exported, expected);
}

// The library reads its per-call counter reading through the initial-exec
// model (one load, no look-up call on the polling path), which marks it
// STATIC_TLS: a host that loads it with dlopen must find its whole
// thread-local block in the few hundred bytes glibc keeps spare for such
// libraries (512 by default), else dlopen fails with "cannot allocate
// memory in static TLS block". Larger per-thread state goes on the heap.
TEST(ExportSet, TheThreadLocalBlockFitsTheSpareStaticTls) {
  std::ifstream in(KORVA_API_LIBRARY, std::ios::binary);
  const Elf64_Ehdr header = readAt<Elf64_Ehdr>(in, 0, 1).front();
  const std::vector<Elf64_Phdr> segments = readAt<Elf64_Phdr>(in, header.e_phoff, header.e_phnum);
  std::uint64_t block = 0;
  for (const Elf64_Phdr& segment : segments)
    if (segment.p_type == PT_TLS) block += segment.p_memsz + segment.p_align;
  EXPECT_LE(block, 512u) << "thread-local bytes (with alignment) of " << KORVA_API_LIBRARY;
}

}  // namespace
