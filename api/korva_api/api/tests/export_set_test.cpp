// The device library exports exactly the VeMa entry points listed in
// exports.txt: every one is there, and no other symbol leaks (a leaked C++
// symbol would interpose with a host's own).
#include <elf.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef KORVA_API_LIBRARY
#error "KORVA_API_LIBRARY must name the built device library"
#endif
#ifndef KORVA_API_EXPORT_LIST
#error "KORVA_API_EXPORT_LIST must name the export list"
#endif

namespace {

// Reads `count` objects of T at `offset` of the file.
template <class T>
std::vector<T> readAt(std::ifstream& in, std::uint64_t offset, std::size_t count) {
  std::vector<T> items(count);
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(reinterpret_cast<char*>(items.data()), static_cast<std::streamsize>(count * sizeof(T)));
  if (!in) throw std::runtime_error("truncated ELF file");
  return items;
}

// The defined global and weak symbols of the dynamic symbol table of a
// 64-bit ELF file. Only the header, the section headers and the dynamic
// symbol and string tables are read, whatever the size of the library.
std::set<std::string> definedDynamicSymbols(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const Elf64_Ehdr header = readAt<Elf64_Ehdr>(in, 0, 1).front();
  const std::vector<Elf64_Shdr> sections = readAt<Elf64_Shdr>(in, header.e_shoff, header.e_shnum);
  std::set<std::string> names;
  for (const Elf64_Shdr& section : sections) {
    if (section.sh_type != SHT_DYNSYM) continue;
    const Elf64_Shdr& stringSection = sections.at(section.sh_link);
    const std::vector<char> strings = readAt<char>(in, stringSection.sh_offset, stringSection.sh_size);
    const std::vector<Elf64_Sym> symbols =
        readAt<Elf64_Sym>(in, section.sh_offset, section.sh_size / sizeof(Elf64_Sym));
    for (std::size_t s = 1; s < symbols.size(); ++s) {
      const Elf64_Sym& sym = symbols[s];
      const int bind = ELF64_ST_BIND(sym.st_info);
      if (sym.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK)) continue;
      if (sym.st_name >= strings.size()) throw std::runtime_error("symbol name outside the string table");
      names.insert(strings.data() + sym.st_name);
    }
  }
  return names;
}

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
