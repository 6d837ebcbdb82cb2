// Numbers of the test definitions, read as the whole text and without
// regard to the locale.
#pragma once

#include <string_view>

// A whole decimal number with an optional sign and nothing else.
bool parseWholeNumber(std::string_view text, int& out);
// A finite number, blanks around it allowed.
bool parseNumber(std::string_view text, float& out);
