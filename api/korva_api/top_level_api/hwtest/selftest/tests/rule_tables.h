// The property rows the setup rules of the tests meet: acquisition items,
// AI channel items and the analog reference, each recording what was
// written or read ("BoardID2/AI5/Filter:lpfilter_type=Bessel",
// "BoardID0/AI1:Mode?") and answering from a script of results and texts.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace selftest_rows {

struct Rows {
  std::vector<std::string> calls;
  std::map<std::string, int> answers;        // by call text without its value ("BoardID0/AI1:Mode")
  std::map<std::string, std::string> texts;  // what a read returns, by the same key
};
Rows& rows();

// Builds the process's property tables with the rows (once per process).
void buildRuleRows();

// A board manager with `count` boards the router and the numeric commands
// take: present, open, 8 AI channels and an analog reference each.
void presentBoards(int count);
void releaseBoards();

}  // namespace selftest_rows
