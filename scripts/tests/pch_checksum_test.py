#!/usr/bin/env python3
"""The precompiled headers' compile launcher (cmake/pch_checksum.sh) writes
the SHA-256 of a header it makes beside it, in the same step, so that ccache
never keys a unit on the checksum of an earlier header: a header made again
with other bytes gets their checksum, a failed compile leaves none, and a
line that makes no header passes through untouched."""
import hashlib
import subprocess
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
LAUNCHER = ROOT / "cmake" / "pch_checksum.sh"

# A stand-in compiler: writes its first argument's text to the file after
# -o, or fails with code 3 when that text is "fail".
COMPILER = """#!/usr/bin/env bash
text=$1; shift
while (($#)); do
  if [[ $1 == -o ]]; then output=$2; fi
  shift
done
[[ $text == fail ]] && exit 3
printf '%s' "$text" >"$output"
"""


class PchChecksum(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = Path(self.tmp.name)
        self.compiler = self.dir / "cc"
        self.compiler.write_text(COMPILER)
        self.compiler.chmod(0o755)

    def tearDown(self):
        self.tmp.cleanup()

    def compile(self, text, output):
        return subprocess.run([str(LAUNCHER), str(self.compiler), text, "-x", "c++-header", "-o", str(output)],
                              capture_output=True, text=True).returncode

    def test_each_header_made_gets_the_checksum_of_its_own_bytes(self):
        header = self.dir / "cmake_pch.hxx.gch"
        summed = Path(f"{header}.sum")
        for text in ("first header", "second header"):
            with self.subTest(text=text):
                self.assertEqual(self.compile(text, header), 0)
                self.assertEqual(summed.read_text(), hashlib.sha256(text.encode()).hexdigest() + "\n")

    def test_a_failed_compile_leaves_no_checksum_and_keeps_its_exit_code(self):
        header = self.dir / "cmake_pch.hxx.gch"
        self.assertEqual(self.compile("header", header), 0)
        self.assertEqual(self.compile("fail", header), 3)
        self.assertFalse(Path(f"{header}.sum").exists())

    def test_a_line_that_makes_no_header_writes_nothing_beside_its_output(self):
        unit = self.dir / "unity_0_cxx.cxx.o"
        self.assertEqual(self.compile("object", unit), 0)
        self.assertEqual(unit.read_text(), "object")
        self.assertEqual(sorted(p.name for p in self.dir.iterdir()), ["cc", unit.name])
        self.assertEqual(self.compile("fail", unit), 3)


if __name__ == "__main__":
    unittest.main()
