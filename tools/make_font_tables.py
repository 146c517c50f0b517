#!/usr/bin/env python3
"""Builds the program's two bitmap fonts and the hexadecimal tables that carry them.

The glyphs come from tools/fonts/glyphs5x9.txt (drawn for this program). Two faces are made from them:
- "Terminal": an 8 x 12 cell, thin strokes, OEM character set, installed as VGAOEM_0.FON;
- "Fixedsys": an 8 x 15 cell, strokes doubled sideways, ANSI character set, installed as VGAFIX_0.FON.
Each face becomes a Windows bitmap font file: a DOS stub, a "new executable" header with a font
directory and one font resource in the raster font format of version 2.0.

The files travel inside the program as tables of text lines: hexadecimal pairs separated by blanks,
32 bytes a line, ended by a line "Z". The installer (runtime/CSRC_Install.cpp) writes them back byte for
byte, reading at most 256 lines of at most 1024 characters, so this tool refuses tables beyond that.

    tools/make_font_tables.py                 rewrite runtime/CSRC_FontTables.cpp
    tools/make_font_tables.py --fon-dir DIR   also write the two .FON files into DIR (to try them)
"""

import argparse
import pathlib
import struct

ROOT = pathlib.Path(__file__).resolve().parent.parent
GLYPH_SOURCE = ROOT / "tools" / "fonts" / "glyphs5x9.txt"
TABLE_OUTPUT = ROOT / "runtime" / "CSRC_FontTables.cpp"

FIRST_CHAR = 0x20
LAST_CHAR = 0x7F
DEFAULT_CHAR = 0x7F  # the box glyph stands in for codes outside the font
BREAK_CHAR = 0x20
BYTES_PER_LINE = 32
MAX_TABLE_LINES = 256  # including the closing "Z" line
MAX_LINE_CHARS = 1024
ALIGN_SHIFT = 4  # resources start on 16-byte boundaries
COPYRIGHT = b"Kelvane bitmap font. Free to use, copy and change."


def read_glyphs(path):
    """Returns {code: [9 rows of 5 booleans]} from the readable glyph source."""
    glyphs = {}
    code = None
    rows = []
    for number, raw in enumerate(path.read_text().splitlines(), 1):
        line = raw.strip()
        if not line or line.startswith("# "):  # rows have no blanks, comments do
            continue
        if line.startswith("@"):
            if code is not None:
                raise SystemExit(f"{path}:{number}: glyph {code:02X} has {len(rows)} rows, not 9")
            code = int(line.split()[1], 16)
            if code in glyphs:
                raise SystemExit(f"{path}:{number}: glyph {code:02X} drawn twice")
            rows = []
            continue
        if code is None or len(line) != 5 or set(line) - {"#", "."}:
            raise SystemExit(f"{path}:{number}: expected a row of five '#' or '.'")
        rows.append([c == "#" for c in line])
        if len(rows) == 9:
            glyphs[code] = rows
            code = None
    if code is not None:
        raise SystemExit(f"{path}: the last glyph is incomplete")
    missing = [c for c in range(FIRST_CHAR, LAST_CHAR + 1) if c not in glyphs]
    if missing:
        raise SystemExit(f"{path}: no glyph for " + ", ".join(f"{c:02X}" for c in missing))
    return glyphs


class Face:
    def __init__(self, face_name, module_name, height, top_row, left_col, embolden, charset, points):
        self.face_name = face_name
        self.module_name = module_name
        self.width = 8
        self.height = height
        self.top_row = top_row  # cell row of the glyph's first row
        self.left_col = left_col
        self.embolden = embolden
        self.charset = charset
        self.points = points
        self.ascent = top_row + 7  # rows above the baseline

    def cell(self, source_rows):
        """Places a 5 x 9 glyph into the face's cell; returns one byte per cell row (bit 7 = left)."""
        cell = [0] * self.height
        for r, row in enumerate(source_rows):
            bits = 0
            for c, ink in enumerate(row):
                if ink:
                    bits |= 0x80 >> (self.left_col + c)
                    if self.embolden:
                        bits |= 0x80 >> (self.left_col + c + 1)
            cell[self.top_row + r] = bits
        return cell


TERMINAL = Face("Terminal", "VGAOEM", height=12, top_row=2, left_col=1, embolden=False, charset=255, points=9)
FIXEDSYS = Face("Fixedsys", "VGAFIX", height=15, top_row=3, left_col=1, embolden=True, charset=0, points=11)


def fnt_resource(face, glyphs):
    """The raster font resource, format version 2.0."""
    count = LAST_CHAR - FIRST_CHAR + 1
    header_size = 118
    table_size = (count + 1) * 4  # one more entry: the blank sentinel glyph
    bits_offset = header_size + table_size
    bitmaps = bytearray()
    entries = bytearray()
    blank = [[False] * 5 for _ in range(9)]
    for code in list(range(FIRST_CHAR, LAST_CHAR + 1)) + [None]:
        offset = bits_offset + len(bitmaps)
        entries += struct.pack("<HH", face.width, offset)
        bitmaps += bytes(face.cell(glyphs[code] if code is not None else blank))
    face_offset = bits_offset + len(bitmaps)
    face_bytes = face.face_name.encode("ascii") + b"\0"
    size = face_offset + len(face_bytes)
    if size > 0xFFFF:
        raise SystemExit("font resource too large for 16-bit glyph offsets")
    internal_leading = max(0, face.height - round(face.points * 96 / 72))
    width_bytes = (count * face.width + 15) // 16 * 2
    header = struct.pack(
        "<HI60sHHHHHHHBBBHBHHBHHBBBBHIIIIB",
        0x0200,  # version
        size,
        COPYRIGHT,
        0,  # raster
        face.points,
        96,  # vertical resolution
        96,  # horizontal resolution
        face.ascent,
        internal_leading,
        0,  # external leading
        0,  # italic
        0,  # underline
        0,  # strike-out
        400,  # weight
        face.charset,
        face.width,  # fixed pixel width
        face.height,
        0x30,  # fixed pitch (low bit clear), modern family
        face.width,  # average width
        face.width,  # maximum width
        FIRST_CHAR,
        LAST_CHAR,
        DEFAULT_CHAR - FIRST_CHAR,
        BREAK_CHAR - FIRST_CHAR,
        width_bytes,
        0,  # no device name
        face_offset,
        0,  # bits pointer, filled in when loaded
        bits_offset,
        0,  # reserved
    )
    assert len(header) == header_size
    return header + entries + bitmaps + face_bytes


def font_directory(fnt, face):
    """The font directory resource: one entry, the font's header without its bitmap pointers."""
    entry = fnt[:109] + struct.pack("<I", 0) + b"\0" + face.face_name.encode("ascii") + b"\0"
    return struct.pack("<HH", 1, 1) + entry


def pascal(text):
    data = text.encode("ascii")
    return bytes([len(data)]) + data


def align(data, shift=ALIGN_SHIFT):
    unit = 1 << shift
    return data + b"\0" * (-len(data) % unit)


def fon_file(face, glyphs):
    fnt = fnt_resource(face, glyphs)
    fontdir = font_directory(fnt, face)

    # DOS stub: prints a line and ends, for whoever runs the file under DOS.
    message = b"This is a font file.\r\n$"
    code = bytes([0x0E, 0x1F, 0xBA, 0x0E, 0x00, 0xB4, 0x09, 0xCD, 0x21, 0xB8, 0x01, 0x4C, 0xCD, 0x21])
    stub = code + message
    ne_offset = 0x40 + len(stub)
    ne_offset += -ne_offset % 16
    mz_size = ne_offset
    mz = struct.pack(
        "<2sHHHHHHHHHHHHH8sHH20sI",
        b"MZ",
        mz_size % 512,
        (mz_size + 511) // 512,
        0,  # relocations
        4,  # header paragraphs
        0,
        0xFFFF,
        0,
        0xB8,
        0,
        0,
        0,
        0x40,  # relocation table offset
        0,
        b"\0" * 8,
        0,
        0,
        b"\0" * 20,
        ne_offset,
    )
    assert len(mz) == 0x40
    dos = (mz + stub).ljust(ne_offset, b"\0")

    # Tables after the 64-byte NE header, offsets relative to the NE header.
    resource_names = pascal("FONTDIR") + b"\0"
    resource_table_size = 2 + (8 + 12) * 2 + 2 + len(resource_names)
    resource_table_offset = 0x40
    resident_names = pascal(face.module_name) + struct.pack("<H", 0) + b"\0"
    resident_offset = resource_table_offset + resource_table_size
    module_ref_offset = resident_offset + len(resident_names)
    imported_offset = module_ref_offset  # no module references
    imported_names = b"\0"
    entry_offset = imported_offset + len(imported_names)
    entry_table = b"\0\0"
    nonresident_names = (
        pascal(f"FONTRES 100,96,96 : {face.face_name} {face.points}") + struct.pack("<H", 0) + b"\0"
    )
    nonresident_offset = entry_offset + len(entry_table)  # relative here, absolute in the header

    tables_end = ne_offset + nonresident_offset + len(nonresident_names)
    fontdir_start = tables_end + (-tables_end % (1 << ALIGN_SHIFT))
    fontdir_aligned = align(fontdir)
    fnt_start = fontdir_start + len(fontdir_aligned)
    fnt_aligned = align(fnt)

    def name_info(start, data, flags, ident):
        return struct.pack(
            "<HHHHHH", start >> ALIGN_SHIFT, len(align(data)) >> ALIGN_SHIFT, flags, ident, 0, 0
        )

    fontdir_name_offset = resource_table_size - len(resource_names)  # from the resource table start
    resource_table = (
        struct.pack("<H", ALIGN_SHIFT)
        + struct.pack("<HHI", 0x8007, 1, 0)
        + name_info(fontdir_start, fontdir, 0x0C50, fontdir_name_offset)
        + struct.pack("<HHI", 0x8008, 1, 0)
        + name_info(fnt_start, fnt, 0x1C30, 0x8001)
        + struct.pack("<H", 0)
        + resource_names
    )
    assert len(resource_table) == resource_table_size

    ne = struct.pack(
        "<2sBBHHIHHHHIIHHHHHHHHIHHHBBHHHH",
        b"NE",
        5,  # linker version
        10,
        entry_offset,
        len(entry_table),
        0,  # checksum
        0x8000,  # library module, no data segment
        0,  # automatic data segment
        0,  # heap
        0,  # stack
        0,  # CS:IP
        0,  # SS:SP
        0,  # segments
        0,  # module references
        len(nonresident_names),
        0x40,  # segment table (empty)
        resource_table_offset,
        resident_offset,
        module_ref_offset,
        imported_offset,
        ne_offset + nonresident_offset,
        0,  # movable entries
        ALIGN_SHIFT,
        2,  # resource entries
        2,  # Windows
        0,
        0,
        0,
        0,
        0x0300,  # expected Windows version
    )
    assert len(ne) == 0x40
    data = dos + ne + resource_table + resident_names + imported_names + entry_table + nonresident_names
    assert len(data) == tables_end
    data = data.ljust(fontdir_start, b"\0") + fontdir_aligned + fnt_aligned
    assert len(data) == fnt_start + len(fnt_aligned)
    return bytes(data)


def hex_lines(data):
    lines = [
        " ".join(f"{b:02X}" for b in data[i : i + BYTES_PER_LINE]) for i in range(0, len(data), BYTES_PER_LINE)
    ]
    if len(lines) + 1 > MAX_TABLE_LINES or any(len(line) > MAX_LINE_CHARS for line in lines):
        raise SystemExit("font too large for a table of 256 lines")
    return lines + ["Z"]


def table_source(tables):
    out = [
        "// Generated by tools/make_font_tables.py from tools/fonts/glyphs5x9.txt; do not edit by hand.",
        "// The program's own bitmap fonts as hexadecimal text lines, each table ended by a line \"Z\".",
        '#include "runtime/CSRC_FontTables.h"',
        "",
    ]
    for name, lines in tables:
        out.append(f"const char* const {name}[] = {{")
        out += [f'    "{line}",' for line in lines]
        out.append("};")
        out.append(f"const int {name}_LINES = static_cast<int>(sizeof({name}) / sizeof({name}[0]));")
        out.append("")
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--fon-dir", type=pathlib.Path, help="also write VGAOEM_0.FON and VGAFIX_0.FON here")
    args = parser.parse_args()
    glyphs = read_glyphs(GLYPH_SOURCE)
    files = {"VGAOEM_0.FON": fon_file(TERMINAL, glyphs), "VGAFIX_0.FON": fon_file(FIXEDSYS, glyphs)}
    tables = [
        ("K_VGAOEM_FONT_TABLE", hex_lines(files["VGAOEM_0.FON"])),
        ("K_VGAFIX_FONT_TABLE", hex_lines(files["VGAFIX_0.FON"])),
    ]
    TABLE_OUTPUT.write_text(table_source(tables))
    if args.fon_dir:
        args.fon_dir.mkdir(parents=True, exist_ok=True)
        for name, data in files.items():
            (args.fon_dir / name).write_bytes(data)


if __name__ == "__main__":
    main()
