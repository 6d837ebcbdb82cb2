// Fuzzes the XML parameter exports of libvmpxi_api.so on the property
// document of a simulated enclosure: one input is a node path below the
// document, an XPath item and a value ("path\nitem\nvalue"), sent as a set
// and a get. The document is given again before every input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "FuzzFields.h"
#include "FuzzLibrary.h"

namespace {

constexpr const char* kFuzzEnclosureDocument =
    "<EnclosureProperties><EnclosureInfo Kind='rack'><SerialNumber>00001234</SerialNumber>"
    "<UserData>AB</UserData><Empty/></EnclosureInfo><Range Min='1'/><Range Min='2'/></EnclosureProperties>";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  korva_fuzz::startFuzzLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string enclosure = "EnclosureId0";
  std::string properties = "enclosureproperties";
  std::string document = kFuzzEnclosureDocument;
  VeMaSetParamStruct_str(enclosure.data(), properties.data(), document.data());

  std::vector<std::string> fields = korva_fuzz::splitFuzzFields(data, size, 3);
  std::string target = "EnclosureId0/EncProperties" + (fields[0].empty() ? std::string() : "/" + fields[0]);
  std::string& item = fields[1];
  std::string& value = fields[2];
  VeMaSetParamXML_str(target.data(), item.data(), value.data());
  std::vector<char> buffer(4096, '\0');
  VeMaGetParamXML_str(target.data(), item.data(), buffer.data(), static_cast<uint32_t>(buffer.size()));
  int32_t length = 0;
  VeMaGetParamXML_strLEN(target.data(), item.data(), &length);
  // Whatever the set did, the document keeps exactly one root element.
  std::vector<char> whole(1 << 20, '\0');
  if (VeMaGetParamStruct_str(enclosure.data(), properties.data(), whole.data(), static_cast<uint32_t>(whole.size())) ==
      0) {
    pugi::xml_document changed;
    changed.load_string(whole.data());
    std::size_t roots = 0;
    for (pugi::xml_node child = changed.first_child(); child; child = child.next_sibling())
      if (child.type() == pugi::node_element) ++roots;
    if (roots != 1) {
      std::fprintf(stderr, "the enclosure document has %zu root elements\n", roots);
      std::abort();
    }
  }
  return 0;
}
