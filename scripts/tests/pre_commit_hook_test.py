#!/usr/bin/env python3
"""The pre-commit hook refuses staged sources the pinned clang-format would
change, judges the staged contents rather than the working tree, and lets
formatted sources and non-source files through."""
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
HOOK = ROOT / "scripts" / "hooks" / "pre-commit"

FORMATTED = "int add(int a, int b) { return a + b; }\n"
UNFORMATTED = "int add( int a,int b ){return a+b;}\n"


@unittest.skipIf(shutil.which("clang-format-14") is None, "clang-format-14 is not installed")
class PreCommitHook(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.repo = Path(self.tmp.name)
        self.git("init", "-q")
        shutil.copy(ROOT / ".clang-format", self.repo / ".clang-format")

    def tearDown(self):
        self.tmp.cleanup()

    def git(self, *args):
        subprocess.run(["git", *args], cwd=self.repo, check=True, capture_output=True)

    def stage(self, name, text):
        path = self.repo / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
        self.git("add", name)

    def hook(self):
        return subprocess.run([str(HOOK)], cwd=self.repo, capture_output=True, text=True)

    def test_cases(self):
        # (what is staged, what the working tree then holds, whether the hook passes)
        cases = [
            ("formatted source", {"src/a.cpp": FORMATTED}, {}, True),
            ("unformatted source", {"src/a.cpp": UNFORMATTED}, {}, False),
            ("unformatted header", {"inc/a.h": UNFORMATTED}, {}, False),
            ("fixed in the tree, not staged", {"src/a.cpp": UNFORMATTED}, {"src/a.cpp": FORMATTED}, False),
            ("broken in the tree, staged fine", {"src/a.cpp": FORMATTED}, {"src/a.cpp": UNFORMATTED}, True),
            ("not a source", {"notes.txt": UNFORMATTED}, {}, True),
            ("nothing staged", {}, {}, True),
        ]
        for name, staged, tree, passes in cases:
            with self.subTest(name):
                self.git("rm", "-rqf", "--cached", "--ignore-unmatch", ".")
                for path, text in staged.items():
                    self.stage(path, text)
                for path, text in tree.items():
                    (self.repo / path).write_text(text)
                result = self.hook()
                self.assertEqual(result.returncode == 0, passes, result.stderr)
                if not passes:
                    self.assertIn("not formatted: " + next(iter(staged)), result.stderr)


if __name__ == "__main__":
    sys.exit(unittest.main())
