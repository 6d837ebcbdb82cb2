// The message of a command-line parse error, for the programs that read
// their options with Boost.Program_options.
#pragma once
#include <exception>
#include <string>

namespace uni {

// The text `what()` gives for an error of the option parser, each
// placeholder of the message replaced once. The parser's own formatting
// searches the message again after every replacement, so a command-line
// word that itself holds a placeholder ("--a%canonical_option%") makes
// it spin for ever; a program prints this text instead. Any other
// exception gives its `what()`.
std::string optionErrorText(const std::exception& error);

}  // namespace uni
