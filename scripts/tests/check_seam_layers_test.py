#!/usr/bin/env python3
"""The seam layer check on a small tree of its own: a wiring unit filling
three seams with functions of the fixture's archives, and the targets that
call them. Each case changes one thing of the correct tree and names the
findings it must give."""
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "lib"))
import layers  # noqa: E402
import modules  # noqa: E402
import seam_layers  # noqa: E402

SEAMS = {"openBoard", "readMcuByte", "startDriver"}
# The wiring fills openBoard with a function of libhigh, readMcuByte with
# one of liblow, startDriver with one of libhigh; libmid calls openBoard and
# the front door startDriver.
WIRING = """
void wire() {
  namespace s = korva_seams;
  s::openBoard.fill(&CmdOpenBoard);
  s::readMcuByte.fill([](int board) { return mcu::readByte(board); });
  s::startDriver.fill(&startDriver);
}
"""
SOURCES = {
    "wiring/Wiring.cpp": WIRING,
    "low/Mcu.cpp": "int mcu::readByte(int board) { return board; }\n",
    "mid/Commands.cpp": "int run(int board) { return korva_seams::openBoard(board); }\n",
    "high/Open.cpp": "int CmdOpenBoard(int board) { return board; }\n",
    "door/Exports.cpp": "int VeMaStart() { return korva_seams::startDriver(); }\n",
}
OWNERS = {"driver": "wiring/Wiring.cpp", "liblow": "low/Mcu.cpp", "libmid": "mid/Commands.cpp",
          "libhigh": "high/Open.cpp", "frontdoor": "door/Exports.cpp"}
NM = {
    "liblow": "0000000000000010 T mcu::readByte(int)\n",
    "libhigh": "0000000000000010 T CmdOpenBoard(int)\n0000000000000020 T startDriver()\n",
}
LAYERS = "driver 5\nfrontdoor 4\nliblow 3.2\nlibmid 3.5\nlibhigh 3.6\n"


def run_check(sources=None, layer_text=LAYERS, allowed="") -> list:
    sources = dict(SOURCES, **(sources or {}))
    with tempfile.TemporaryDirectory() as tmp:
        root = Path(tmp)
        for path, text in sources.items():
            (root / path).parent.mkdir(parents=True, exist_ok=True)
            (root / path).write_text(text)
        index = modules.function_index({name: modules.parse_nm(text) for name, text in NM.items()})
        providers_of, called = modules.seam_use({name: {root / path} for name, path in OWNERS.items()}, SEAMS,
                                                index)
        return seam_layers.check(providers_of, called, layers.parse_layers(layer_text),
                                 layers.parse_allowed(allowed))


# libhigh calling a seam that liblow provides.
HIGH_CALLS_LOW = {"high/Open.cpp": "int CmdOpenBoard(int board) { return korva_seams::readMcuByte(board); }\n"}
LOW_CALLS_HIGH = "readMcuByte: provided by liblow (layer 3.2) below its caller libhigh (layer 3.6)"


class CheckSeamLayersTest(unittest.TestCase):
    def test_the_correct_tree_passes(self):
        self.assertEqual(run_check(), [])

    def test_each_fault_gives_its_finding(self):
        cases = [
            ("a seam filled from below its caller", HIGH_CALLS_LOW, LAYERS, "", [LOW_CALLS_HIGH]),
            ("the same layer is no finding", HIGH_CALLS_LOW, LAYERS.replace("liblow 3.2", "liblow 3.6"), "", []),
            ("a caller in the front door or the wiring is none",
             {"door/Exports.cpp": "int VeMaRead() { return korva_seams::readMcuByte(0); }\n",
              "wiring/Wiring.cpp": WIRING + "int probe() { return korva_seams::readMcuByte(1); }\n"},
             LAYERS, "", []),
            ("a provider above the caller is none, however far",
             {"low/Mcu.cpp": "int mcu::readByte(int board) { return korva_seams::startDriver(); }\n"}, LAYERS, "",
             []),
            ("a fill's helper below its service does not count",
             dict(HIGH_CALLS_LOW, **{"wiring/Wiring.cpp": WIRING.replace(
                 "return mcu::readByte(board);", "return CmdOpenBoard(mcu::readByte(board));")}),
             LAYERS, "", []),
            ("an allowed finding", HIGH_CALLS_LOW, LAYERS, LOW_CALLS_HIGH + "  # until the read moves up\n", []),
            ("an allowed finding that is gone", {}, LAYERS, LOW_CALLS_HIGH + "  # until the read moves up\n",
             ["allowed but no longer found (remove it from the allow-list): " + LOW_CALLS_HIGH]),
        ]
        for name, sources, layer_text, allowed, expected in cases:
            with self.subTest(name):
                self.assertEqual(run_check(sources=sources, layer_text=layer_text, allowed=allowed), expected)

    def test_an_allowed_finding_needs_its_reason(self):
        with self.assertRaises(SystemExit):
            layers.parse_allowed(LOW_CALLS_HIGH + "\n")


if __name__ == "__main__":
    unittest.main()
