#!/usr/bin/python3
"""Holds the source tree to its layers.

  includes  every quoted include of src/ and platform/ stays within what its
            layer may use:
              platform/        platform/ and include/ only (the stand-ins know
                               nothing of the library)
              src/util/        util, platform/, include/
              src/si/          anything (the entry layer creates the subsystems)
              src/<subsystem>/ its own folder (src/sound/synth is part of
                               sound), util, the two entry headers below,
                               platform/, include/
  circles   no two files include each other, directly or through others (a
            header and its source count as one)
  mirror    every folder of src/ has its tests folder at the same path

Usage: check_layers.py includes|circles|mirror TOP
"""
import os
import re
import sys

ENTRY_HEADERS = {"src/si/SIInterface.h", "src/si/EngineCallbacks.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def sources(top):
    for area in ("src", "platform"):
        for folder, _, names in os.walk(os.path.join(top, area)):
            for name in sorted(names):
                if name.endswith((".h", ".cpp")):
                    yield os.path.relpath(os.path.join(folder, name), top)


def resolve(top, including, target):
    """The project path of a quoted include, or None for one outside src/ and
    platform/ (include/, the build folder)."""
    for base in (os.path.dirname(including), "src", "platform"):
        path = os.path.normpath(os.path.join(base, target))
        if os.path.isfile(os.path.join(top, path)):
            return path if path.startswith(("src/", "platform/")) else None
    return None


def includes_of(top, path):
    with open(os.path.join(top, path), errors="replace") as text:
        for number, line in enumerate(text, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(1), resolve(top, path, match.group(1))


def subsystem(path):
    parts = path.split("/")
    return parts[0] if parts[0] == "platform" else "/".join(parts[:2])


def allowed(including, included):
    layer, target = subsystem(including), subsystem(included)
    if layer == "platform":
        return target == "platform"
    if layer == "src/si" or target in (layer, "src/util", "platform"):
        return True
    return layer != "src/util" and included in ENTRY_HEADERS


def check_includes(top):
    faults = []
    for path in sources(top):
        for number, written, included in includes_of(top, path):
            if included is not None and not allowed(path, included):
                faults.append(f"{path}:{number}: may not include \"{written}\"")
    return faults


def component(path):
    return os.path.splitext(path)[0]


def check_circles(top):
    edges = {}
    for path in sources(top):
        for _, _, included in includes_of(top, path):
            if included is not None and component(included) != component(path):
                edges.setdefault(component(path), set()).add(component(included))
    # Tarjan's strongly connected components, iteratively.
    index, low, stack, on_stack, circles = {}, {}, [], set(), []
    for root in sorted(edges):
        if root in index:
            continue
        work = [(root, iter(sorted(edges.get(root, ()))))]
        index[root] = low[root] = len(index)
        stack.append(root)
        on_stack.add(root)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is None:
                work.pop()
                if work:
                    low[work[-1][0]] = min(low[work[-1][0]], low[node])
                if low[node] == index[node]:
                    members = []
                    while True:
                        member = stack.pop()
                        on_stack.discard(member)
                        members.append(member)
                        if member == node:
                            break
                    if len(members) > 1:
                        circles.append(sorted(members))
            elif child not in index:
                index[child] = low[child] = len(index)
                stack.append(child)
                on_stack.add(child)
                work.append((child, iter(sorted(edges.get(child, ())))))
            elif child in on_stack:
                low[node] = min(low[node], index[child])
    return ["include circle: " + " -> ".join(members) for members in circles]


def check_mirror(top):
    faults = []
    for folder, _, names in os.walk(os.path.join(top, "src")):
        if not any(name.endswith(".cpp") for name in names):
            continue
        relative = os.path.relpath(folder, os.path.join(top, "src"))
        tests = os.path.join(top, "tests", relative, "CMakeLists.txt")
        if not os.path.isfile(tests):
            faults.append(f"src/{relative} has no tests/{relative}/CMakeLists.txt")
    return faults


def main():
    checks = {"includes": check_includes, "circles": check_circles, "mirror": check_mirror}
    if len(sys.argv) != 3 or sys.argv[1] not in checks:
        sys.stderr.write(__doc__)
        return 2
    faults = checks[sys.argv[1]](sys.argv[2])
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
