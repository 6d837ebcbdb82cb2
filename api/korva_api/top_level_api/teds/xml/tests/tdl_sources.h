// The template library filled from the template files of the source tree.
#pragma once
#include <fstream>
#include <iterator>
#include <string>

#include "KorvaTEDSParserMgr.h"

inline void loadTemplatesFromSources() {
  KorvaTEDSParserMgr::getInstance().Init([](const std::string& name, std::string& text) {
    std::ifstream in(std::string(KORVA_TDL_SOURCES) + "/" + name, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return 0;
  });
}
