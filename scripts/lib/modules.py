"""The module map's table (MODULES.md): one row per library target.

The folder, the layer (layers.txt), the subsystem names and the seams come
from the tree and the build; the subsystem numbers and what a target
provides are written by hand in MODULES.md and kept when the table is
written again. A target *fills* a seam when a fill of the seam (in the
wiring) installs or calls a function that the target defines; it *calls* a
seam when its sources or its own headers name `korva_seams::<seam>` other
than to fill it."""
import concurrent.futures
import re
import subprocess
from pathlib import Path

from targets import LIBRARY_TYPES, HeaderOwners

BEGIN = "<!-- modules-table: begin (scripts/modules-table --write) -->"
END = "<!-- modules-table: end -->"
HEADER = ["Target", "Folder", "Subsystem", "Layer", "Provides", "Seams"]
KEYWORDS = {"if", "for", "while", "switch", "return", "sizeof", "static_cast", "reinterpret_cast", "const_cast",
            "dynamic_cast", "decltype", "throw", "catch", "fill", "filled"}


def seam_names(seam_list: str) -> list:
    return re.findall(r"^KORVA_SEAM\((\w+),", seam_list, re.MULTILINE)


def subsystem_names(seams_cpp: str) -> dict:
    """Subsystem number -> name, from the name table of the seams."""
    table = re.search(r"kNames\[\]\s*=\s*\{(.*?)\};", seams_cpp, re.DOTALL).group(1)
    return {number: name for number, name in enumerate(re.findall(r'"([^"]*)"', table), 1)}


def code_of(text: str) -> str:
    """The text without its comments (string literals kept)."""
    pattern = r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\''
    return re.sub(pattern, lambda m: m.group(0) if m.group(0)[0] in "\"'" else " ", text, flags=re.DOTALL)


def seam_aliases(text: str) -> list:
    return ["korva_seams"] + re.findall(r"namespace\s+(\w+)\s*=\s*korva_seams\s*;", text)


def balanced(text: str, start: int) -> str:
    """The text from `start` (just after an opening parenthesis) to its match."""
    depth = 1
    for index in range(start, len(text)):
        if text[index] == "(":
            depth += 1
        elif text[index] == ")":
            depth -= 1
            if depth == 0:
                return text[start:index]
    return text[start:]


def fills(text: str, seams: set) -> dict:
    """Seam -> the functions its fills in this text name: the free and
    qualified names called or taken by address (member calls left out)."""
    found = {}
    for alias in seam_aliases(text):
        for match in re.finditer(rf"\b{alias}::(\w+)\.fill\(", text):
            if match.group(1) not in seams:
                continue
            body = balanced(text, match.end()) + ")"
            names = found.setdefault(match.group(1), set())
            for call in re.finditer(r"(?<![\w.>:])(&\s*)?((?:::)?(?:\w+::)*\w+)\s*(\(|\)|,)", body):
                name = call.group(2).removeprefix("::")
                if call.group(3) != "(" and not call.group(1):
                    continue
                if name.split("::")[-1] in KEYWORDS or name.startswith(("std::", alias + "::")):
                    continue
                names.add(name)
    return found


def calls(text: str, seams: set) -> set:
    called = set()
    for alias in seam_aliases(text):
        for match in re.finditer(rf"\b{alias}::(\w+)\b(?!\.fill\()", text):
            if match.group(1) in seams:
                called.add(match.group(1))
    return called


def parse_nm(text: str) -> set:
    """The functions an archive defines (strong text symbols), demangled,
    without their parameter lists."""
    defined = set()
    for line in text.splitlines():
        parts = line.split(" ", 2)
        if len(parts) == 3 and parts[1] == "T":
            name = parts[2]
            depth = 0
            for index, char in enumerate(name):
                if char == "<":
                    depth += 1
                elif char == ">":
                    depth -= 1
                elif char == "(" and depth == 0:
                    name = name[:index]
                    break
            defined.add(name)
    return defined


def load_nm(archive: Path) -> str:
    if not archive.exists():
        return ""
    return subprocess.run(["nm", "-C", "--extern-only", "--defined-only", str(archive)], check=True, capture_output=True,
                          text=True).stdout


def function_index(defined: dict) -> dict:
    """Last name component -> (target, qualified name) of every function
    the targets define."""
    index = {}
    for target, functions in defined.items():
        for function in functions:
            index.setdefault(function.split("::")[-1], []).append((target, function))
    return index


def providers(name: str, index: dict, namespace: str = "korva_driver") -> set:
    """The targets that define the function `name` (qualified as written, or
    a free function of the global or the wiring's namespace)."""
    found = set()
    for target, function in index.get(name.split("::")[-1], ()):
        if function in (name, f"{namespace}::{name}") or ("::" in name and function.endswith("::" + name)):
            found.add(target)
    return found


def seam_use(sources: dict, seams: set, index: dict) -> tuple:
    """From each library target's own sources and headers (target -> paths):
    seam -> the targets that provide the functions its fills name (the
    filling target itself when none is found), and target -> the seams its
    code calls."""
    providers_of, called = {}, {name: set() for name in sources}
    for name, paths in sources.items():
        for path in sorted(paths):
            if path.suffix not in (".cpp", ".c", ".h", ".hpp") or not path.exists():
                continue
            text = code_of(path.read_text(errors="replace"))
            called[name] |= calls(text, seams)
            for seam, functions in fills(text, seams).items():
                found = set().union(*(providers(f, index) for f in functions)) if functions else set()
                providers_of.setdefault(seam, set()).update((found - {name}) or {name})
    return providers_of, called


def load_seam_use(root: Path, build: Path, target_map: dict, graph, compiled: dict, seams: set) -> tuple:
    """seam_use() on a built build folder: the archives' symbols tell which
    target defines a function."""
    libraries = library_targets(target_map)
    owners = HeaderOwners(target_map, graph, compiled)
    archives = {name: build / target_map[name].folder.relative_to(root) / f"lib{name}.a"
                for name in libraries if target_map[name].kind == "STATIC_LIBRARY"}
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        symbols = dict(zip(archives, pool.map(load_nm, archives.values())))
    index = function_index({name: parse_nm(text) for name, text in symbols.items()})
    sources = {name: set(target_map[name].sources) | {h for h in compiled.get(name, ()) if owners.owner(h) == name}
               for name in libraries}
    return seam_use(sources, seams, index)


def seams_cell(filled: list, called: list) -> str:
    parts = []
    if filled:
        parts.append("fills " + ", ".join(sorted(filled)))
    if called:
        parts.append("calls " + ", ".join(sorted(called)))
    return "; ".join(parts) or "—"


def parse_table(markdown: str) -> dict:
    """Target -> its cells, from the rows of MODULES.md's table."""
    rows = {}
    for line in markdown.splitlines():
        match = re.match(r"^\|\s*`([^`]+)`\s*\|(.*)\|\s*$", line)
        if match:
            rows[match.group(1)] = [cell.strip() for cell in match.group(2).split("|")]
    return rows


def subsystem_cell(hand: str, names: dict) -> str:
    """The hand-written numbers of a subsystem cell ("3 ...; 8 ...") with
    their names."""
    numbers = [int(n) for n in re.findall(r"(?:^|;)\s*(\d+)", hand)]
    return "; ".join(f"{n} {names.get(n, 'unknown')}" for n in numbers)


def table(rows: list) -> str:
    lines = ["| " + " | ".join(HEADER) + " |", "|" + "---|" * len(HEADER)]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    return "\n".join(lines)


def replace_table(markdown: str, text: str) -> str:
    if BEGIN not in markdown or END not in markdown:
        return markdown.rstrip("\n") + f"\n\n{BEGIN}\n{text}\n{END}\n"
    head, rest = markdown.split(BEGIN, 1)
    _old, tail = rest.split(END, 1)
    return f"{head}{BEGIN}\n{text}\n{END}{tail}"


def library_targets(target_map: dict) -> list:
    return sorted(name for name, target in target_map.items() if target.kind in LIBRARY_TYPES)
