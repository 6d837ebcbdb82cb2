#!/usr/bin/env python3
"""A second, independent reading of the calibration protocol: a parser
written from the token and rule tables with regular expressions, run on
the same line table as the C++ parser test. It also checks the command-name
table: 73 names, each once, and every name the device library's header
declares carries the header's code.

    protocol_reference.py LINES.tsv command_names.cpp vmpxi_api_codes.h
"""
import re
import sys

SPACE = re.compile(rb"[\t\n\v\f\r ]*")
BLANK = re.compile(rb"[\t\n\v\r ]*\Z")
INT = re.compile(rb"[+-]?[0-9]+")
HEX = re.compile(rb"[0-9a-fA-F]+")
NAME = re.compile(rb"[0-9a-zA-Z_/]+")
ARG = re.compile(rb"[0-9a-zA-Z_.:\\/]+")
XPATH = re.compile(rb"[0-9a-zA-Z_/\[\]\"'@=().*:]+")
VALUE = re.compile(rb"[^\r]+")
COMMENT = re.compile(rb"//[^\r]*")


class Fail(Exception):
    pass


class Cursor:
    def __init__(self, line, names):
        self.line, self.pos, self.names = line, 0, names

    def skip(self):
        self.pos = SPACE.match(self.line, self.pos).end()

    def token(self, pattern):
        self.skip()
        m = pattern.match(self.line, self.pos)
        if not m:
            raise Fail()
        self.pos = m.end()
        return m.group(0)

    def lit(self, text):
        self.skip()
        if not self.line.startswith(text, self.pos):
            raise Fail()
        self.pos += len(text)

    def int_(self):
        self.skip()
        m = INT.match(self.line, self.pos)
        if not m or not -2**31 <= int(m.group(0)) < 2**31:
            raise Fail()
        self.pos = m.end()
        return int(m.group(0))

    def signed(self, value):
        return value - 2**32 if value >= 2**31 else value

    def intval(self):
        self.skip()
        if self.line.startswith(b"0x", self.pos):
            m = HEX.match(self.line, self.pos + 2)
            if m and int(m.group(0), 16) <= 0xFFFFFFFF:
                self.pos = m.end()
                return self.signed(int(m.group(0), 16))
        return self.int_()

    def hexnum(self):
        self.skip()
        start = self.pos + 2 if self.line.startswith(b"0x", self.pos) else self.pos
        m = HEX.match(self.line, start)
        if not m or int(m.group(0), 16) > 0xFFFFFFFF:
            raise Fail()
        self.pos = m.end()
        return self.signed(int(m.group(0), 16))

    def cmdname(self):
        self.skip()
        found = [n for n in self.names if self.line.startswith(n, self.pos)]
        if not found:
            raise Fail()
        name = max(found, key=len)
        self.pos += len(name)
        return self.names[name]


def rules():
    """The rules in their order; each returns the record as a tuple of the
    line table's fields."""
    def s(c): c.lit(b";")

    def comment(c):
        c.skip()
        c.token(COMMENT)
        return ("Comment",)

    def set32(keyword, named, cmd=1):
        def rule(c):
            c.lit(keyword); s(c); b = c.int_(); s(c)
            i = c.cmdname() if named else c.hexnum(); s(c)
            v = c.intval() if named else c.hexnum()
            return ("SetInt32", cmd, b, i, v)
        return rule

    def get(keyword, kind, cmd, named):
        def rule(c):
            c.lit(keyword); s(c); b = c.int_(); s(c)
            return (kind, cmd, b, c.cmdname() if named else c.hexnum())
        return rule

    def set64(c):
        c.lit(b"VeMaSetParam_i64"); s(c); b = c.int_(); s(c); i = c.cmdname(); s(c)
        return ("SetInt64", 3, b, i, c.intval())

    def strcmd(keyword, kind, cmd, field, third):
        def rule(c):
            c.lit(keyword); s(c); t = c.token(field); s(c); i = c.token(field)
            if third == "value":
                s(c); v = c.token(VALUE)  # VALUE skips its leading blanks like any field
            elif third == "arg":
                s(c); v = c.token(ARG)
            elif third == "optional-sep":
                v = b""
                save = c.pos
                try:
                    s(c)
                except Fail:
                    c.pos = save
            else:
                v = b""
            return (kind, cmd, t, i, v)
        return rule

    def simple(keyword, cmd):
        def rule(c):
            c.lit(keyword)
            return ("SimpleCommand", cmd)
        return rule

    def ms_wait(c):
        c.lit(b"MS_WAIT")
        return ("CommandArg1", 11, c.int_())

    def switch_set(c):
        c.lit(b"PIL_SwitchSet"); s(c); a = c.int_(); s(c); b = c.int_(); s(c)
        return ("SetInt32", 15, a, b, c.int_())

    def switch_get(c):
        c.lit(b"PIL_SwitchGet"); s(c); a = c.int_(); s(c)
        return ("GetInt32", 16, a, c.int_())

    def interlock(c):
        c.lit(b"PIL_InterlockGet"); s(c)
        return ("CommandArg1", 17, c.int_())

    return [
        comment,
        set32(b"VeMaSetParam_i32", True), set32(b"VeMaSetParam_i32", False),
        get(b"VeMaGetParam_i32", "GetInt32", 2, True), get(b"VeMaGetParam_i32", "GetInt32", 2, False),
        set64, get(b"VeMaGetParam_i64", "GetInt64", 4, True),
        strcmd(b"VeMaSetParamStruct_str", "SetStr", 5, NAME, "value"),
        strcmd(b"VeMaSetParamStruct_str", "SetStr", 5, NAME, None),
        strcmd(b"VeMaGetParamStruct_str", "GetStr", 6, NAME, "arg"),
        strcmd(b"VeMaGetParamStruct_str", "GetStr", 6, NAME, "optional-sep"),
        strcmd(b"VeMaSetParamXML_str", "SetStr", 7, XPATH, "value"),
        strcmd(b"VeMaGetParamXML_str", "GetStr", 8, XPATH, None),
        set32(b"SetParam_i32", True),
        simple(b"VersionCALSERVER", 9), simple(b"VersionAPI", 10), ms_wait,
        simple(b"PIL_GetInfo", 14), switch_set, switch_get, interlock,
    ]


def parse(line, names):
    if BLANK.match(line):
        return ("EmptyLine",)
    record, end = ("NoCommand",), 0
    for rule in rules():
        c = Cursor(line, names)
        try:
            record, end = rule(c), c.pos
            break
        except Fail:
            continue
    end = SPACE.match(line, end).end()
    return ("UnknownCommand",) if end < len(line) else record


def unescape(text):
    out, i = bytearray(), 0
    simple = {"t": 9, "r": 13, "n": 10, "f": 12, "v": 11}
    while i < len(text):
        ch = text[i]
        if ch == "\\" and i + 1 < len(text):
            nxt = text[i + 1]
            if nxt == "x":
                out.append(int(text[i + 2:i + 4], 16))
                i += 4
                continue
            out.append(simple.get(nxt, ord(nxt)))
            i += 2
            continue
        out += ch.encode()
        i += 1
    return bytes(out)


def expected(fields):
    kind, rest = fields[1], fields[2:]
    if kind in ("SetStr", "GetStr"):
        return (kind, int(rest[0])) + tuple(unescape(f) for f in rest[1:])
    return (kind,) + tuple(int(f) for f in rest)


def load_names(source, header):
    names = {n.encode(): int(c) for n, c in re.findall(r'\{"(\w+)", (\d+)\}', source)}
    problems = []
    if len(re.findall(r'\{"(\w+)", (\d+)\}', source)) != 73 or len(names) != 73:
        problems.append("the name table does not hold 73 distinct names")
    declared = {n: int(v, 16) for n, v in re.findall(r"^  (CMD_\w+) = (0x[0-9A-Fa-f]+),$", header, re.M)}
    for name, code in names.items():
        if name.decode() in declared and declared[name.decode()] != code:
            problems.append(f"{name.decode()} is {code}, the header says {declared[name.decode()]}")
    return names, problems


def main():
    lines_path, names_path, header_path = sys.argv[1:4]
    with open(names_path) as f, open(header_path) as h:
        names, problems = load_names(f.read(), h.read())
    with open(lines_path, encoding="utf-8") as f:
        for row in f.read().split("\n"):
            if not row or row.startswith("#"):
                continue
            fields = row.split("\t")
            got, want = parse(unescape(fields[0]), names), expected(fields)
            if got != want:
                problems.append(f"{fields[0]!r}: got {got}, want {want}")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
