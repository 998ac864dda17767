#!/usr/bin/env python3
"""Writes the translations that come with the program, in the form the program
itself writes translation files: the mark FF FE, UTF-16LE text, CR LF after
every line, the captions section first, the keys in the order of English.txt.

The texts stand in texts.tsv beside this script, a table in UTF-8 with tabs
between the columns: a header row (section, key, then one column a language,
named as its file), then a row a key, the captions' rows before the hints'.
The hints of the state keys (StateIdle0 ... StatePaused0) are what screen
readers read and the tooltip shows.

Run it after changing a text there, and commit the files it writes."""

from pathlib import Path

SECTIONS = ["Captions", "Hints"]


def read_table(path):
    header, *rows = [line.split("\t") for line in path.read_text(encoding="utf-8").splitlines()]
    assert header[:2] == ["section", "key"], header
    for row in rows:
        assert len(row) == len(header), row
    assert [row[0] for row in rows] == sorted((row[0] for row in rows), key=SECTIONS.index)
    return header[2:], rows


def lines_of(rows, column):
    lines = []
    for section in SECTIONS:
        lines.append(f"[FormCorvantis_{section}]")
        lines += [f"{row[1]}={row[2 + column]}" for row in rows if row[0] == section]
    for line in lines:
        assert "\r" not in line and "\n" not in line and "/" not in line.partition("=")[2]
    return lines


def main():
    folder = Path(__file__).resolve().parent
    languages, rows = read_table(folder / "texts.tsv")
    for column, language in enumerate(languages):
        text = "".join(line + "\r\n" for line in lines_of(rows, column))
        (folder / f"{language}.txt").write_bytes(b"\xff\xfe" + text.encode("utf-16-le"))


if __name__ == "__main__":
    main()
