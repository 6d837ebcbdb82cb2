// The device library exports exactly the VeMa entry points listed in
// exports.txt: every one is there, and no other symbol leaks (a leaked C++
// symbol would interpose with a host's own).
#include <elf.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#ifndef KORVA_API_LIBRARY
#error "KORVA_API_LIBRARY must name the built device library"
#endif
#ifndef KORVA_API_EXPORT_LIST
#error "KORVA_API_EXPORT_LIST must name the export list"
#endif

namespace {

// The defined global and weak function and object symbols of the dynamic
// symbol table of a 64-bit ELF file.
std::set<std::string> definedDynamicSymbols(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (image.size() < sizeof(Elf64_Ehdr)) throw std::runtime_error("not an ELF file: " + path);
  const auto* header = reinterpret_cast<const Elf64_Ehdr*>(image.data());
  const auto* sections = reinterpret_cast<const Elf64_Shdr*>(image.data() + header->e_shoff);
  std::set<std::string> names;
  for (int i = 0; i < header->e_shnum; ++i) {
    if (sections[i].sh_type != SHT_DYNSYM) continue;
    const Elf64_Shdr& strings = sections[sections[i].sh_link];
    const auto* symbols = reinterpret_cast<const Elf64_Sym*>(image.data() + sections[i].sh_offset);
    std::size_t count = sections[i].sh_size / sizeof(Elf64_Sym);
    for (std::size_t s = 1; s < count; ++s) {
      const Elf64_Sym& sym = symbols[s];
      int bind = ELF64_ST_BIND(sym.st_info);
      if (sym.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK)) continue;
      names.insert(image.data() + strings.sh_offset + sym.st_name);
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

}  // namespace
