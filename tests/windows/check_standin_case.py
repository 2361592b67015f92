"""Checks a stand-in case's log (and the settings file) against the case's expectations.

Usage: check_standin_case.py CASE LOG INI. Prints one line for each expectation that fails.
"expect REGEX" lines must match lines of the log in their order; "absent REGEX" must match no
line; "stored KEY=VALUE" (\\uXXXX for any character) must be a line of the settings file.
"""
import re
import sys


def unescape(text):
    return re.sub(r"\\u([0-9A-Fa-f]{4})", lambda m: chr(int(m.group(1), 16)), text)


def main():
    case_path, log_path, ini_path = sys.argv[1:4]
    with open(case_path, encoding="utf-8") as f:
        case = f.read().splitlines()
    with open(log_path, encoding="utf-8", errors="replace") as f:
        log = f.read().splitlines()
    try:
        with open(ini_path, encoding="utf-8", errors="replace") as f:
            ini = [line.rstrip("\r") for line in f.read().split("\n")]
    except OSError:
        ini = []
    position = 0
    for line in case:
        if line.startswith("expect "):
            pattern = re.compile(line[len("expect "):])
            for index in range(position, len(log)):
                if pattern.search(log[index]):
                    position = index + 1
                    break
            else:
                print(f"expected, after line {position} of the log: {pattern.pattern}")
        elif line.startswith("absent "):
            pattern = re.compile(line[len("absent "):])
            for entry in log:
                if pattern.search(entry):
                    print(f"should not be in the log: {entry}")
        elif line.startswith("stored "):
            wanted = unescape(line[len("stored "):])
            if wanted not in ini:
                near = [entry for entry in ini if entry.split("=")[0] == wanted.split("=")[0]]
                print(f"not in tavrin.ini: {wanted!r}; found {near!r}")


main()
