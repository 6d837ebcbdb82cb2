// A zip archive of one stored entry whose headers claim a size of the
// caller's choosing: the forged archive the archive readers must refuse
// without allocating what it claims.
#pragma once
#include <cstdint>
#include <string>

namespace korva_test {

inline void appendLittleEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The entry `name` holds `data` (stored, no CRC); both its local header and
// its central directory record claim `claimedSize` bytes, compressed and
// not. With the defaults it is the 142-byte "VmKorva.lst" whose board
// listing claims 0xFFFFFFF1 bytes.
inline std::string forgedSizeArchive(const std::string& name = "XML/BoardListing.xml",
                                     std::uint32_t claimedSize = 0xFFFFFFF1u, const std::string& data = "<a/>") {
  const auto nameSize = static_cast<std::uint32_t>(name.size());
  std::string zip;
  auto header = [&](std::uint32_t signature, bool central) {
    appendLittleEndian(zip, signature, 4);
    if (central) appendLittleEndian(zip, 20, 2);  // made by
    appendLittleEndian(zip, 20, 2);               // needed to extract
    appendLittleEndian(zip, 0, 2);                // flags
    appendLittleEndian(zip, 0, 2);                // stored
    appendLittleEndian(zip, 0, 4);                // time and date
    appendLittleEndian(zip, 0, 4);                // CRC
    appendLittleEndian(zip, claimedSize, 4);      // compressed size
    appendLittleEndian(zip, claimedSize, 4);      // size
    appendLittleEndian(zip, nameSize, 2);
    appendLittleEndian(zip, 0, 2);  // extra field
    if (central) {
      appendLittleEndian(zip, 0, 2);  // comment
      appendLittleEndian(zip, 0, 2);  // disk
      appendLittleEndian(zip, 0, 2);  // internal attributes
      appendLittleEndian(zip, 0, 4);  // external attributes
      appendLittleEndian(zip, 0, 4);  // offset of the local header
    }
    zip += name;
  };
  header(0x04034b50u, false);
  zip += data;
  const auto directoryOffset = static_cast<std::uint32_t>(zip.size());
  header(0x02014b50u, true);
  const auto directorySize = static_cast<std::uint32_t>(zip.size()) - directoryOffset;
  appendLittleEndian(zip, 0x06054b50u, 4);
  appendLittleEndian(zip, 0, 4);  // disks
  appendLittleEndian(zip, 1, 2);
  appendLittleEndian(zip, 1, 2);
  appendLittleEndian(zip, directorySize, 4);
  appendLittleEndian(zip, directoryOffset, 4);
  appendLittleEndian(zip, 0, 2);  // comment
  return zip;
}

}  // namespace korva_test
