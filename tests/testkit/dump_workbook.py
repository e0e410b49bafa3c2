"""Reads a workbook with openpyxl and prints what the tests check, as JSON.

    dump_workbook.py FILE           every sheet: its name, right to left, every cell written
                                    (reference, value, Python type, bold)
    dump_workbook.py FILE --heads   a large workbook, read-only: every sheet's name, header
                                    row, row count, and right to left read from its sheet view
"""
import json
import re
import sys
import zipfile

import openpyxl


def full(path):
    book = openpyxl.load_workbook(path)
    sheets = []
    for ws in book.worksheets:
        cells = []
        for row in ws.iter_rows():
            for c in row:
                if c.value is None:
                    continue
                cells.append({"ref": c.coordinate, "value": c.value,
                              "type": type(c.value).__name__, "bold": bool(c.font.b)})
        sheets.append({"name": ws.title, "rtl": bool(ws.sheet_view.rightToLeft),
                       "cells": cells})
    return {"sheets": sheets}


def heads(path):
    book = openpyxl.load_workbook(path, read_only=True)
    sheets = []
    with zipfile.ZipFile(path) as archive:
        for n, ws in enumerate(book.worksheets, start=1):
            header = [c.value for c in next(ws.iter_rows(min_row=1, max_row=1))]
            rows = 0
            for _ in ws.iter_rows(values_only=True):
                rows += 1
            with archive.open("xl/worksheets/sheet%d.xml" % n) as part:
                start = part.read(4096).decode("utf-8", "replace")
            view = re.search(r"<sheetView [^>]*>", start)
            sheets.append({"name": ws.title, "header": header, "rows": rows,
                           "rtl": bool(view and 'rightToLeft="1"' in view.group(0))})
    return {"sheets": sheets}


if __name__ == "__main__":
    result = heads(sys.argv[1]) if "--heads" in sys.argv[2:] else full(sys.argv[1])
    json.dump(result, sys.stdout, ensure_ascii=False)
