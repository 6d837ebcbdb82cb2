#!/usr/bin/env python3
"""The seam columns of the module map's table on small texts of their own:
which seams a source fills and calls, and which archive provides the
function a fill installs."""
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "lib"))
import modules  # noqa: E402

SEAMS = {"openBoard", "closeBoard", "readMcuByte"}
WIRING = """
void wire() {
  namespace s = korva_seams;
  s::openBoard.fill(&CmdOpenBoard);
  // s::closeBoard.fill(&Commented);
  korva_seams::closeBoard.fill([](int board, int code) {
    return board_commands::CmdCloseBoard(board, static_cast<int>(code), ::skipReset(board));
  });
  s::readMcuByte.fill([](int board) { return getBoardMgr().getBoard(board)->mcuByte(); });
  s::notASeam.fill(&Other);
}
"""
NM = """
0000000000000010 T CmdOpenBoard(int, unsigned int, int)
0000000000000020 T board_commands::CmdCloseBoard(int, int, bool)
0000000000000030 T std::vector<int>::size() const
                 U getBoardMgr()
"""


class ModulesTableTest(unittest.TestCase):
    def test_a_fill_names_the_functions_it_installs_or_calls(self):
        self.assertEqual(modules.fills(modules.code_of(WIRING), SEAMS), {
            "openBoard": {"CmdOpenBoard"},
            "closeBoard": {"board_commands::CmdCloseBoard", "skipReset"},
            "readMcuByte": {"getBoardMgr"},
        })

    def test_a_call_is_any_use_but_a_fill(self):
        cases = [
            ("korva_seams::openBoard(1, 2, 3);", {"openBoard"}),
            ("if (!korva_seams::closeBoard.filled()) return;", {"closeBoard"}),
            ("namespace s = korva_seams; s::readMcuByte(1);", {"readMcuByte"}),
            ("korva_seams::openBoard.fill(&f);", set()),
            ("// korva_seams::openBoard(1);", set()),
            ("korva_seams::Seam<shape::Board> seam;", set()),
        ]
        for text, expected in cases:
            with self.subTest(text):
                self.assertEqual(modules.calls(modules.code_of(text), SEAMS), expected)

    def test_the_archive_that_defines_a_function_provides_it(self):
        index = modules.function_index({"korva_board_commands": modules.parse_nm(NM)})
        cases = [
            ("CmdOpenBoard", {"korva_board_commands"}),
            ("board_commands::CmdCloseBoard", {"korva_board_commands"}),
            ("CmdCloseBoard", set()),  # a free function of another namespace
            ("getBoardMgr", set()),  # used there, not defined
        ]
        for name, expected in cases:
            with self.subTest(name):
                self.assertEqual(modules.providers(name, index), expected)

    def test_the_subsystem_numbers_get_their_names(self):
        names = {1: "front door", 8: "board commands"}
        self.assertEqual(modules.subsystem_cell("1 old name; 8", names), "1 front door; 8 board commands")


if __name__ == "__main__":
    unittest.main()
