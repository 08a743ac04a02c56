#!/usr/bin/env python3
"""Makes the Unicode tables of the utf8 library (plugins/utf8/Utf8Tables.cpp).

The tables hold Unicode 7.0. npm's unicode-7.0.0 package (fetched by
tools/setup.sh into third_party/unicode-7.0.0) has 7.0's general categories,
binary properties and case folding; East Asian widths and the simple case
mappings come from Debian's unicode-data (a later version) limited to the
code points that 7.0 had assigned (DerivedAge.txt), so the mappings
reproduce 7.0's exactly. The emoji that Unicode 9.0 made wide (Emoji
Presentation outside the CJK blocks) stay narrow, as they were in 7.0.

    tools/utf8-tables.py                 writes plugins/utf8/Utf8Tables.cpp
    tools/utf8-tables.py --members NAME  prints the members (or the mapping
                                         pairs) of table NAME from the source
                                         data, one range or pair a line; the
                                         tests compare the tables with it
"""
import gzip
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
NPM = os.environ.get("KEL_UNICODE7", os.path.join(ROOT, "third_party", "unicode-7.0.0"))
UCD = os.environ.get("KEL_UNICODE_DATA", "/usr/share/unicode")
OUT = os.path.join(ROOT, "plugins", "utf8", "Utf8Tables.cpp")
MAX_CP = 0x10FFFF


def npm_file(path):
    full = os.path.join(NPM, path, "code-points.js")
    with open(full, encoding="utf-8") as f:
        text = f.read()
    if "gunzipSync" in text:
        raw = bytes(int(x) for x in re.search(r"Buffer\.from\(\[([0-9,]*)\]", text).group(1).split(","))
        return json.loads(gzip.decompress(raw).decode("utf-8"))
    body = text[text.index("=") + 1:].strip().rstrip(";")
    if body.startswith("new Map("):
        return [tuple(p) for p in json.loads(body[len("new Map("):-1])]
    return json.loads(body)


def category(*names):
    out = set()
    for n in names:
        out.update(npm_file("General_Category/" + n))
    return out


def prop(name):
    return set(npm_file("Binary_Property/" + name))


def ucd_ranges(path):
    """(first, last, fields) of every data line of a UCD file."""
    with open(os.path.join(UCD, path), encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            fields = [x.strip() for x in line.split(";")]
            r = fields[0].split("..")
            first = int(r[0], 16)
            last = int(r[-1], 16)
            yield first, last, fields[1:]


def assigned_by_7():
    out = set()
    for first, last, fields in ucd_ranges("DerivedAge.txt"):
        major, minor = (int(x) for x in fields[0].split("."))
        if (major, minor) <= (7, 0):
            out.update(range(first, last + 1))
    return out


CJK_BLOCKS = ("CJK", "Hangul", "Hiragana", "Katakana", "Bopomofo", "Kanbun", "Ideographic",
              "Yi ", "Kangxi", "Halfwidth and Fullwidth", "Enclosed Ideographic")


def cjk_block_members():
    out = set()
    for first, last, fields in ucd_ranges("Blocks.txt"):
        if any(fields[0].startswith(b) for b in CJK_BLOCKS):
            out.update(range(first, last + 1))
    return out


def emoji_presentation():
    out = set()
    for first, last, fields in ucd_ranges("emoji/emoji-data.txt"):
        if fields[0] == "Emoji_Presentation":
            out.update(range(first, last + 1))
    return out


def east_asian(widths):
    age = assigned_by_7()
    out = set()
    for first, last, fields in ucd_ranges("EastAsianWidth.txt"):
        if fields[0] in widths:
            out.update(cp for cp in range(first, last + 1) if cp in age)
    return out


def double_width():
    return east_asian(("W", "F")) - (emoji_presentation() - cjk_block_members())


def simple_mapping(field):
    """Simple case mappings of UnicodeData.txt (field 12 upper, 13 lower,
    14 title) between code points assigned by 7.0."""
    age = assigned_by_7()
    pairs = []
    with open(os.path.join(UCD, "UnicodeData.txt"), encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split(";")
            cp = int(fields[0], 16)
            if fields[field] and cp in age:
                to = int(fields[field], 16)
                if to in age:
                    pairs.append((cp, to))
    return pairs


def folding():
    return sorted(npm_file("Case_Folding/C") + npm_file("Case_Folding/S"))


def graphic():
    assigned = set(range(0, MAX_CP + 1)) - set(npm_file("General_Category/Unassigned"))
    return assigned - category("Control", "Format", "Surrogate", "Private_Use", "Line_Separator",
                               "Paragraph_Separator") - prop("Grapheme_Extend")


# Name in the C++ source, and how its members are made.
SETS = [
    ("doublewidth", double_width),
    ("ambiwidth", lambda: east_asian(("A",))),
    ("combining", lambda: prop("Grapheme_Extend")),
    ("ignorable", lambda: prop("Default_Ignorable_Code_Point")),
    ("letter", lambda: prop("Alphabetic")),
    ("lowercase", lambda: prop("Lowercase")),
    ("uppercase", lambda: prop("Uppercase")),
    ("digit", lambda: category("Decimal_Number")),
    ("alnum_extend", lambda: category("Decimal_Number", "Letter_Number", "Other_Number",
                                      "Connector_Punctuation")),
    ("space", lambda: prop("White_Space")),
    ("control", lambda: category("Control", "Format", "Private_Use")),
    ("punctuation", lambda: category("Connector_Punctuation", "Dash_Punctuation", "Open_Punctuation",
                                     "Close_Punctuation", "Initial_Punctuation", "Final_Punctuation",
                                     "Other_Punctuation", "Math_Symbol", "Currency_Symbol",
                                     "Modifier_Symbol")),
    ("graphic", graphic),
    ("xdigit", lambda: prop("Hex_Digit")),
]
MAPS = [
    ("tolower", lambda: simple_mapping(13)),
    ("toupper", lambda: simple_mapping(12)),
    ("totitle", lambda: simple_mapping(14)),
    ("tofold", folding),
]


def pack_ranges(members):
    """Rows (first, last, step) covering exactly the members."""
    rows = []
    for cp in sorted(members):
        if rows:
            first, last, step = rows[-1]
            if first == last and cp - last in (1, 2):
                rows[-1] = (first, cp, cp - last)
                continue
            if first != last and cp - last == step:
                rows[-1] = (first, cp, step)
                continue
        rows.append((cp, cp, 1))
    return rows


def pack_conversions(pairs):
    """Rows (first, last, step, delta) covering exactly the mapped code points."""
    rows = []
    for cp, to in sorted(pairs):
        delta = to - cp
        if rows:
            first, last, step, d = rows[-1]
            if d == delta:
                if first == last and cp - last in (1, 2):
                    rows[-1] = (first, cp, cp - last, d)
                    continue
                if first != last and cp - last == step:
                    rows[-1] = (first, cp, step, d)
                    continue
        rows.append((cp, cp, 1, delta))
    return rows


def members_text(name):
    for n, make in SETS:
        if n == name:
            rows = []
            for cp in sorted(make()):
                if rows and rows[-1][1] == cp - 1:
                    rows[-1][1] = cp
                else:
                    rows.append([cp, cp])
            return "".join("%d %d\n" % (a, b) for a, b in rows)
    for n, make in MAPS:
        if n == name:
            return "".join("%d %d\n" % p for p in sorted(make()))
    raise SystemExit("no table named " + name)


def write_source():
    out = ["// Generated by tools/utf8-tables.py from Unicode 7.0 data: do not edit.\n"
           "#include \"Utf8Tables.h\"\n\nnamespace Kel {\nnamespace Utf8 {\n\nnamespace {\n"]
    counts = []
    for name, make in SETS:
        rows = pack_ranges(make())
        counts.append((name, len(rows)))
        out.append("\nconst RangeRow k_%s[] = {\n" % name)
        out.extend("    { 0x%X, 0x%X, %d },\n" % r for r in rows)
        out.append("};\n")
    for name, make in MAPS:
        rows = pack_conversions(make())
        counts.append((name, len(rows)))
        out.append("\nconst ConversionRow k_%s[] = {\n" % name)
        out.extend("    { 0x%X, 0x%X, %d, %d },\n" % r for r in rows)
        out.append("};\n")
    out.append("\n} // namespace\n\n")
    out.append("const Table kRangeTables[] = {\n")
    out.extend("    { k_%s, sizeof(k_%s) / sizeof(k_%s[0]) },\n" % (n, n, n) for n, _ in SETS)
    out.append("};\n\nconst ConversionTable kConversionTables[] = {\n")
    out.extend("    { k_%s, sizeof(k_%s) / sizeof(k_%s[0]) },\n" % (n, n, n) for n, _ in MAPS)
    out.append("};\n\n} // namespace Utf8\n} // namespace Kel\n")
    with open(OUT, "w", encoding="utf-8") as f:
        f.write("".join(out))
    for name, n in counts:
        print("%-14s %4d rows" % (name, n))


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--members":
        sys.stdout.write(members_text(sys.argv[2]))
    elif len(sys.argv) == 1:
        write_source()
    else:
        raise SystemExit(__doc__)
