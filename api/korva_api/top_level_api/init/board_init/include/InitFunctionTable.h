// The table of init functions that board descriptions name in their
// "InitSequence/Function" lists. The names are fixed; the functions come
// from the units that provide them (the common functions here, the board
// families in their own folders), which register them by name while the
// library is wired.
#pragma once
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace board_init {

// An init function: takes the board index, answers a result code.
using InitFunc = int (*)(int board);
// What a lookup hands out.
using InitFunction = std::function<int(int board)>;

// The 26 names of the table, in table order.
std::span<const char* const> initFunctionNames();

// Enters `function` under the table's name (compared without regard to
// case); an empty function takes the registration back. False, and nothing
// changes, for a name the table does not hold.
[[nodiscard]] bool registerInitFunction(std::string_view name, InitFunc function);

// The function of a table name, compared without regard to case (whole
// names only); empty for any other name. The callable resolves the
// registration when it runs: a name nobody registered answers 100011
// (ERR_FUNCTION_NOT_IMPLEMENTED) and logs its name once.
InitFunction getInitFunc(const std::string& init_function_name);

}  // namespace board_init
