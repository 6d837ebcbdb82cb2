"""What the build knows about the project's targets, for the scripts that
check the module structure: the link graph CMake writes with --graphviz,
the target map the configure step writes (korva_targets.tsv: each target's
folder, own include folders and sources), the headers each object compiled
with (ninja's dependency log) and which target a header belongs to.

The readers take the text they parse, so the checks can run on fixture
data; the load_* functions get that text from a configured build folder."""
import json
import re
import subprocess
import tempfile
from dataclasses import dataclass, field
from pathlib import Path

# Shapes of the graphviz nodes that are libraries; programs are eggs, and
# the generator expressions of a link line appear as nodes of their own.
LIBRARY_SHAPES = {"octagon": "STATIC_LIBRARY", "doubleoctagon": "SHARED_LIBRARY", "pentagon": "INTERFACE_LIBRARY"}
LIBRARY_TYPES = set(LIBRARY_SHAPES.values())


@dataclass
class LinkGraph:
    """Direct link dependencies between named targets (libraries and
    programs); kinds[name] is the CMake target type, or EXECUTABLE."""

    kinds: dict = field(default_factory=dict)
    edges: dict = field(default_factory=dict)
    closures: dict = field(default_factory=dict, repr=False)

    def libraries(self) -> set:
        return {name for name, kind in self.kinds.items() if kind in LIBRARY_TYPES}

    def closure(self, name: str) -> set:
        """Every target `name` links, directly or through another."""
        if name not in self.closures:
            seen = set()
            pending = list(self.edges.get(name, ()))
            while pending:
                target = pending.pop()
                if target not in seen:
                    seen.add(target)
                    pending.extend(self.edges.get(target, ()))
            self.closures[name] = seen
        return self.closures[name]


def parse_graphviz(text: str) -> LinkGraph:
    nodes = re.findall(r'"(node\d+)" \[ label = "([^"]+)", shape = (\w+) \]', text)
    names = {}
    graph = LinkGraph()
    for node, label, shape in nodes:
        if shape in LIBRARY_SHAPES:
            graph.kinds[label] = LIBRARY_SHAPES[shape]
        elif shape == "egg":
            graph.kinds[label] = "EXECUTABLE"
        else:
            continue
        names[node] = label
    for source, target in re.findall(r'"(node\d+)" -> "(node\d+)"', text):
        if source in names and target in names:
            graph.edges.setdefault(names[source], set()).add(names[target])
    return graph


def load_graphviz(build: Path) -> str:
    with tempfile.TemporaryDirectory() as tmp:
        dot = Path(tmp) / "targets.dot"
        subprocess.run(["cmake", f"--graphviz={dot}", str(build)], check=True, stdout=subprocess.DEVNULL)
        return dot.read_text()


@dataclass
class Target:
    name: str
    kind: str
    folder: Path
    includes: list
    sources: list


def parse_target_map(text: str) -> dict:
    """korva_targets.tsv: name, type, folder, include folders, sources."""
    targets = {}
    for line in text.splitlines():
        if not line.strip():
            continue
        name, kind, folder, includes, sources = (line.split("\t") + [""] * 5)[:5]
        folder = Path(folder)
        targets[name] = Target(
            name,
            kind,
            folder,
            [Path(p) for p in includes.split(";") if p],
            [folder / p for p in sources.split(";") if p],
        )
    return targets


def load_target_map(build: Path) -> str:
    path = build / "korva_targets.tsv"
    if not path.exists():
        raise SystemExit(f"{path} is missing: configure the build folder first")
    return path.read_text()


def parse_ninja_deps(text: str, build: Path, live=None) -> dict:
    """Target name -> the files its objects were compiled from and with.

    An object lies in .../CMakeFiles/<target>.dir/...; in a unity build the
    batch's object lists the batch's sources among its files. With `live`
    (the objects the build makes now) the log's entries of objects the
    build no longer makes are left out."""
    files = {}
    current = None
    for line in text.splitlines():
        if not line.strip():
            current = None
        elif not line[0].isspace():
            output = line.split(": #deps")[0]
            match = re.search(r"CMakeFiles/([^/]+)\.dir/", output)
            if match and (live is None or output in live):
                current = files.setdefault(match.group(1), set())
            else:
                current = None
        elif current is not None:
            path = Path(line.strip())
            current.add(path if path.is_absolute() else (build / path).resolve())
    return files


def load_ninja_deps(build: Path) -> str:
    return subprocess.run(["ninja", "-C", str(build), "-t", "deps"], check=True, capture_output=True,
                          text=True).stdout


def load_live_objects(build: Path) -> set:
    """The objects the build makes, from its compile commands (-o)."""
    commands = json.loads((build / "compile_commands.json").read_text())
    return {match.group(1) for entry in commands for match in [re.search(r" -o (\S+)", entry["command"])] if match}


class HeaderOwners:
    """Which target a project file belongs to.

    A target's homes are its own include folders and the folders of its
    sources; a file belongs to the target with the deepest home above it.
    Several targets may share a home (one include folder for a few
    libraries): then the target with a source of the header's stem owns it,
    else the one whose own sources include it, else the lowest of them (the
    one the others link)."""

    def __init__(self, targets: dict, graph: LinkGraph, compiled: dict):
        self.graph = graph
        self.compiled = compiled
        self.homes = {}
        self.stems = {}
        for target in targets.values():
            if target.kind not in LIBRARY_TYPES:
                continue
            for home in set(target.includes) | {source.parent for source in target.sources}:
                self.homes.setdefault(home, set()).add(target.name)
            self.stems[target.name] = {source.stem for source in target.sources}
        self.cache = {}

    def owner(self, path: Path):
        if path not in self.cache:
            self.cache[path] = self._owner(path)
        return self.cache[path]

    def _owner(self, path: Path):
        for folder in path.parents:
            candidates = self.homes.get(folder)
            if not candidates:
                continue
            if len(candidates) == 1:
                return next(iter(candidates))
            by_stem = {name for name in candidates if path.stem in self.stems.get(name, ())}
            if len(by_stem) == 1:
                return next(iter(by_stem))
            users = {t for t in (by_stem or candidates) if path in self.compiled.get(t, ())}
            return self.lowest(users or by_stem or candidates)
        return None

    def lowest(self, names: set) -> str:
        """The one of `names` that most of the others link (by name when tied)."""
        return min(sorted(names), key=lambda n: -sum(1 for other in names if n in self.graph.closure(other)))
