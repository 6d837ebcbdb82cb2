// Test support: what the dynamic symbol table of a built shared object
// defines, read from the file (the export-set tests of the shared objects).
#pragma once
#include <elf.h>

#include <cstdint>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace korva_test {

// Reads `count` objects of T at `offset` of the file.
template <class T>
inline std::vector<T> readAt(std::ifstream& in, std::uint64_t offset, std::size_t count) {
  std::vector<T> items(count);
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(reinterpret_cast<char*>(items.data()), static_cast<std::streamsize>(count * sizeof(T)));
  if (!in) throw std::runtime_error("truncated ELF file");
  return items;
}

// The defined global and weak symbols of the dynamic symbol table of a
// 64-bit ELF file. Only the header, the section headers and the dynamic
// symbol and string tables are read, whatever the size of the library.
inline std::set<std::string> definedDynamicSymbols(const std::string& path) {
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

}  // namespace korva_test
