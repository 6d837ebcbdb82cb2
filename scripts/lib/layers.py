"""The layer rules of the module map (scripts/check-layers).

A library target links only targets of its own layer or below, and its
sources include only headers of targets it links (directly or through
another). Every library target has a layer in layers.txt and a row in
MODULES.md. Findings a later change cuts are listed with their reason in
the allow-list; an allowed finding that no longer occurs is a finding too,
so the list only shrinks."""
import re
from pathlib import Path

from targets import LIBRARY_TYPES, HeaderOwners, LinkGraph

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.MULTILINE)
INCLUDE_FINDING = " includes header of target "


def parse_layers(text: str) -> dict:
    """layers.txt: `target layer` a line (layer "3" or "3.2"), # comments."""
    layers = {}
    for number, line in enumerate(text.splitlines(), 1):
        words = line.split("#", 1)[0].split()
        if not words:
            continue
        if len(words) != 2 or not re.fullmatch(r"\d+(\.\d+)*", words[1]):
            raise SystemExit(f"layers.txt line {number} is no `target layer`: {line}")
        layers[words[0]] = words[1]
    return layers


def layer_key(layer: str) -> tuple:
    return tuple(int(part) for part in layer.split("."))


def parse_allowed(text: str) -> dict:
    """The allow-list: `finding  # reason` a line; the reason is required."""
    allowed = {}
    for number, line in enumerate(text.splitlines(), 1):
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        finding, _, reason = line.partition("#")
        if not reason.strip():
            raise SystemExit(f"allow-list line {number} gives no reason: {line}")
        allowed[finding.strip()] = reason.strip()
    return allowed


def documented_targets(markdown: str) -> set:
    """The targets of MODULES.md's table whose row says what they provide:
    `| `name` | folder | subsystem | layer | provides | seams |`."""
    documented = set()
    for name, cells in re.findall(r"^\|\s*`([^`]+)`\s*\|(.*)\|\s*$", markdown, re.MULTILINE):
        cells = [cell.strip() for cell in cells.split("|")]
        if len(cells) > 3 and cells[3]:
            documented.add(name)
    return documented


class Includes:
    """Which files include which project headers, and who owns them."""

    def __init__(self, graph: LinkGraph, targets: dict, compiled: dict, root: Path):
        self.graph = graph
        self.targets = targets
        self.compiled = compiled
        self.root = root
        self.owners = HeaderOwners(targets, graph, compiled)
        self.texts = {}

    def included(self, path: Path) -> list:
        if path not in self.texts:
            try:
                self.texts[path] = INCLUDE.findall(path.read_text(errors="replace"))
            except OSError:
                self.texts[path] = []
        return self.texts[path]

    def includes(self, includer: Path, header: Path) -> bool:
        return any(str(header).endswith("/" + text) for text in self.included(includer))

    def shown(self, path: Path) -> str:
        return str(path.relative_to(self.root)) if self.root in path.parents else str(path)

    def files_of(self, name: str) -> set:
        """What the target compiled: its sources and the headers they include."""
        return self.compiled.get(name, set()) | set(self.targets[name].sources)

    def includers(self, name: str, header: Path) -> list:
        """The files of `name` (its sources, or headers it compiled) that
        include `header`, each with the target it belongs to."""
        sources = set(self.targets[name].sources)
        found = []
        for includer in sorted(self.files_of(name) - {header}):
            if self.includes(includer, header):
                found.append((includer, name if includer in sources else self.owners.owner(includer) or name))
        return found

    def headers_of(self, name: str, owner: str) -> list:
        """`name`'s own files that include headers of `owner`."""
        lines = []
        for header in sorted(self.compiled.get(name, ())):
            if self.owners.owner(header) == owner:
                for includer, by in self.includers(name, header):
                    if by == name:
                        lines.append(f"{self.shown(includer)} includes {self.shown(header)}")
        return lines

    def findings(self) -> list:
        findings = set()
        for name, target in sorted(self.targets.items()):
            if target.kind not in LIBRARY_TYPES:
                continue
            linked = self.graph.closure(name) | {name}
            for header in sorted(self.compiled.get(name, ())):
                owner = self.owners.owner(header)
                if owner is None or owner in linked or owner not in self.targets:
                    continue
                # A header's own include is its owner's finding, unless
                # that owner links the header's target.
                for includer, by in self.includers(name, header):
                    if by != name and (by == owner or owner in self.graph.closure(by)):
                        continue
                    findings.add(f"{self.shown(includer)}{INCLUDE_FINDING}{owner} which {by} does not link")
        return sorted(findings)


def link_findings(graph: LinkGraph, ours: set, layers: dict, includes) -> list:
    """`target -> linked (layer a > b)`, each followed by the includes that
    make it (indented) when the build's includes are known."""
    findings = []
    for name in sorted(ours & graph.libraries()):
        for linked in sorted(graph.edges.get(name, ())):
            if linked in ours and name in layers and linked in layers:
                if layer_key(layers[linked]) > layer_key(layers[name]):
                    findings.append(f"{name} -> {linked} (layer {layers[linked]} > {layers[name]})")
                    if includes:
                        findings.extend("    " + line for line in includes.headers_of(name, linked))
    return findings


def map_findings(graph: LinkGraph, libraries: set, layers: dict, documented: set) -> list:
    findings = []
    for name in sorted(libraries - set(layers)):
        below = [layers[t] for t in graph.edges.get(name, ()) if t in layers]
        hint = f" (its links put it at {max(below, key=layer_key)} or above)" if below else ""
        findings.append(f"{name}: no layer in layers.txt{hint}")
    for name in sorted(set(layers) - libraries):
        findings.append(f"layers.txt names {name}, which is no library target")
    for name in sorted(libraries - documented):
        findings.append(f"{name}: no row in MODULES.md that says what it provides")
    for name in sorted(documented - libraries):
        findings.append(f"MODULES.md has a row for {name}, which is no library target")
    return findings


def check(graph: LinkGraph, targets: dict, compiled, layers: dict, documented: set, allowed: dict,
          root: Path) -> list:
    """The findings not allowed, and the allowed ones that no longer occur;
    a finding's indented lines after it tell where it comes from. With
    `compiled` None (the build has not run) the includes are not checked."""
    libraries = {name for name, target in targets.items() if target.kind in LIBRARY_TYPES}
    includes = Includes(graph, targets, compiled, root) if compiled is not None else None
    found = map_findings(graph, libraries, layers, documented) + link_findings(graph, libraries, layers, includes)
    if includes:
        found += includes.findings()
    failures = []
    shown = False
    for line in found:
        if not line.startswith(" "):
            shown = line not in allowed
        if shown:
            failures.append(line)
    for finding in sorted(set(allowed) - set(found)):
        if includes or INCLUDE_FINDING not in finding:
            failures.append(f"allowed but no longer found (remove it from the allow-list): {finding}")
    return failures
