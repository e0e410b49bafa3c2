#!/usr/bin/env python3
"""Checks the hazards of the unity build (see the README's notes for developers).

The library and the tests compile the .cpp files of one folder a few at a time as one unit, so
a name defined file-locally in one file (in an anonymous namespace, or `static` at namespace
scope) is seen by the files after it in the unit: two such names shared by files of one folder
are a redefinition, or an overload that quietly takes the neighbour's helper. Which files share
a unit moves whenever a file is added to the folder, so any two files of a folder count as
sharing one. This script fails, one line per clash, when two .cpp files of one folder define the
same local name and neither is compiled on its own (listed after ALONE in the CMakeLists.txt
that builds the folder, by its path or its folder's path); and when an ALONE entry names no file
or folder that exists. An entry that shares no local name with a neighbour is only reported as
possibly unneeded.

What it reads, and its limits: comments, string and character literals and preprocessor lines
are blanked first; then the statements at the top level of each anonymous namespace (and, for
`static`, of the file or a named namespace) give the names of their functions (the identifier
before the parameter list), variables (before `=`, `{`, `[` or `;`), types (`struct`, `class`,
`union`, `enum`, `using X =`) and the enumerators of an unscoped enum. Bodies are skipped by
brace matching. Operators, names inside a named namespace nested in an anonymous one, code
behind `#if` and names made by macros are not seen; the same type alias in two files (`using V =
SqlValue;`) is allowed again by C++ and is no clash; a clash the script misses still fails the
build, and one it reports wrongly is best renamed anyway. The ALONE lists are read from the
`pellomar_unity_by_folder(... ALONE ...)` calls and the `set(<NAME>_ALONE ...)` lists they use.

Run from anywhere: python3 scripts/check-unity.py [repository root]
"""

import os
import re
import sys

SKIP_DIRS = {"build", ".git", "node_modules"}

IDENT = re.compile(r"[A-Za-z_]\w*")
KEYWORDS = {
    "const", "constexpr", "consteval", "constinit", "inline", "static", "thread_local",
    "extern", "mutable", "volatile", "unsigned", "signed", "typename", "auto", "noexcept",
    "override", "final", "struct", "class", "enum", "union", "template", "decltype",
    "operator", "return", "new", "delete", "sizeof", "alignas", "nodiscard", "maybe_unused",
}


def strip_code(text):
    """The text with comments, literals and preprocessor lines replaced by spaces (line breaks
    kept, so positions stay on their lines)."""
    out = []
    i = 0
    n = len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == "#":
            # A preprocessor line, with its continuations.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append(" \n")
                    i += 2
                    continue
                out.append(" ")
                i += 1
            continue
        if c == "\n":
            line_start = True
            out.append(c)
            i += 1
            continue
        if c in " \t":
            out.append(c)
            i += 1
            continue
        line_start = False
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                out.append(" ")
                i += 1
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
            continue
        raw = re.match(r'(?:u8|u|U|L)?R"([^(\s]*)\(', text[i:i + 40])
        if raw and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            close = ")" + raw.group(1) + '"'
            end = text.find(close, i + raw.end())
            end = n if end < 0 else end + len(close)
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
            continue
        if c in "\"'":
            # A digit separator (1'000) is no character literal.
            before = re.search(r"[\w.]+$", text[max(0, i - 64):i])
            if c == "'" and before and before.group()[0].isdigit():
                out.append(c)
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * (j - i - 2) + c if j - i >= 2 else c)
            i = j
            continue
        out.append(c)
        i += 1
    return "".join(out)


def _skip_block(code, i):
    """The index after the brace that closes the one at code[i]."""
    depth = 0
    n = len(code)
    while i < n:
        if code[i] == "{":
            depth += 1
        elif code[i] == "}":
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return n


def _strip_templates(head):
    """The head without leading `template <...>` clauses and attributes."""
    head = head.strip()
    while True:
        head = re.sub(r"^\[\[.*?\]\]\s*", "", head)
        m = re.match(r"template\s*<", head)
        if not m:
            return head
        depth = 0
        for k in range(m.end() - 1, len(head)):
            if head[k] == "<":
                depth += 1
            elif head[k] == ">":
                depth -= 1
                if depth == 0:
                    head = head[k + 1:].strip()
                    break
        else:
            return ""


def _name_before(head, end):
    """The identifier that ends at or before head[end] (white space between allowed)."""
    m = re.search(r"([A-Za-z_]\w*)\s*$", head[:end])
    return m.group(1) if m else None


def names_of_statement(head, body):
    """The names one top-level statement defines: head is its text up to `{` or `;`, body the
    text between its braces (or None)."""
    head = _strip_templates(head)
    if not head or "operator" in IDENT.findall(head):
        return []
    words = IDENT.findall(head)
    if not words:
        return []
    if words[0] == "using":
        m = re.match(r"using\s+([A-Za-z_]\w*)\s*=", head)
        return [m.group(1)] if m else []
    if words[0] == "typedef":
        return [words[-1]]
    if words[0] in ("namespace", "extern", "friend", "static_assert"):
        return []
    m = re.match(r"(?:(?:static|inline|constexpr|const)\s+)*(struct|class|union|enum)\b(.*)$",
                 head, re.S)
    if m:
        kind, rest = m.group(1), m.group(2)
        scoped = kind == "enum" and re.match(r"\s*(class|struct)\b", rest)
        rest = re.sub(r"^\s*(class|struct)\b", "", rest) if kind == "enum" else rest
        rest = re.sub(r"\[\[.*?\]\]|alignas\s*\([^)]*\)", "", rest)
        nm = re.match(r"\s*([A-Za-z_]\w*)", rest)
        # `struct X x = ...` or `struct X f()`: the declared thing after the type.
        after = rest[nm.end():] if nm else ""
        if nm and re.match(r"\s*[A-Za-z_*&]", after) and not re.match(r"\s*(final\b|:)", after):
            return names_of_statement(after, body)
        names = [nm.group(1)] if nm and nm.group(1) != "final" else []
        if kind == "enum" and not scoped and body is not None:
            for item in body.split(","):
                e = re.match(r"\s*([A-Za-z_]\w*)", item)
                if e:
                    names.append(e.group(1))
        return names
    # A function or a variable: the first "(" or "=" outside angle brackets decides.
    angle = 0
    for k, ch in enumerate(head):
        if ch == "<":
            angle += 1
        elif ch == ">":
            angle = max(0, angle - 1)
        elif angle == 0 and ch in "(=[":
            name = _name_before(head, k)
            if ch == "(" and (name is None or len(IDENT.findall(head[:k])) < 2):
                return []  # a macro call, not a definition
            return [name] if name and name not in KEYWORDS else []
    if len(words) >= 2 and words[-1] not in KEYWORDS:
        return [words[-1]]
    return []


def local_names(code):
    """{name: (line, alias)} of the file-local definitions of code (already stripped); alias is
    the target of a type alias, else None."""
    names = {}
    # The stack of open blocks: "anon", "named" (namespace), "other".
    stack = []
    i = 0
    n = len(code)
    start = 0

    def at_namespace_level():
        return all(kind in ("anon", "named") for kind in stack)

    def record(head, body, pos):
        if not at_namespace_level():
            return
        anon = "anon" in stack
        if not anon and not re.search(r"\bstatic\b", _strip_templates(head).split("(")[0]):
            return
        pos += len(head) - len(head.lstrip())
        line = code.count("\n", 0, pos) + 1
        alias = re.match(r"\s*using\s+\w+\s*=(.*)$", head, re.S)
        same = " ".join(alias.group(1).split()) if alias else None
        for name in names_of_statement(head, body):
            names.setdefault(name, (line, same))

    while i < n:
        c = code[i]
        if c == ";":
            if at_namespace_level():
                record(code[start:i], None, start)
            i += 1
            start = i
        elif c == "{":
            head = code[start:i]
            stripped = head.strip()
            if at_namespace_level() and re.fullmatch(r"(inline\s+)?namespace", stripped):
                stack.append("anon")
                i += 1
                start = i
            elif at_namespace_level() and re.fullmatch(
                    r"(inline\s+)?namespace\s+[\w:]+|extern\s+\"\s*\"", stripped):
                # A named namespace inside an anonymous one is not read.
                stack.append("other" if "anon" in stack else "named")
                i += 1
                start = i
            else:
                end = _skip_block(code, i)
                if at_namespace_level():
                    body = code[i + 1:end - 1]
                    record(head, body, start)
                i = end
                # A function body ends its statement; a type or an initializer waits for ";".
                if re.search(r"\)\s*(const|noexcept|override|final|->[^{]*|\s)*$", head) and \
                        "=" not in head.split("(")[0]:
                    start = i
                else:
                    # Skip to the ";" that ends the declaration, without recording it again.
                    semi = code.find(";", i)
                    nxt = code.find("{", i)
                    if semi >= 0 and (nxt < 0 or semi < nxt) and \
                            not code[i:semi].strip().startswith(("}", ")")):
                        declarators = code[i:semi].strip()
                        if declarators and at_namespace_level() and "anon" in stack:
                            for d in declarators.split(","):
                                m = re.match(r"\s*[*&]*\s*([A-Za-z_]\w*)", d)
                                if m:
                                    names.setdefault(m.group(1),
                                                     (code.count("\n", 0, i) + 1, None))
                        i = semi + 1
                    start = i
        elif c == "}":
            if stack:
                stack.pop()
            i += 1
            start = i
        else:
            i += 1
    return names


# --- the ALONE lists ---------------------------------------------------------------------------

def _cmake_calls(text, command):
    """The argument lists of every call of command in a CMake text (comments dropped)."""
    text = re.sub(r"#[^\n]*", "", text)
    out = []
    for m in re.finditer(r"\b" + command + r"\s*\(", text, re.I):
        depth = 1
        k = m.end()
        while k < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[k], 0)
            k += 1
        out.append(text[m.end():k - 1].split())
    return out


def alone_entries(cmake_path):
    """The ALONE entries of the pellomar_unity_by_folder calls of one CMakeLists.txt, as
    written (relative to its folder)."""
    with open(cmake_path, encoding="utf-8") as f:
        text = f.read()
    lists = {}
    for args in _cmake_calls(text, "set"):
        if args:
            lists[args[0]] = args[1:]
    entries = []
    for args in _cmake_calls(text, "pellomar_unity_by_folder"):
        if "ALONE" not in args:
            continue
        for item in args[args.index("ALONE") + 1:]:
            var = re.fullmatch(r"\$\{(\w+)\}", item)
            entries.extend(lists.get(var.group(1), []) if var else [item])
    return entries


def unity_roots(root):
    """The folders whose CMakeLists.txt calls pellomar_unity_by_folder on their sources (the
    top one only defines it)."""
    out = []
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = sorted(d for d in dirnames if d not in SKIP_DIRS)
        if "CMakeLists.txt" in filenames and dirpath != root:
            path = os.path.join(dirpath, "CMakeLists.txt")
            with open(path, encoding="utf-8") as f:
                if re.search(r"^\s*pellomar_unity_by_folder\s*\(", f.read(), re.M):
                    out.append(dirpath)
    return out


def check(root):
    """The list of problems (each a line of text) and the list of notes."""
    problems = []
    notes = []
    for base in unity_roots(root):
        rel_base = os.path.relpath(base, root)
        entries = alone_entries(os.path.join(base, "CMakeLists.txt"))
        for e in entries:
            if not os.path.exists(os.path.join(base, e)):
                problems.append(f"{rel_base}/CMakeLists.txt: ALONE entry {e} names no file or "
                                "folder")
        alone = set(entries)
        folders = {}
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames[:] = sorted(d for d in dirnames if d not in SKIP_DIRS)
            for fn in sorted(filenames):
                if fn.endswith(".cpp") and not fn.endswith("_win.cpp"):
                    folders.setdefault(dirpath, []).append(os.path.join(dirpath, fn))
        clashing = set()
        for folder, files in sorted(folders.items()):
            rel_folder = os.path.relpath(folder, base)
            seen = {}  # name -> [(file, line)]
            for path in files:
                with open(path, encoding="utf-8") as f:
                    code = strip_code(f.read())
                for name, (line, alias) in local_names(code).items():
                    seen.setdefault(name, []).append((path, line, alias))
            for name, found in sorted(seen.items()):
                if len(found) < 2 or (found[0][2] and all(a == found[0][2] for *_, a in found)):
                    continue  # one file, or the same type alias (C++ allows it again)
                where = [(p, l) for p, l, _ in found]
                rels = [os.path.relpath(p, base) for p, _ in where]
                clashing.update(rels)
                if rel_folder in alone:
                    continue
                shared = [(p, l) for (p, l), r in zip(where, rels) if r not in alone]
                if len(shared) < 2:
                    continue
                places = ", ".join(f"{os.path.relpath(p, root)}:{l}" for p, l in shared)
                problems.append(f"local name {name} is defined in files that can share a unity "
                                f"unit: {places} (rename one, or list it after ALONE in "
                                f"{rel_base}/CMakeLists.txt)")
        for e in entries:
            if e.endswith(".cpp") and e not in clashing and os.path.exists(os.path.join(base, e)):
                notes.append(f"{rel_base}/CMakeLists.txt: {e} shares no local name with a "
                             "neighbour; it may leave the ALONE list")
    return problems, notes


def main(argv):
    root = os.path.abspath(argv[1] if len(argv) > 1 else
                           os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    problems, notes = check(root)
    for n in notes:
        print("note: " + n)
    for p in problems:
        print(p)
    if problems:
        print(f"check-unity: {len(problems)} problem(s)")
        return 1
    print("check-unity: no clashing local names in the unity units")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
