#pragma once

#include <QString>
#include <nlohmann/json.hpp>

// Workbooks read by an outside reader: Python's openpyxl (Debian's python3-openpyxl), through
// tests/testkit/dump_workbook.py. Fails the caller (throws) when no Python with openpyxl is
// found or the reader fails, so a workbook openpyxl cannot open fails its test.

// Every sheet: {"name", "rtl", "cells": [{"ref", "value", "type", "bold"}]}, cells in row
// order, only those written.
nlohmann::json readWorkbookCells(const QString& path);

// A large workbook, read-only: every sheet's {"name", "header", "rows", "rtl"}.
nlohmann::json readWorkbookHeads(const QString& path);
