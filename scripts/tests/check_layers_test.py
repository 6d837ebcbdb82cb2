#!/usr/bin/env python3
"""The layer check on a small tree of its own: three libraries and a
program, with the build's data (link graph, target map, compiled headers)
written as CMake and ninja write them. Each case changes one thing of the
correct tree and names the findings it must give."""
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "lib"))
import layers  # noqa: E402
import targets  # noqa: E402

# Sources and headers with their includes: liba below libb and libc, and
# libb and libc sharing one include folder.
FILES = {
    "a/include/a.h": [],
    "a/src/a.cpp": ["a.h"],
    "shared/include/b.h": ["a.h"],
    "shared/include/c.h": [],
    "b/src/b.cpp": ["b.h"],
    "c/src/c.cpp": ["c.h", "a.h"],
    "prog/main.cpp": ["b.h", "c.h", "a.h"],
}
TARGETS = {
    "liba": ("STATIC_LIBRARY", "a", ["a/include"], ["src/a.cpp"]),
    "libb": ("STATIC_LIBRARY", "b", ["shared/include"], ["src/b.cpp"]),
    "libc": ("STATIC_LIBRARY", "c", ["shared/include"], ["src/c.cpp"]),
    "prog": ("EXECUTABLE", "prog", [], ["main.cpp"]),
}
LINKS = {"libb": ["liba"], "libc": ["liba"], "prog": ["libb", "libc"]}
LAYERS = "liba 1\nlibb 3.1\nlibc 3.2   # the upper sub-layer\n"
DOCUMENTED = [("liba", "the a"), ("libb", "the b"), ("libc", "the c")]


def graphviz(links: dict) -> str:
    """The link graph as cmake --graphviz writes it."""
    shapes = {"STATIC_LIBRARY": "octagon", "EXECUTABLE": "egg"}
    nodes = {name: f"node{i}" for i, name in enumerate(TARGETS)}
    lines = ['digraph "fixture" {']
    for name, (kind, *_rest) in TARGETS.items():
        lines.append(f'    "{nodes[name]}" [ label = "{name}", shape = {shapes[kind]} ];')
    for name, linked in links.items():
        for target in linked:
            lines.append(f'    "{nodes[name]}" -> "{nodes[target]}"  // {name} -> {target}')
    return "\n".join(lines + ["}"])


def compiled_files(root: Path, files: dict, source: str) -> list:
    """The source and every header it reaches, as the compiler lists them."""
    folders = {Path(p).name: root / p for p in files if p.endswith(".h")}
    seen, pending = [], [root / source]
    while pending:
        path = pending.pop()
        if path not in seen:
            seen.append(path)
            pending.extend(folders[name] for name in files[str(path.relative_to(root))])
    return seen


def ninja_deps(root: Path, files: dict) -> str:
    lines = []
    for name, (_kind, folder, _includes, sources) in TARGETS.items():
        for source in sources:
            lines.append(f"{folder}/CMakeFiles/{name}.dir/{source}.o: #deps 2, deps mtime 1 (VALID)")
            lines.extend(f"    {path}" for path in compiled_files(root, files, f"{folder}/{source}"))
            lines.append("")
    return "\n".join(lines)


def target_map(root: Path) -> str:
    return "\n".join(
        f"{name}\t{kind}\t{root / folder}\t{';'.join(str(root / i) for i in includes)}\t{';'.join(sources)}"
        for name, (kind, folder, includes, sources) in TARGETS.items())


def run_check(files=None, links=None, layer_text=LAYERS, documented=DOCUMENTED, allowed="") -> list:
    files = files or FILES
    with tempfile.TemporaryDirectory() as tmp:
        root = Path(tmp)
        for path, included in files.items():
            (root / path).parent.mkdir(parents=True, exist_ok=True)
            (root / path).write_text("".join(f'#include "{name}"\n' for name in included))
        return layers.check(
            targets.parse_graphviz(graphviz(links or LINKS)),
            targets.parse_target_map(target_map(root)),
            targets.parse_ninja_deps(ninja_deps(root, files), root / "build"),
            layers.parse_layers(layer_text),
            layers.documented_targets("".join(f"| `{name}` | . | 1 | 1 | {provides} | — |\n"
                                              for name, provides in documented)),
            layers.parse_allowed(allowed),
            root,
        )


class CheckLayersTest(unittest.TestCase):
    def test_the_correct_tree_passes(self):
        self.assertEqual(run_check(), [])

    def test_each_fault_gives_its_finding(self):
        wrong_include = dict(FILES, **{"c/src/c.cpp": ["c.h", "a.h", "b.h"]})
        upward = dict(LINKS, libb=["liba", "libc"])
        cases = [
            ("an include of a target not linked", dict(files=wrong_include),
             ["c/src/c.cpp includes header of target libb which libc does not link"]),
            ("a header's include is its owner's", dict(files=dict(FILES, **{"shared/include/c.h": ["b.h"]})),
             ["shared/include/c.h includes header of target libb which libc does not link"]),
            ("an upward link", dict(links=upward), ["libb -> libc (layer 3.2 > 3.1)"]),
            ("an upward link with the include that makes it",
             dict(links=upward, files=dict(FILES, **{"b/src/b.cpp": ["b.h", "c.h"]})),
             ["libb -> libc (layer 3.2 > 3.1)", "    b/src/b.cpp includes shared/include/c.h"]),
            ("a target without layer", dict(layer_text="liba 1\nlibb 3.1\n"),
             ["libc: no layer in layers.txt (its links put it at 1 or above)"]),
            ("a layer for no target", dict(layer_text=LAYERS + "libd 2\n"),
             ["layers.txt names libd, which is no library target"]),
            ("a target without row", dict(documented=DOCUMENTED[:2]),
             ["libc: no row in MODULES.md that says what it provides"]),
            ("a row without what it provides", dict(documented=DOCUMENTED[:2] + [("libc", "")]),
             ["libc: no row in MODULES.md that says what it provides"]),
            ("a row for no target", dict(documented=DOCUMENTED + [("prog", "the program")]),
             ["MODULES.md has a row for prog, which is no library target"]),
            ("an allowed finding", dict(links=upward, allowed="libb -> libc (layer 3.2 > 3.1)  # until it moves\n"),
             []),
            ("an allowed finding that is gone", dict(allowed="libb -> libc (layer 3.2 > 3.1)  # until it moves\n"),
             ["allowed but no longer found (remove it from the allow-list): libb -> libc (layer 3.2 > 3.1)"]),
        ]
        for name, change, expected in cases:
            with self.subTest(name):
                self.assertEqual(run_check(**change), expected)

    def test_a_program_may_link_and_include_anything(self):
        files = dict(FILES, **{"prog/main.cpp": ["b.h", "c.h", "a.h"]})
        self.assertEqual(run_check(files=files, links=dict(LINKS, prog=["libc"])), [])

    def test_an_allowed_finding_needs_its_reason(self):
        with self.assertRaises(SystemExit):
            layers.parse_allowed("libb -> libc (layer 3.2 > 3.1)\n")


if __name__ == "__main__":
    unittest.main()
