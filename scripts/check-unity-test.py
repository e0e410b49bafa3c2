#!/usr/bin/env python3
"""Self-test of check-unity.py: the names read from one file, a table of two-file folders that
clash or not, the ALONE lists, and this repository as it is."""

import importlib.util
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "check-unity.py")
REPO = os.path.dirname(HERE)

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
_spec = importlib.util.spec_from_file_location("check_unity", CHECK)
check_unity = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(check_unity)

CMAKE = "pellomar_unity_by_folder(t ALONE ${T_ALONE})\n"


def names(source):
    return sorted(check_unity.local_names(check_unity.strip_code(source)))


def tree(files, cmake=CMAKE):
    """A temporary repository with lib/CMakeLists.txt and the given files under lib/."""
    root = tempfile.TemporaryDirectory()
    os.makedirs(os.path.join(root.name, "lib"))
    with open(os.path.join(root.name, "lib", "CMakeLists.txt"), "w", encoding="utf-8") as f:
        f.write(cmake)
    for rel, text in files.items():
        path = os.path.join(root.name, "lib", rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    return root


class NamesOfOneFile(unittest.TestCase):
    def test_reads_the_top_level_of_anonymous_namespaces(self):
        source = """
#include "x.h"
#define LOCAL(a) a
namespace {
// int commented() {}
const char* text = "namespace { int inString() {} }";
constexpr std::int64_t kLimit = 1'000'000;
const QChar brace = u'{';
QString helper(const std::vector<int>& v, int n = 3) {
    int insideBody = 0;
    auto lambdaInBody = [] { return 1; };
    return {};
}
template <typename T>
std::optional<T> firstOf(const std::map<int, T>& m) { return std::nullopt; }
std::function<void(int)> makeCallback() { return {}; }
struct Fixture : public ::testing::Test {
    static int member();
    void method() {}
};
class Fake final {};
enum class Scoped { a, b };
enum Plain { first = 1, second };
using Alias = std::vector<int>;
const auto tidy = [](int x) { return x; };
const QHash<QString, int> table = {{QStringLiteral("a"), 1}};
int declared(int);
Q_DECLARE_METATYPE(Fixture)
}  // namespace

static int fileStatic() { return 0; }
static const int kStatic = 2;
int visible() { return 1; }
void Fixture::method2() {}
namespace named {
static bool insideNamed = true;
int notStatic = 0;
namespace {
int anonInNamed() { return 2; }
}
}
TEST(Suite, Name) {
    int local = 0;
}
"""
        self.assertEqual(
            names(source),
            sorted(["text", "kLimit", "brace", "helper", "firstOf", "makeCallback", "Fixture",
                    "Fake", "Scoped", "Plain", "first", "second", "Alias", "tidy", "table",
                    "declared", "fileStatic", "kStatic", "insideNamed", "anonInNamed"]))

    def test_a_raw_string_and_a_block_comment_hide_their_braces(self):
        source = 'namespace {\nconst char* s = R"x(}{ int no() {})x";\n/* } */ int yes() {}\n}\n'
        self.assertEqual(names(source), ["s", "yes"])


# (what, file a, file b, whether the two clash)
PAIRS = [
    ("one function name", "namespace {\nint day() { return 1; }\n}\n",
     "namespace {\nQDate day(int n) { return {}; }\n}\n", True),
    ("a static beside an anonymous one", "static int day() { return 1; }\n",
     "namespace {\nint day() { return 1; }\n}\n", True),
    ("one type name", "namespace {\nstruct Case { int a; };\n}\n",
     "namespace {\nclass Case {};\n}\n", True),
    ("one variable name", "namespace {\nconst QDateTime kToday = {};\n}\n",
     "namespace {\nconstexpr int kToday = 3;\n}\n", True),
    ("an enumerator and a function", "namespace {\nenum Choice { pdf, print };\n}\n",
     "namespace {\nvoid print() {}\n}\n", True),
    ("two aliases of different types", "namespace {\nusing V = int;\n}\n",
     "namespace {\nusing V = long;\n}\n", True),
    ("the same alias twice", "namespace {\nusing V = SqlValue;\n}\n",
     "namespace {\nusing V  =  SqlValue;\n}\n", False),
    ("names inside bodies", "void a() { int day = 1; }\n",
     "namespace {\nvoid b() { int day = 2; }\n}\n", False),
    ("a static member and a hidden friend",
     "namespace {\nstruct A { static int day(); friend void PrintTo(const A&, int*) {} };\n}\n",
     "namespace {\nstruct B { static int day(); friend void PrintTo(const B&, int*) {} };\n}\n",
     False),
    ("functions with external linkage", "int day() { return 1; }\n",
     "int day2() { return day(); }\n", False),
]


class Pairs(unittest.TestCase):
    def test_two_files_of_one_folder(self):
        for what, a, b, clash in PAIRS:
            with self.subTest(what):
                with tree({"sub/A.cpp": a, "sub/B.cpp": b}) as root:
                    problems, _ = check_unity.check(root)
                self.assertEqual(bool(problems), clash, problems)
                if clash:
                    self.assertEqual(len(problems), 1)
                    self.assertIn("lib/sub/A.cpp:", problems[0])
                    self.assertIn("lib/sub/B.cpp:", problems[0])

    def test_files_of_two_folders_never_share_a_unit(self):
        helper = "namespace {\nint day() { return 1; }\n}\n"
        with tree({"one/A.cpp": helper, "two/B.cpp": helper}) as root:
            self.assertEqual(check_unity.check(root)[0], [])

    def test_a_windows_only_file_is_not_in_the_units(self):
        helper = "namespace {\nint day() { return 1; }\n}\n"
        with tree({"sub/A.cpp": helper, "sub/A_win.cpp": helper}) as root:
            self.assertEqual(check_unity.check(root)[0], [])


class AloneLists(unittest.TestCase):
    helper = "namespace {\nint day() { return 1; }\n}\n"

    def test_a_file_listed_alone_may_share_a_name(self):
        cmake = "set(T_ALONE\n  sub/B.cpp)  # compiled on its own\n" + CMAKE
        with tree({"sub/A.cpp": self.helper, "sub/B.cpp": self.helper}, cmake) as root:
            problems, notes = check_unity.check(root)
        self.assertEqual((problems, notes), ([], []))

    def test_a_folder_listed_alone_may_share_names(self):
        cmake = "pellomar_unity_by_folder(t ALONE sub)\n"
        with tree({"sub/A.cpp": self.helper, "sub/B.cpp": self.helper}, cmake) as root:
            self.assertEqual(check_unity.check(root)[0], [])

    def test_a_third_file_still_clashes_beside_one_listed_alone(self):
        cmake = "set(T_ALONE sub/B.cpp)\n" + CMAKE
        files = {"sub/A.cpp": self.helper, "sub/B.cpp": self.helper, "sub/C.cpp": self.helper}
        with tree(files, cmake) as root:
            problems, _ = check_unity.check(root)
        self.assertEqual(len(problems), 1)
        self.assertIn("lib/sub/A.cpp:", problems[0])
        self.assertIn("lib/sub/C.cpp:", problems[0])
        self.assertNotIn("B.cpp", problems[0])

    def test_an_entry_that_names_no_file_fails(self):
        cmake = "set(T_ALONE sub/Gone.cpp sub)\n" + CMAKE
        with tree({"sub/A.cpp": self.helper}, cmake) as root:
            problems, _ = check_unity.check(root)
        self.assertEqual(len(problems), 1)
        self.assertIn("ALONE entry sub/Gone.cpp names no file", problems[0])

    def test_an_entry_without_a_clash_is_only_a_note(self):
        cmake = "set(T_ALONE sub/A.cpp)\n" + CMAKE
        with tree({"sub/A.cpp": self.helper, "sub/B.cpp": "int x() { return 0; }\n"},
                  cmake) as root:
            problems, notes = check_unity.check(root)
        self.assertEqual(problems, [])
        self.assertEqual(len(notes), 1)
        self.assertIn("sub/A.cpp shares no local name", notes[0])


class Repository(unittest.TestCase):
    def test_this_repository_passes(self):
        problems, _ = check_unity.check(REPO)
        self.assertEqual(problems, [])


if __name__ == "__main__":
    unittest.main()
