// The reader of the check-result documents the device library answers for
// a board: it fills a board row of the check report with the board's result
// word and one row per check, each check formatted by the formatter its
// kind calls for; and the rewriting of the documents' AI channel numbers to
// the report's counting from 1.
#pragma once
#include <cstdint>
#include <memory>
#include <pugixml.hpp>
#include <string>

#include "report/check_result_formatters.h"
#include "report/report_item.h"

// What parseCheckResults answers for a text that is no well-formed document.
inline constexpr std::int32_t kCheckResultNotXml = 1000;

// A new formatter for the check, chosen from its "Test", else from its
// "Target" and "Type" and the document's root name; never null. It holds
// the check's handle: the document must outlive it.
std::shared_ptr<TestResultFormatter> createCheckFormatter(const pugi::xml_node& root, const pugi::xml_node& check);

// Every board element of the document (a child of the root whose name
// holds "BoardId") sets the row's result word from its "Passed" and appends
// a row per direct "Check" child. 0, or kCheckResultNotXml with the row as
// it was.
std::int32_t parseCheckResults(const std::string& text, const ReportItemPtr& row);

// The document with each "Target" of "AI" and a channel number, on the
// Check elements two levels below the root, written "CH" and the number
// plus one; written again with its declaration and without line breaks.
// A text that does not parse comes back unchanged.
std::string renumberChannels(const std::string& text);
