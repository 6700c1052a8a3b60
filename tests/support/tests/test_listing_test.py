#!/usr/bin/env python3
"""Tests of how CTest learns a test program's cases (cmake/DmsTestSuites.cmake) and of the check
that every case is run (tests/support/every_case_run.py). A stand-in program answers the
listing options as a gtest program does, with names and parameters no real one would use.

  test_listing_test.py <cmake> <ctest>
"""
import json
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

SUPPORT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TOP = os.path.dirname(os.path.dirname(SUPPORT))
CMAKE, CTEST = None, None

# Writes the listing kept beside it as its JSON listing, and its text listing to stdout, then
# ends with the code kept beside it.
PROGRAM = r"""#!/usr/bin/env python3
import json, os, sys
here = os.path.dirname(os.path.abspath(__file__))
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
                    LIST [==[{self.kept}]==] TIMEOUT 77 SPLIT Split
                    ENV [==[DMS_A=1]==] [==[DMS_B=2]==])
                """))

    def tearDown(self):
        self.dir.cleanup()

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


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    CMAKE, CTEST = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1] + sys.argv[3:])
