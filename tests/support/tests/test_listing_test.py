#!/usr/bin/env python3
"""Tests of how CTest learns a test program's cases (cmake/DmsTestSuites.cmake) and of the check
that every case is run (tests/support/every_case_run.py). A stand-in program answers the
listing options as a gtest program does, with names and parameters no real one would use.

  test_listing_test.py <cmake> <ctest>
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import textwrap
import unittest

SUPPORT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TOP = os.path.dirname(os.path.dirname(SUPPORT))
CMAKE, CTEST = None, None

# Writes the listing kept beside it as its JSON listing, and its text listing to stdout, then
# ends with the code kept beside it. Run for a filter's cases, it ends with the code kept for the
# filter (0 where none is). Where a mark beside it says so, it runs only as the wrapper starts it.
PROGRAM = r"""#!/usr/bin/env python3
import json, os, sys
here = os.path.dirname(os.path.abspath(__file__))
if os.path.exists(os.path.join(here, "wrapped_only")) and os.environ.get("DMS_WRAPPED") != "1":
    sys.exit(5)
if "--gtest_list_tests" not in sys.argv:
    try:
        with open(os.path.join(here, "run.json"), encoding="utf-8") as f:
            codes = json.load(f)
    except FileNotFoundError:
        codes = {}
    filters = [a[len("--gtest_filter="):] for a in sys.argv if a.startswith("--gtest_filter=")]
    sys.exit(max([codes.get(f, 0) for f in filters], default=0))
with open(os.path.join(here, "listing.txt"), encoding="utf-8") as f:
    text = f.read()
for arg in sys.argv[1:]:
    if arg.startswith("--gtest_output=json:"):
        with open(arg[len("--gtest_output=json:"):], "w", encoding="utf-8") as f:
            f.write(text)
try:
    for suite in json.loads(text)["testsuites"]:
        sys.stdout.buffer.write((suite["name"] + ".\n").encode())
        for case in suite["testsuite"]:
            # A parameter may print bytes of any value.
            sys.stdout.buffer.write(("  " + case["name"] + "  # GetParam() = " +
                                     case.get("value_param", "")).encode() + b"\xff\n")
except Exception:
    pass
with open(os.path.join(here, "code.txt"), encoding="utf-8") as f:
    sys.exit(int(f.read()))
"""

# Starts the command it is given, as scripts/xvfb-test.sh does under an X server of its own.
WRAPPER = """#!/bin/sh
DMS_WRAPPED=1 exec "$@"
"""

# The code a test program exits with when it skipped a case and failed none.
SKIPPED_EXIT = 77


def listing(suites):
    """A gtest JSON listing of the suites, {suite: [(case, parameter), ...]}."""
    return json.dumps({"tests": sum(len(c) for c in suites.values()), "name": "AllTests",
                       "testsuites": [{"name": s, "tests": len(c), "testsuite": [
                           {"name": n, "value_param": p, "file": "x.cpp", "line": 1}
                           for n, p in c]} for s, c in suites.items()]}, indent=2)


# Brackets, semicolons and backslashes in names and parameters; disabled cases and suites.
ODD = {
    "Plain": [("One", "\"1[\""), ("Two", "\"(1[)\"")],
    "Ta[ble": [("A", "]"), ("B;C", ";"), ("D\\", "\\")],
    "Split": [("x[/0", "["), ("y;z/1", "[;"), ("DISABLED_w", "")],
    "DISABLED_Off": [("Any", "")],
    "Pre/DISABLED_Off": [("Any", "")],
    "AllOff": [("DISABLED_a", ""), ("DISABLED_b", "")],
    "Last": [("One", "]]"), ("Two", "")],
    "InSerial": [("One", "")],
}


class Listing(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.folder = self.dir.name
        self.program = os.path.join(self.folder, "fake_tests")
        with open(self.program, "w", encoding="utf-8") as f:
            f.write(PROGRAM)
        os.chmod(self.program, 0o755)
        self.kept = os.path.join(self.folder, "fake_tests_cases.json")
        with open(os.path.join(self.folder, "CTestTestfile.cmake"), "w", encoding="utf-8") as f:
            f.write(textwrap.dedent(f"""\
                include([==[{TOP}/cmake/DmsTestSuites.cmake]==])
                dms_add_test_suites(PROGRAM fake_tests CMAKE [==[{CMAKE}]==]
                    EXE [==[{self.program}]==] WORKDIR [==[{self.folder}]==]
                    LIST [==[{self.kept}]==] TIMEOUT 77 SKIP_EXIT {SKIPPED_EXIT} SPLIT Split
                    ENV [==[DMS_A=1]==] [==[DMS_B=2]==])
                """))

    def tearDown(self):
        self.dir.cleanup()

    def add_to_tests(self, text):
        """Adds CMake commands to those CTest reads."""
        with open(os.path.join(self.folder, "CTestTestfile.cmake"), "a", encoding="utf-8") as f:
            f.write(textwrap.dedent(text))

    def add_wrapped_test(self, name, gtest_filter):
        """A test that runs the program through the wrapper."""
        wrapper = os.path.join(self.folder, "wrapper")
        with open(wrapper, "w", encoding="utf-8") as f:
            f.write(WRAPPER)
        os.chmod(wrapper, 0o755)
        self.add_to_tests(f"""\
            add_test({name} [==[{wrapper}]==] [==[{self.program}]==]
                     [==[--gtest_filter={gtest_filter}]==])
            """)

    def answer(self, text, code=0):
        for name, content in (("listing.txt", text), ("code.txt", str(code))):
            with open(os.path.join(self.folder, name), "w", encoding="utf-8") as f:
                f.write(content)

    def ctest_tests(self):
        """{name: (arguments, properties)} of the tests ctest finds."""
        run = subprocess.run([CTEST, "--test-dir", self.folder, "--show-only=json-v1"],
                             capture_output=True, text=True, check=True)
        return {t["name"]: (t["command"][1:], {p["name"]: p["value"] for p in t["properties"]})
                for t in json.loads(run.stdout)["tests"]}

    def run_tests(self):
        return subprocess.run([CTEST, "--test-dir", self.folder, "--output-on-failure"],
                              capture_output=True, text=True, check=False)

    def check(self):
        return subprocess.run([sys.executable, os.path.join(SUPPORT, "every_case_run.py"), CTEST,
                               self.folder, self.program],
                              capture_output=True, text=True, check=False)

    def test_odd_names_all_become_tests_and_pass_the_check(self):
        self.answer(listing(ODD))
        want = {"fake_tests/Plain": "Plain.*", "fake_tests/Ta[ble": "Ta[ble.*",
                "fake_tests/Split.x[/0": "Split.x[/0", "fake_tests/Split.y;z/1": "Split.y;z/1",
                "fake_tests/Last": "Last.*", "fake_tests/InSerial": "InSerial.*"}
        # The second start reads the kept listing.
        for _ in range(2):
            tests = self.ctest_tests()
            self.assertEqual({n: a for n, (a, _) in tests.items()},
                             {n: ["--gtest_filter=" + f] for n, f in want.items()})
            self.assertTrue(os.path.exists(self.kept))
        for name, (_, props) in tests.items():
            self.assertEqual(props["ENVIRONMENT"], ["DMS_A=1", "DMS_B=2"], name)
            self.assertEqual(props["TIMEOUT"], 77, name)
            self.assertEqual(props["WORKING_DIRECTORY"], self.folder, name)
            self.assertEqual(props.get("COST"), 60 if "Split." in name else None, name)
            self.assertEqual(props.get("RUN_SERIAL", False), name.endswith("Serial"), name)
            self.assertEqual(props["SKIP_RETURN_CODE"], SKIPPED_EXIT, name)
        check = self.check()
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)

    def test_a_kept_listing_that_cannot_be_read_is_listed_anew_at_the_next_start(self):
        self.answer(listing(ODD))
        self.assertEqual(len(self.ctest_tests()), 6)
        with open(self.kept, "w", encoding="utf-8") as f:
            f.write("{")
        self.assertEqual(list(self.ctest_tests()), ["fake_tests_NOT_LISTED"])
        self.assertFalse(os.path.exists(self.kept))
        self.assertEqual(len(self.ctest_tests()), 6)

    def test_a_listing_that_cannot_be_read_fails_its_test_and_is_not_kept(self):
        cases = [
            ("program fails", listing(ODD), 3, "did not list its tests (3)"),
            ("not JSON", "{\"testsuites\": [{\"name\": \"A[\", ", 0, "could not be read"),
            ("no suites", "{\"tests\": 0}", 0, "could not be read"),
            ("a suite without cases", "{\"testsuites\": [{\"name\": \"A\"}]}", 0,
             "could not be read"),
        ]
        for what, text, code, why in cases:
            with self.subTest(what):
                self.answer(text, code)
                self.assertEqual(list(self.ctest_tests()), ["fake_tests_NOT_LISTED"])
                self.assertFalse(os.path.exists(self.kept))
                self.assertEqual([f for f in os.listdir(self.folder) if f.endswith(".new")], [])
                run = self.run_tests()
                self.assertNotEqual(run.returncode, 0)
                # CMake wraps the message's lines where they grow long (a long folder's path).
                self.assertIn(why, " ".join(run.stdout.split()))
                self.assertNotEqual(self.check().returncode, 0)

    def test_the_check_names_a_case_no_filter_picks(self):
        # A '-' in a suite's name starts the filter's negative patterns: "Da-sh.*" picks no case
        # of the suite.
        self.answer(listing({"Plain": [("One", "")], "Da-sh": [("x", ""), ("DISABLED_y", "")]}))
        check = self.check()
        self.assertEqual(check.returncode, 1)
        self.assertIn("Da-sh.x is run by no test", check.stdout)
        self.assertNotIn("Plain", check.stdout)
        self.assertNotIn("DISABLED_y", check.stdout)

    def test_the_check_counts_the_cases_of_the_tests_that_run_and_only_those(self):
        self.answer(listing({"Plain": [("One", ""), ("Two", "")], "Da-sh": [("x", "")],
                             "Last": [("One", "")]}))
        self.add_to_tests("""\
            set_tests_properties([==[fake_tests/Plain]==] PROPERTIES DISABLED TRUE)
            """)
        check = self.check()
        self.assertEqual(check.returncode, 1)
        for case in ("Plain.One", "Plain.Two", "Da-sh.x"):
            self.assertIn(case + " is run by no test", check.stdout)
        self.assertNotIn("Last", check.stdout)
        # A test that runs the program through a command that starts it (under an X server of
        # its own) runs the cases its filter picks, unless it is disabled too.
        self.add_wrapped_test("fake_wrapped", "Da?sh.*:Plain.*")
        check = self.check()
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        self.add_to_tests("""\
            set_tests_properties(fake_wrapped PROPERTIES DISABLED TRUE)
            """)
        check = self.check()
        self.assertEqual(check.returncode, 1)
        for case in ("Plain.One", "Plain.Two", "Da-sh.x"):
            self.assertIn(case + " is run by no test", check.stdout)

    def test_a_program_that_only_a_wrapped_test_runs_is_listed_through_its_wrapper(self):
        self.answer(listing({"Da-sh": [("x", ""), ("y", "")]}))
        with open(os.path.join(self.folder, "wrapped_only"), "w", encoding="utf-8"):
            pass
        with open(os.path.join(self.folder, "CTestTestfile.cmake"), "w", encoding="utf-8"):
            pass
        self.add_wrapped_test("fake_wrapped", "Da?sh.x")
        # A test that names the program among arguments of its own (as the check's own test
        # does) does not run it.
        self.add_to_tests(f"""\
            add_test(names_it [==[{CMAKE}]==] -E echo [==[{self.program}]==] other
                     [==[--gtest_filter=Da?sh.y]==])
            """)
        check = self.check()
        self.assertEqual(check.returncode, 1)
        self.assertEqual(check.stdout.splitlines()[:-1],
                         [self.program + ": Da-sh.y is run by no test"], check.stdout)

    def test_a_test_that_skipped_a_case_shows_as_skipped_and_a_failure_still_fails(self):
        self.answer(listing({"Skips": [("One", "")], "Fails": [("One", "")],
                             "Passes": [("One", "")]}))
        with open(os.path.join(self.folder, "run.json"), "w", encoding="utf-8") as f:
            json.dump({"Skips.*": SKIPPED_EXIT, "Fails.*": 1}, f)
        run = self.run_tests()
        self.assertNotEqual(run.returncode, 0)
        # "1/3 Test #1: fake_tests/Skips .........***Skipped   0.20 sec"
        shown = dict(re.findall(r"Test +#\d+: fake_tests/(\w+) \.+[ *]*(\w+)", run.stdout))
        self.assertEqual(shown, {"Skips": "Skipped", "Fails": "Failed", "Passes": "Passed"},
                         run.stdout)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    CMAKE, CTEST = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1] + sys.argv[3:])
