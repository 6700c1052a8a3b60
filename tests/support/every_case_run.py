#!/usr/bin/env python3
"""Checks that every case each test program lists (disabled ones aside) is run by some CTest
test: the program's own JSON listing against the gtest filters of the tests `ctest` would run
(`ctest --show-only=json-v1`). A test runs a program whose command holds it, first or after a
command that starts it (scripts/xvfb-test.sh under an X server of its own); a test marked
DISABLED runs nothing. Each program is listed with the environment, in the folder and through
the commands before it of one of its tests (one that starts it itself where there is one).
Prints each case no test runs, and each program it could not list, and exits 1 when there is
one.

  every_case_run.py <ctest> <build folder> <test program> ...
"""
import json
import os
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

# As long as CTest waits for a program's listing when it starts.
LIST_TIMEOUT = 120


def pattern_regex(pattern):
    """A gtest filter pattern ('*' any text, '?' any one character) as a regular expression."""
    return "".join(".*" if c == "*" else "." if c == "?" else re.escape(c) for c in pattern)


def filter_picks(gtest_filter, name):
    """Whether the gtest filter "positive[-negative]" (patterns split by ':') picks the case."""
    positive, _, negative = gtest_filter.partition("-")
    def any_match(patterns):
        return any(re.fullmatch(pattern_regex(p), name) for p in patterns.split(":") if p)
    return any_match(positive or "*") and not any_match(negative)


def ctest_tests(ctest, build):
    """The tests ctest would run in the build folder, as its JSON listing gives them."""
    run = subprocess.run([ctest, "--test-dir", build, "--show-only=json-v1"],
                         capture_output=True, text=True, check=False)
    if run.returncode != 0:
        sys.exit(f"{ctest} did not list the tests ({run.returncode}):\n{run.stderr}")
    return json.loads(run.stdout)["tests"]


def program_tests(tests, program):
    """The tests whose command runs the program, each with the place of the program in it: first,
    or after the command that starts it, with only gtest's options after it (this check's own
    test names the programs, and runs none of them)."""
    real = os.path.realpath(program)
    found = []
    for t in tests:
        command = t.get("command") or []
        at = next((i for i, a in enumerate(command)
                   if os.path.isabs(a) and os.path.realpath(a) == real and
                   (i == 0 or all(o.startswith("--gtest_") for o in command[i + 1:]))), None)
        if at is not None:
            found.append((t, at))
    return found


def test_property(test, name, default):
    for p in test.get("properties", []):
        if p["name"] == name:
            return p["value"]
    return default


def listed_cases(program, test, folder):
    """The enabled cases ("Suite.Case") of the program's own listing, run as its test runs it
    (the environment, folder and commands before it of the test, (test, place), when it has
    one); a fault's text when it fails."""
    env = dict(os.environ)
    cwd = None
    before = []
    if test:
        test, at = test
        before = test["command"][:at]
        for item in test_property(test, "ENVIRONMENT", []):
            key, _, value = item.partition("=")
            env[key] = value
        cwd = test_property(test, "WORKING_DIRECTORY", None)
    out = os.path.join(folder, os.path.basename(program) + ".json")
    try:
        # The text listing on its output may hold any bytes a parameter prints.
        run = subprocess.run(before + [program, "--gtest_list_tests", "--gtest_output=json:" + out],
                             cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, text=True, errors="replace",
                             timeout=LIST_TIMEOUT, check=False)
    except (OSError, subprocess.TimeoutExpired) as e:
        return f"{program} could not be listed: {e}"
    if run.returncode != 0:
        return f"{program} did not list its tests ({run.returncode}):\n{run.stderr}"
    try:
        with open(out, encoding="utf-8", errors="surrogateescape") as f:
            listing = json.load(f)
        cases = []
        for suite in listing["testsuites"]:
            for case in suite["testsuite"]:
                if not re.search(r"(^|/)DISABLED_", suite["name"]) and \
                        not case["name"].startswith("DISABLED_"):
                    cases.append(suite["name"] + "." + case["name"])
        return cases
    except (OSError, ValueError, KeyError, TypeError) as e:
        return f"the listing of {program} could not be read: {e}"


def check_program(tests, program, folder):
    """The faults of one program: each case no test runs, or why it could not be listed."""
    mine = program_tests(tests, program)
    filters = [a[len("--gtest_filter="):] for t, at in mine
               if not test_property(t, "DISABLED", False) for a in t["command"][at + 1:]
               if a.startswith("--gtest_filter=")]
    cases = listed_cases(program, min(mine, key=lambda m: m[1], default=None), folder)
    if isinstance(cases, str):
        return [cases]
    return [f"{program}: {case} is run by no test" for case in cases
            if not any(filter_picks(f, case) for f in filters)]


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    ctest, build, programs = sys.argv[1], sys.argv[2], sys.argv[3:]
    tests = ctest_tests(ctest, build)
    with tempfile.TemporaryDirectory() as folder, ThreadPoolExecutor(4) as pool:
        faults = [f for found in pool.map(lambda p: check_program(tests, p, folder), programs)
                  for f in found]
    for fault in faults:
        print(fault)
    print(f"{len(programs)} test programs, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
