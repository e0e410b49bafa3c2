#!/usr/bin/env python3
"""Self-test of check-layers.py: one small tree per case (a file and the include it holds),
the built-in list of widget headers, and a copy of this repository with one include added."""

import importlib.util
import io
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "check-layers.py")
REPO = os.path.dirname(HERE)

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
_spec = importlib.util.spec_from_file_location("check_layers", CHECK)
check_layers = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(check_layers)

WIDGETS = "a file outside ui/ and kit/ includes a QtWidgets header"
UI_OR_KIT = "a file outside ui/ and kit/ includes a ui/ or kit/ header"
KIT_UI = "a file in kit/ includes a subsystem's ui/ header"
DATA = "a file in data/ includes a subsystem's header"
PLATFORM = "a file in platform/ includes a subsystem's header"
PLATFORM_DATA = "a file in platform/ includes a data/ header"
STYLE_SHEET = "a file outside kit/ sets a style sheet"
LITERAL_SIZE = "a file outside kit/ gives a spacing or size call a number: use a size token"
HEADING = ("a file outside kit/ draws a glyph that points along the reading (a chevron, arrow, "
           "undo or send code, or a mirrored picture): name its Heading")


def back_arrow(source, target):
    return (f"a file in {source}/ includes a header of {target}/, which comes after it in the "
            f"subsystem order")


# (the including file, its include line, the rule it breaks or None)
CASES = [
    ("app/sales/DueRows.cpp", "#include <QWidget>", WIDGETS),
    ("app/sales/DueRows.cpp", "#include <QtWidgets/QLabel>", WIDGETS),
    ("app/sales/DueRows.cpp", "#include <QtWidgets>", WIDGETS),
    ("app/engine/Plan.h", "#include <qpushbutton.h>", WIDGETS),
    ("app/backup/HandoverRole.cpp", "#  include <QApplication>", WIDGETS),
    ("app/home/HomeProviders.h", '#include "shell/ui/UpdateNotice.h"', UI_OR_KIT),
    ("app/sales/DueRows.cpp", '#include "kit/Theme.h"', UI_OR_KIT),
    ("app/sales/DueRows.cpp", '#include "ui/DueList.h"', UI_OR_KIT),  # beside the file
    ("app/data/Db.cpp", "#include <QMainWindow>", WIDGETS),
    ("app/data/Db.cpp", '#include "lookup/LookupCode.h"', DATA),
    ("app/data/Db.cpp", '#include "shell/AppScope.h"', DATA),
    ("app/platform/Clock.h", '#include "security/AppMode.h"', PLATFORM),
    ("app/platform/Clock.h", '#include "data/Db.h"', PLATFORM_DATA),
    ("app/kit/Theme.cpp", '#include "shell/ui/AppMain.h"', KIT_UI),
    ("app/kit/Theme.cpp", '#include "sales/ui/DueList.h"', KIT_UI),
    # a logic header of a later folder in the subsystem order
    ("app/engine/PostPayment.cpp", '#include "sales/PaymentNotes.h"',
     back_arrow("engine", "sales")),
    ("app/shell/Dates.cpp", '#include "home/HomeQueries.h"', back_arrow("shell", "home")),
    ("app/shell/AppScope.h", '#include "engine/ContractMoney.h"', back_arrow("shell", "engine")),
    ("app/engine/ContractBundle.h", '#include "security/AppSettings.h"',
     back_arrow("engine", "security")),
    ("app/documents/Statement.cpp", '#include "sales/DueRows.h"', back_arrow("documents", "sales")),
    ("app/backup/HandoverRole.cpp", '#include "lookup/LookupCode.h"',
     back_arrow("backup", "lookup")),
    # allowed
    ("app/kit/Theme.cpp", "#include <QWidget>", None),
    ("app/kit/SharedViews.cpp", '#include "engine/InstallmentStatus.h"', None),
    ("app/kit/SharedViews.cpp", '#include "home/HomeProviders.h"', None),
    ("app/sales/ui/DueList.cpp", '#include "home/HomeProviders.h"', None),
    ("app/shell/ui/HomeCards.cpp", '#include "sales/DueRows.h"', None),
    # the logic headers of the same folder and of earlier folders
    ("app/engine/PostPayment.cpp", '#include "engine/PaymentNotes.h"', None),
    ("app/sales/DueRows.cpp", '#include "engine/ScheduleRow.h"', None),
    ("app/sales/DueRows.cpp", '#include "shell/Dates.h"', None),
    ("app/home/HomeProviders.cpp", '#include "sales/SalesProviders.h"', None),
    ("app/documents/Statement.cpp", '#include "customers/CustomerList.h"', None),
    ("app/lookup/LookupCode.cpp", '#include "backup/FriendlyError.h"', None),
    ("app/shell/ui/AppMain.cpp", "#include <QMainWindow>", None),
    ("app/sales/ui/DueList.cpp", '#include "kit/Theme.h"', None),
    ("app/sales/ui/DueList.cpp", '#include "shell/ui/AppMain.h"', None),
    ("app/sales/DueRows.cpp", "#include <QColor>", None),
    ("app/sales/DueRows.cpp", "#include <QCoroTask>", None),
    ("app/sales/DueRows.cpp", '#include "security/CurrentUser.h"', None),
    ("app/sales/DueRows.cpp", "// #include <QWidget>", None),
    ("app/data/Db.cpp", '#include "platform/Clock.h"', None),
    ("app/data/Db.cpp", "#include <sqlite3.h>", None),
    ("host/main.cpp", "#include <QApplication>", None),
    ("host/main.cpp", '#include "shell/ui/AppMain.h"', None),
]

# (the file, a line of its code, the rule it breaks or None)
STYLE_CASES = [
    ("app/sales/ui/DueList.cpp", 'w->setStyleSheet(QStringLiteral("color: red;"));', STYLE_SHEET),
    ("app/sales/ui/DueList.cpp", "setStyleSheet(sheet);", STYLE_SHEET),
    ("app/shell/Notice.cpp", "w->setStyleSheet(QString());", STYLE_SHEET),
    ("app/sales/ui/DueList.cpp", "row->setSpacing(8);", LITERAL_SIZE),
    ("app/sales/ui/DueList.cpp", "row->setContentsMargins(0, 12, 0, 0);", LITERAL_SIZE),
    ("app/sales/ui/DueList.cpp", "column->addSpacing(Space::m + 2);", LITERAL_SIZE),
    ("app/sales/ui/DueList.cpp", "b->setMinimumHeight(52);", LITERAL_SIZE),
    ("app/sales/ui/DueList.cpp", "b->setFixedSize(34, IconSize::badge);", LITERAL_SIZE),
    ("app/sales/ui/DueList.cpp", "b->setMaximumWidth(760);", LITERAL_SIZE),
    ("app/sales/ui/DueList.cpp", "b->setFixedHeight(line * 2 + 18);", LITERAL_SIZE),
    ("app/sales/ui/DueList.cpp", "b->setMinimumWidth(1.5);", LITERAL_SIZE),
    ("app/sales/ui/DueList.cpp", "grid->setHorizontalSpacing(\n    10);", LITERAL_SIZE),
    ("app/sales/ui/DueList.cpp", "row->addWidget(new IconLabel(0xe5cb, 24, c));", HEADING),
    ("app/sales/ui/DueList.cpp", "b->setIcon(glyphIcon(char16_t(0xE163), 24, c));", HEADING),
    ("app/engine/ui/Log.cpp", "pm = pm.transformed(QTransform().scale(-1, 1));", HEADING),
    ("app/engine/ui/Log.cpp", "image = image.mirrored(true, false);", HEADING),
    # allowed
    ("app/sales/ui/DueList.cpp", "row->addWidget(new IconLabel(Heading::forward, 24, c));", None),
    ("app/sales/ui/DueList.cpp", "row->addWidget(new IconLabel(0xe5cd, 24, c));", None),
    ("app/sales/ui/DueList.cpp", "row->setContentsMargins(0, 0, 0, 0);", None),
    ("app/sales/ui/DueList.cpp", "row->setSpacing(Space::s);", None),
    ("app/sales/ui/DueList.cpp", "row->setContentsMargins(Space::l, 0, Space::l, Space::xs);",
     None),
    ("app/sales/ui/DueList.cpp", "b->setFixedHeight(line * 2 + Space::xlNudge);", None),
    ("app/sales/ui/DueList.cpp", "b->setMinimumWidth(ControlHeight::chip / 2);", None),
    ("app/sales/ui/DueList.cpp", "b->setFixedSize(IconSize::tile, IconSize::tile);", None),
    ("app/sales/ui/DueList.cpp", "b->setMinimumHeight(height);  // was 52", None),
    ("app/sales/ui/DueList.cpp", 'label->setText(QStringLiteral("setSpacing(8)"));', None),
    ("app/sales/ui/DueList.cpp", "row->addStretch(1);", None),
    ("app/kit/Theme.cpp", 'app.setStyleSheet(QStringLiteral("QPushButton { }"));', None),
    ("app/kit/SharedViews.cpp", "row->setSpacing(8);", None),
]


def run_check(root, *extra):
    return subprocess.run([sys.executable, CHECK, "--root", root, *extra], capture_output=True,
                          text=True, check=False)


def write(root, path, text):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8") as f:
        f.write(text)


class Fixtures(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="check-layers-")
        # The headers the cases name, so that includes written beside a file resolve.
        write(self.root, "app/sales/ui/DueList.h", "#pragma once\n")

    def tearDown(self):
        shutil.rmtree(self.root)

    def test_each_case(self):
        widgets = check_layers.widget_headers()
        for path, line, rule in CASES:
            with self.subTest(path=path, line=line):
                write(self.root, path, f"#pragma once\n\n{line}\n")
                found = check_layers.violations(self.root, widgets)
                os.remove(os.path.join(self.root, path))
                expected = [] if rule is None else [(path, 3, rule)]
                self.assertEqual([(f, n, r) for f, n, _, r in found], expected)

    def test_each_style_case(self):
        for path, line, rule in STYLE_CASES:
            with self.subTest(path=path, line=line):
                write(self.root, path, f"void f() {{\n    {line}\n}}\n")
                found = check_layers.style_violations(self.root)
                os.remove(os.path.join(self.root, path))
                expected = [] if rule is None else [(path, 2, rule)]
                self.assertEqual([(f, n, r) for f, n, _, r in found], expected)

    def test_a_literal_size_fails_the_check_with_its_line_and_comments_do_not(self):
        write(self.root, "app/sales/ui/A.cpp", "void f() {\n    row->setSpacing(Space::s);\n"
                                               "    /* setSpacing(8) */ row->addSpacing(12);\n}\n")
        result = run_check(self.root)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, f"app/sales/ui/A.cpp:3: addSpacing: {LITERAL_SIZE}\n")

    def test_a_clean_tree_passes_and_a_broken_one_fails_with_one_line_per_include(self):
        write(self.root, "app/sales/A.cpp", '#include "data/Db.h"\n#include <QString>\n')
        result = run_check(self.root)
        self.assertEqual((result.returncode, result.stdout), (0, ""))
        write(self.root, "app/sales/B.cpp", "#include <QString>\n#include <QLabel>\n")
        result = run_check(self.root)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, f"app/sales/B.cpp:2: <QLabel>: {WIDGETS}\n")

    def test_built_in_list_without_the_qt_headers(self):
        write(self.root, "app/sales/A.cpp", "#include <QWidget>\n#include <qlabel.h>\n"
                                            "#include <QString>\n")
        fallback = check_layers.widget_headers(os.path.join(self.root, "none"))
        found = check_layers.violations(self.root, fallback)
        self.assertEqual([(f, n) for f, n, _, _ in found],
                         [("app/sales/A.cpp", 1), ("app/sales/A.cpp", 2)])

    def test_every_offending_include_is_listed(self):
        write(self.root, "app/data/A.cpp", '#include "engine/Plan.h"\n#include <QString>\n'
                                           '#include "kit/Theme.h"\n')
        write(self.root, "app/kit/B.cpp", '#include "backup/ui/Gate.h"\n')
        found = check_layers.violations(self.root, check_layers.widget_headers())
        self.assertEqual([(f, n) for f, n, _, _ in found],
                         [("app/data/A.cpp", 1), ("app/data/A.cpp", 3), ("app/kit/B.cpp", 1)])


# (the file, its line, whether the line reaches a platform service directly)
PLATFORM_CASES = [
    ("app/kit/Actions.cpp", "#include <QClipboard>", True),
    ("app/sales/ui/QuickCalculatorScreen.cpp", "#include <QtGui/QClipboard>", True),
    ("app/shell/ui/HomeCards.cpp", "    QGuiApplication::clipboard()->setText(text);", True),
    ("app/kit/SharedControls.cpp", "    qApp->clipboard()->setText(text);", True),
    ("app/kit/Actions.cpp", "#include <QDesktopServices>", True),
    ("app/customers/PhoneContact.cpp", "    QDesktopServices::openUrl(link);", True),
    ("app/customers/ui/PhotoCard.cpp", "#include <QFileDialog>", True),
    ("app/customers/ui/PhotoCard.cpp", "    QFileDialog::getOpenFileName(this);", True),
    ("host/MainWindow.cpp", "    QApplication::clipboard()->setText(text);", True),
    # allowed
    ("app/kit/Actions.cpp", "    Platform::clipboard().setText(text);", False),
    ("app/kit/Actions.cpp", "    Platform::urlOpener().open(link);", False),
    ("app/kit/Actions.cpp", "// QGuiApplication::clipboard() is reached through Platform", False),
    ("app/platform/Clipboard.cpp", "    QGuiApplication::clipboard()->setText(text);", False),
    ("app/platform/UrlOpener.cpp", "#include <QDesktopServices>", False),
    ("app/platform/ui/FileDialogImagePicker.cpp", "#include <QFileDialog>", False),
]


class PlatformOnly(unittest.TestCase):
    def test_each_case(self):
        for path, line, refused in PLATFORM_CASES:
            with self.subTest(path=path, line=line):
                with tempfile.TemporaryDirectory(prefix="check-layers-") as root:
                    os.makedirs(os.path.join(root, "app"))
                    write(root, path, f"#pragma once\n\n{line}\n")
                    found = check_layers.platform_service_uses(root)
                    result = run_check(root)
                expected = [(path, 3, check_layers.PLATFORM_ONLY)] if refused else []
                self.assertEqual([(f, n, r) for f, n, _, r in found], expected)
                self.assertEqual(result.returncode, 1 if refused else 0)


AWAIT = check_layers.AWAIT_OVER_LAMBDA

# (a piece of source, the lines of its awaits over a capturing lambda)
AWAIT_CASES = [
    ("co_await db.run([id](Db& db) { return f(db, id); });", [1]),
    ("x = co_await\n    db.run([id, &n](Db& db) {\n return f(db); });", [1]),
    ("co_await later(this, [=] { go(); });", [1]),
    ("if (ok)\n    co_await db.run([this](Db& db) { return f(db); });", [2]),
    # allowed: the future made first, a lambda without captures, an index, a lambda that awaits
    ("auto f = db.run([id](Db& db) { return g(db, id); });\nco_await f;", []),
    ("co_await db.run([](Db& db) { return g(db); });", []),
    ("co_await calls[i](x);", []),
    ("auto t = [self]() -> QCoro::Task<> { if (self) co_await self->go(); };", []),
    ("if (co_await ask()) {\n    auto l = [x](int y) { return x + y; };\n}", []),
    ('co_await say("[x](y)"); // co_await run([x](y))', []),
    ("/* co_await run([x](Db& db) { }) */ int a = b[c];", []),
]


class LambdaAwaits(unittest.TestCase):
    def test_each_case(self):
        for text, lines in AWAIT_CASES:
            with self.subTest(text=text):
                self.assertEqual(check_layers.awaits_over_lambdas(text), lines)

    def test_a_tree_with_one_fails_with_its_line(self):
        with tempfile.TemporaryDirectory(prefix="check-layers-") as root:
            write(root, "app/sales/ui/A.cpp", "#include <QString>\n\nvoid f() {\n"
                                              "    co_await db.run([id](Db& db) { return 1; });\n}\n")
            result = run_check(root)
            self.assertEqual(result.returncode, 1)
            self.assertEqual(result.stdout, f"app/sales/ui/A.cpp:4: {AWAIT}\n")


class RepositoryCopy(unittest.TestCase):
    """On a copy of this repository, a QtWidgets include added to a rule file is the one new
    report (whatever the tree reports already)."""

    def test_an_added_widget_include_is_reported(self):
        with tempfile.TemporaryDirectory(prefix="check-layers-") as root:
            for folder in ("app", "host"):
                shutil.copytree(os.path.join(REPO, folder), os.path.join(root, folder))
            before = run_check(root).stdout.splitlines()
            target = os.path.join(root, "app", "sales", "DueRows.cpp")
            with open(target, encoding="utf-8") as f:
                count = sum(1 for _ in f)
            with open(target, "a", encoding="utf-8") as f:
                f.write("#include <QWidget>\n")
            result = run_check(root)
            self.assertEqual(result.returncode, 1)
            added = sorted(set(result.stdout.splitlines()) - set(before))
            self.assertEqual(added, [f"app/sales/DueRows.cpp:{count + 1}: <QWidget>: {WIDGETS}"])

    def test_an_added_back_arrow_is_reported(self):
        with tempfile.TemporaryDirectory(prefix="check-layers-") as root:
            shutil.copytree(os.path.join(REPO, "app"), os.path.join(root, "app"))
            before = run_check(root).stdout.splitlines()
            target = os.path.join(root, "app", "engine", "Plan.cpp")
            with open(target, encoding="utf-8") as f:
                count = sum(1 for _ in f)
            with open(target, "a", encoding="utf-8") as f:
                f.write('#include "sales/DueRows.h"\n')
            result = run_check(root)
            self.assertEqual(result.returncode, 1)
            added = sorted(set(result.stdout.splitlines()) - set(before))
            self.assertEqual(added, [f'app/engine/Plan.cpp:{count + 1}: "sales/DueRows.h": '
                                     f'{back_arrow("engine", "sales")}'])


if __name__ == "__main__":
    # Quiet when every case passes (CI runs it before every build); the full report otherwise.
    report = io.StringIO()
    outcome = unittest.main(exit=False, testRunner=unittest.TextTestRunner(stream=report)).result
    if not outcome.wasSuccessful():
        sys.stderr.write(report.getvalue())
        sys.exit(1)
