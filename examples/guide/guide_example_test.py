#!/usr/bin/env python3
"""The guide's example as a reader of docs/using-the-library.md meets it:
the guide's code block is the example file, the file builds with the
command the guide gives, and the program acquires one second of the
simulator's sines and prints them in volts.

    guide_example_test.py GUIDE SOURCE INCLUDE_DIR LIBRARY WORK_DIR CC [FLAGS]

The simulator generates on each AI channel a sine whose peak is 0.8 of the
sample's full scale, whatever the range: in volts 0.8 of the range's end.
The test checks minimum, maximum and RMS against that, from the range the
example asked for."""
import math
import os
import re
import shlex
import subprocess
import sys
from pathlib import Path

BEGIN = "<!-- guide_example.c: begin -->"
END = "<!-- guide_example.c: end -->"
LINE = re.compile(r"^(AI\d+) range ([0-9.]+) V: min (-?[0-9.]+) V, max (-?[0-9.]+) V, RMS ([0-9.]+) V$")
PEAK_SHARE = 0.8


def code_block(guide: Path) -> str:
    text = guide.read_text()
    if BEGIN not in text or END not in text:
        sys.exit(f"{guide}: the markers {BEGIN} and {END} are missing")
    block = text.split(BEGIN, 1)[1].split(END, 1)[0].strip("\n").splitlines()
    if len(block) < 2 or block[0] != "```c" or block[-1] != "```":
        sys.exit(f"{guide}: between the markers stands no ```c block")
    return "\n".join(block[1:-1]) + "\n"


def main() -> int:
    guide, source, include, library, work, cc = (Path(a) for a in sys.argv[1:7])
    flags = shlex.split(sys.argv[7]) if len(sys.argv) > 7 else []
    failures = []
    if code_block(guide) != source.read_text():
        failures.append(f"the code block of {guide.name} is not {source.name}: copy the file into the guide")

    work.mkdir(parents=True, exist_ok=True)
    program = work / "guide_example"
    build = [str(cc), "-std=c11", "-Wall", "-Wextra", "-Werror", *flags, f"-I{include}", str(source), "-o",
             str(program), "-ldl", "-lm"]
    built = subprocess.run(build, capture_output=True, text=True, check=False)
    if built.returncode != 0:
        print(" ".join(build), built.stdout, built.stderr, sep="\n", file=sys.stderr)
        return 1

    environment = {k: v for k, v in os.environ.items() if k != "KORVA_PLAT_ROOT"}
    environment["TMPDIR"] = str(work)
    ran = subprocess.run([str(program), str(library)], capture_output=True, text=True, env=environment,
                         timeout=120, check=False)
    print(ran.stdout, end="")
    print(ran.stderr, end="", file=sys.stderr)
    if ran.returncode != 0:
        failures.append(f"the example exited with {ran.returncode}")
    if "boards: -1 (simulated)" not in ran.stdout:
        failures.append("the example did not report one simulated board")
    if "10000 scans at 10000 scans/s" not in ran.stdout:
        failures.append("the example did not read one second of scans")
    channels = [LINE.match(line) for line in ran.stdout.splitlines()]
    channels = [m for m in channels if m]
    if [m.group(1) for m in channels] != ["AI0", "AI1"]:
        failures.append("the example printed no volts of AI0 and AI1")
    for m in channels:
        name, full_scale, low, high, rms = m.group(1), *(float(m.group(i)) for i in range(2, 6))
        peak = PEAK_SHARE * full_scale
        # A sampled sine reaches its crest within cos(pi / samples per period):
        # 40 samples at the fastest of these sines.
        checks = [("max", high, peak, 0.01 * peak), ("min", low, -peak, 0.01 * peak),
                  ("RMS", rms, peak / math.sqrt(2.0), 0.02 * peak / math.sqrt(2.0))]
        for what, got, wanted, tolerance in checks:
            if abs(got - wanted) > tolerance:
                failures.append(f"{name} {what} {got} V, expected {wanted:.4f} V within {tolerance:.4f} V")
    for failure in failures:
        print(f"FAILED: {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
