// The template library filled from the template files of the source tree.
#pragma once
#include <fstream>
#include <iterator>
#include <string>

#include "KorvaTEDSParserMgr.h"

inline void loadTemplatesFromSources() {
  KorvaTEDSParserMgr::getInstance().Init([](const std::string& name, std::string& text) {
    // Appended in place: the sum of temporaries trips a false -Warray-bounds
    // of g++ 12 at -O2.
    std::string path = KORVA_TDL_SOURCES;
    path += '/';
    path += name;
    std::ifstream in(path, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return 0;
  });
}
