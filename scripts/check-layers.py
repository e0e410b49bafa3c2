#!/usr/bin/env python3
"""Checks the #include lines of app/ and host/ against the layer order of the code base.

Layers, from the bottom: platform services (app/platform), data (app/data), the subsystems'
rules, queries, transactions, services and providers (app/<subsystem>/), the UI kit (app/kit/),
the screens (app/<subsystem>/ui/), and the host program (host/) on top, which may use anything.
A file may include only what sits in its own layer or below it:

  - a file outside every ui/ folder and outside app/kit/ includes no QtWidgets header and no
    ui/ or kit/ header;
  - a file in app/kit/ includes no subsystem's ui/ header;
  - a file in app/data/ or app/platform/ includes no subsystem's header, and app/platform/
    includes nothing of app/data/;
  - the subsystems' logic folders come in one order (SUBSYSTEMS below, from the base `shell`
    to `home`, which reads every subsystem): a logic file includes only the logic headers of its
    own folder and of the folders before it. Screens (ui/) and the kit sit above all logic and
    may include any of it;
  - only app/platform/ reaches the clipboard, the URL opener and file dialogs directly
    (QClipboard or a clipboard() call other than Platform::clipboard(), QDesktopServices,
    QFileDialog), in host/ too: everything else goes through the platform services, which
    tests replace.

It also refuses, anywhere in app/, a `co_await` whose expression builds a capturing lambda
(`co_await db.run([id](Db& db) { ... })`): with GCC 12 such a lambda can be destroyed twice, so
the future is made in a statement of its own and awaited on the next line.

Looks belong to the kit too: outside app/kit/, no file of app/ calls setStyleSheet, and a
margin, spacing or fixed-size call (setContentsMargins, setSpacing, addSpacing, setFixedSize,
setMinimumHeight and the like) takes no number but 0: its sizes come from the theme's tokens.
A number that only multiplies or divides a token or a measured size (2 * line) is a count, and
passes. A glyph that points along the reading (the icon font's chevrons, arrows, undo, redo and
send) is named by its Heading (kit/Icons.h) outside app/kit/: no file there writes its code or
mirrors a picture itself.

Prints one line per offending include (file, line, include, rule), await (file, line, rule)
or call (file, line, call, rule) and exits with 1 when there is one. Usage: check-layers.py
[--root REPO] [--qt-widgets-headers FOLDER]
"""

import argparse
import os
import re
import sys

# The subsystems' logic folders, from the bottom: each may include the logic headers of the
# folders before it. A rule that two subsystems need lives in the lower of the two.
SUBSYSTEMS = ["shell", "engine", "security", "backup", "customers", "lookup", "documents", "sales",
              "home"]
SUBSYSTEM_RANK = {name: rank for rank, name in enumerate(SUBSYSTEMS)}
APP_FOLDERS = set(SUBSYSTEMS) | {"data", "platform", "kit"}
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
QT_WIDGETS_DIR = "/usr/include/x86_64-linux-gnu/qt6/QtWidgets"

# Used when the Qt headers are not installed where QT_WIDGETS_DIR says: the widget classes a
# screen is likely to name. Lower-case forms (<qwidget.h>) are derived from these.
FALLBACK_WIDGET_HEADERS = """
    QAbstractButton QAbstractItemView QAbstractScrollArea QAbstractSlider QAbstractSpinBox
    QApplication QBoxLayout QButtonGroup QCalendarWidget QCheckBox QColorDialog QComboBox
    QCompleter QDateEdit QDateTimeEdit QDialog QDialogButtonBox QDockWidget QDoubleSpinBox
    QFileDialog QFormLayout QFrame QGraphicsDropShadowEffect QGraphicsEffect
    QGraphicsOpacityEffect QGraphicsScene QGraphicsView QGridLayout QGroupBox QHBoxLayout
    QHeaderView QInputDialog QLabel QLayout QLayoutItem QLineEdit QListView QListWidget
    QMainWindow QMenu QMenuBar QMessageBox QPlainTextEdit QProgressBar QProgressDialog
    QProxyStyle QPushButton QRadioButton QScrollArea QScrollBar QScroller QSizePolicy QSlider
    QSpacerItem QSpinBox QSplashScreen QSplitter QStackedLayout QStackedWidget QStatusBar QStyle
    QStyleFactory QStyleOption QStylePainter QStyledItemDelegate QSystemTrayIcon QTabBar
    QTabWidget QTableView QTableWidget QTextBrowser QTextEdit QTimeEdit QToolBar QToolButton
    QToolTip QTreeView QTreeWidget QVBoxLayout QWidget QWidgetAction QWizard QWizardPage
    QtWidgets
""".split()

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def widget_headers(folder=QT_WIDGETS_DIR):
    """The header names of the QtWidgets module: read from the installed headers when there."""
    try:
        names = set(os.listdir(folder))
    except OSError:
        names = set()
    if not names:
        names = set(FALLBACK_WIDGET_HEADERS)
        names |= {n.lower() + ".h" for n in FALLBACK_WIDGET_HEADERS}
    return names


def is_widgets_header(name, widgets):
    if name == "QtWidgets" or name.startswith("QtWidgets/"):
        return True
    return name in widgets


class Place:
    """Where a file of app/ sits: its top folder under app/ and whether it is in a ui/ folder."""

    def __init__(self, app_relative):
        parts = app_relative.split("/")
        self.folder = parts[0] if len(parts) > 1 else ""
        self.in_ui = "ui" in parts[:-1]

    @property
    def is_subsystem(self):
        return self.folder in SUBSYSTEMS


def app_target(include, including_dir, app_root):
    """The app/-relative path a quoted include names, or None when it names no file of app/."""
    first = include.split("/")[0]
    if first in APP_FOLDERS:
        return include
    beside = os.path.normpath(os.path.join(including_dir, include))
    if os.path.isfile(beside) and beside.startswith(app_root + os.sep):
        return os.path.relpath(beside, app_root).replace(os.sep, "/")
    return None


def rule_broken(place, include, target, widgets):
    """The rule that including `include` from a file at `place` breaks, or None."""
    below_ui = not place.in_ui and place.folder != "kit"
    if below_ui and is_widgets_header(include, widgets):
        return "a file outside ui/ and kit/ includes a QtWidgets header"
    if target is None:
        return None
    to = Place(target)
    if below_ui and (to.in_ui or to.folder == "kit"):
        return "a file outside ui/ and kit/ includes a ui/ or kit/ header"
    if place.folder == "kit" and not place.in_ui and to.in_ui:
        return "a file in kit/ includes a subsystem's ui/ header"
    if place.folder in ("data", "platform") and (to.is_subsystem or to.folder == "kit"):
        return f"a file in {place.folder}/ includes a subsystem's header"
    if place.folder == "platform" and to.folder == "data":
        return "a file in platform/ includes a data/ header"
    if place.is_subsystem and not place.in_ui and to.is_subsystem and not to.in_ui:
        if SUBSYSTEM_RANK[to.folder] > SUBSYSTEM_RANK[place.folder]:
            return (f"a file in {place.folder}/ includes a header of {to.folder}/, which comes "
                    f"after it in the subsystem order")
    return None


PLATFORM_ONLY = "only platform/ reaches the clipboard, the URL opener or a file dialog"
PLATFORM_ONLY_HEADERS = {"QClipboard", "QDesktopServices", "QFileDialog"}
PLATFORM_ONLY_CALL = re.compile(r"(?<!Platform::)\bclipboard\s*\(\s*\)|\bQDesktopServices\b|"
                                r"\bQFileDialog\b")


def platform_only_header(include):
    """Whether an include names the header of a service only platform/ may use directly."""
    name = include.split("/")[-1]
    return name in PLATFORM_ONLY_HEADERS or name in {
        h.lower() + ".h" for h in PLATFORM_ONLY_HEADERS}


def platform_service_uses(root):
    """(file, line number, what, rule) for every direct use of the clipboard, the URL opener or
    a file dialog in app/ and host/ outside app/platform/: its header included, or the class or
    the application's clipboard() named on a line that is not a comment."""
    app_root = os.path.join(root, "app")
    found = []
    paths = list(source_files(app_root)) + list(source_files(os.path.join(root, "host")))
    for path in paths:
        if os.path.relpath(path, root).replace(os.sep, "/").startswith("app/platform/"):
            continue
        with open(path, encoding="utf-8", errors="replace") as source:
            for number, text in enumerate(source, 1):
                match = INCLUDE.match(text)
                if match:
                    if platform_only_header(match.group(2)):
                        found.append((os.path.relpath(path, root), number,
                                      f"<{match.group(2)}>", PLATFORM_ONLY))
                    continue
                code = text.split("//")[0]
                use = PLATFORM_ONLY_CALL.search(code)
                if use:
                    found.append((os.path.relpath(path, root), number, use.group(0),
                                  PLATFORM_ONLY))
    return found


def source_files(top):
    for folder, dirs, files in os.walk(top):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(folder, name)


def violations(root, widgets):
    """(file, line number, include as written, rule) for every include against the layers."""
    app_root = os.path.join(root, "app")
    found = []
    # host/ is the top layer: it may include anything, so only app/ is read.
    for path in source_files(app_root):
        place = Place(os.path.relpath(path, app_root).replace(os.sep, "/"))
        with open(path, encoding="utf-8", errors="replace") as source:
            for number, text in enumerate(source, 1):
                match = INCLUDE.match(text)
                if not match:
                    continue
                bracket, include = match.groups()
                target = None
                if bracket == '"':
                    target = app_target(include, os.path.dirname(path), app_root)
                rule = rule_broken(place, include, target, widgets)
                if rule:
                    written = f'"{include}"' if bracket == '"' else f"<{include}>"
                    found.append((os.path.relpath(path, root), number, written, rule))
    return found


AWAIT_OVER_LAMBDA = "a co_await over a capturing lambda (make the future in a statement of its own)"

# A string or character literal, or a comment: blanked out before statements are read, keeping
# the line breaks so that line numbers stay right.
_LITERAL_OR_COMMENT = re.compile(
    r'R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)"'  # raw string
    r'|"(?:\\.|[^"\\\n])*"'  # string
    r"|'(?:\\.|[^'\\\n])*'"  # character
    r"|//[^\n]*"  # line comment
    r"|/\*.*?\*/",  # block comment
    re.S)
# A lambda with a capture list, [captures]( or [captures]{, not an index a[i](...).
_CAPTURING_LAMBDA = re.compile(r"(?<![\w\)\]])\s*\[[^\[\]]*[^\[\]\s][^\[\]]*\]\s*(?:\(|\Z)")
_CO_AWAIT = re.compile(r"\bco_await\b")


def _blank(match):
    return re.sub(r"[^\n]", " ", match.group(0))


def awaits_over_lambdas(text):
    """The line numbers of the statements of a source text in which a co_await comes before a
    capturing lambda. Statements are cut at ; { and }, so a lambda whose body awaits is no
    finding, while `co_await run([x](Db& db) {` is one."""
    code = _LITERAL_OR_COMMENT.sub(_blank, text)
    found = []
    start = 0
    for piece in re.split(r"([;{}])", code):
        if piece in (";", "{", "}"):
            start += 1
            continue
        awaited = _CO_AWAIT.search(piece)
        if awaited and _CAPTURING_LAMBDA.search(piece, awaited.end()):
            found.append(code.count("\n", 0, start + awaited.start()) + 1)
        start += len(piece)
    return found


def lambda_awaits(root):
    """(file, line number, rule) for every co_await over a capturing lambda in app/."""
    found = []
    for path in source_files(os.path.join(root, "app")):
        with open(path, encoding="utf-8", errors="replace") as source:
            text = source.read()
        for number in awaits_over_lambdas(text):
            found.append((os.path.relpath(path, root), number, AWAIT_OVER_LAMBDA))
    return found


STYLE_SHEET = "a file outside kit/ sets a style sheet"
LITERAL_SIZE = "a file outside kit/ gives a spacing or size call a number: use a size token"
HEADING = ("a file outside kit/ draws a glyph that points along the reading (a chevron, arrow, "
           "undo or send code, or a mirrored picture): name its Heading")
# The codes of the icon font's chevrons, arrows, undo, redo and send, and the calls that mirror a
# picture: the kit's Heading draws them the one way for the reading direction.
HEADING_USES = re.compile(
    r"(?i:\b0x(?:e5cb|e5cc|e5c4|e5c8|e166|e15a|e163)\b)|\.mirrored\s*\(|\bscale\s*\(\s*-\s*1\b")
SIZE_CALLS = re.compile(
    r"\b(setContentsMargins|setSpacing|addSpacing|setHorizontalSpacing|setVerticalSpacing|"
    r"setFixedSize|setFixedWidth|setFixedHeight|setMinimumSize|setMinimumWidth|"
    r"setMinimumHeight|setMaximumSize|setMaximumWidth|setMaximumHeight)\s*\(")
STYLE_CALL = re.compile(r"\bsetStyleSheet\s*\(")
NUMBER = re.compile(r"(?<![\w.])\d+(?:\.\d*)?(?![\w.])")
def blank_out(text):
    """The text with comments and literals replaced by spaces (newlines kept, so that line
    numbers and positions stay)."""
    return _LITERAL_OR_COMMENT.sub(_blank, text)


def call_arguments(code, open_paren):
    """The text between the parenthesis at open_paren and its partner."""
    depth = 0
    for i in range(open_paren, len(code)):
        if code[i] == "(":
            depth += 1
        elif code[i] == ")":
            depth -= 1
            if depth == 0:
                return code[open_paren + 1:i]
    return code[open_paren + 1:]


def has_literal_size(arguments):
    """True when a number other than 0 stands in the arguments as a size of its own (not as
    a factor or divisor beside * or /)."""
    for match in NUMBER.finditer(arguments):
        if float(match.group(0)) == 0:
            continue
        before = arguments[:match.start()].rstrip()
        after = arguments[match.end():].lstrip()
        if before.endswith(("*", "/")) or after.startswith(("*", "/")):
            continue
        return True
    return False


def style_violations(root):
    """(file, line number, call, rule) for every style sheet, literal size and directional glyph
    outside app/kit/."""
    app_root = os.path.join(root, "app")
    found = []
    for path in source_files(app_root):
        place = Place(os.path.relpath(path, app_root).replace(os.sep, "/"))
        if place.folder == "kit":
            continue
        with open(path, encoding="utf-8", errors="replace") as source:
            code = blank_out(source.read())
        calls = []
        for match in STYLE_CALL.finditer(code):
            calls.append((match.start(), "setStyleSheet", STYLE_SHEET))
        for match in HEADING_USES.finditer(code):
            calls.append((match.start(), match.group(0).strip(" (").lstrip("."), HEADING))
        for match in SIZE_CALLS.finditer(code):
            if has_literal_size(call_arguments(code, match.end() - 1)):
                calls.append((match.start(), match.group(1), LITERAL_SIZE))
        for start, name, rule in sorted(calls):
            number = code.count("\n", 0, start) + 1
            found.append((os.path.relpath(path, root), number, name, rule))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    default_root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--root", default=default_root, help="the repository to check")
    parser.add_argument("--qt-widgets-headers", default=QT_WIDGETS_DIR, metavar="FOLDER",
                        help="where the QtWidgets headers are (the built-in list when missing)")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    if not os.path.isdir(os.path.join(root, "app")):
        print(f"check-layers: no app/ folder in {root}", file=sys.stderr)
        return 2
    found = violations(root, widget_headers(args.qt_widgets_headers))
    found += platform_service_uses(root)
    for path, number, include, rule in found:
        print(f"{path}:{number}: {include}: {rule}")
    looks = style_violations(root)
    for path, number, call, rule in looks:
        print(f"{path}:{number}: {call}: {rule}")
    if found:
        print(f"check-layers: {len(found)} include(s) against the layer order", file=sys.stderr)
    awaits = lambda_awaits(root)
    for path, number, rule in awaits:
        print(f"{path}:{number}: {rule}")
    if awaits:
        print(f"check-layers: {len(awaits)} co_await(s) over a capturing lambda", file=sys.stderr)
    if looks:
        print(f"check-layers: {len(looks)} style sheet(s), literal size(s) or directional "
              f"glyph(s) outside the kit",
              file=sys.stderr)
    return 1 if found or awaits or looks else 0


if __name__ == "__main__":
    sys.exit(main())
