#!/usr/bin/env python3
"""Reads the example host's logs the way the README tells users to: with
Python's csv, with awk and, given the argument "pandas", with pandas (exit
code 77, skipped, when pandas is not installed).
Usage: read_logs_test.py <example host> [pandas]"""
import csv
import datetime
import glob
import os
import re
import subprocess
import sys
import tempfile

RUNTIME_COLUMNS = ["TIMESTAMP", "THREAD_ID", "FILENAME", "LINE_NUMBER", "LOGGED_DATA", "LEVEL"]
ASSERT_COLUMNS = ["TIMESTAMP", "THREAD_ID", "FILENAME", "LINE_NUMBER", "EXPRESSION"]
TEXTS = ['multibyte text with a tab and "quotes"', "wide text \u00e9", "queue has 42 items, 0xff", "000F10ABFF"]
TIMESTAMP_FORMAT = "%Y-%m-%d-%H-%M-%S"

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def write_logs(host, scratch):
    env = {k: v for k, v in os.environ.items() if not k.startswith("LOGGING_")}
    subprocess.run([host, os.path.join(scratch, "logs")], env=env, check=True, stdout=subprocess.DEVNULL)
    runtime = glob.glob(os.path.join(scratch, "logs", "*_runtime.log"))
    assertion = glob.glob(os.path.join(scratch, "logs", "*_assert.log"))
    assert len(runtime) == 1 and len(assertion) == 1, (runtime, assertion)
    return runtime[0], assertion[0]


def with_csv(path):
    with open(path, encoding="utf-8-sig") as f:
        reader = csv.DictReader(f, delimiter="\t", quoting=csv.QUOTE_NONE)
        rows = list(reader)
        return reader.fieldnames, rows


def with_awk(path, column):
    out = subprocess.run(["awk", "-F\t", 'NR > 1 { sub(/\\r+$/, ""); print $%d }' % column, path],
                         check=True, stdout=subprocess.PIPE).stdout.decode("utf-8")
    return out.splitlines()


def main():
    host = sys.argv[1]
    use_pandas = len(sys.argv) > 2 and sys.argv[2] == "pandas"
    if use_pandas:
        try:
            import pandas as pd
        except ImportError:
            print("pandas is not installed (python3-pandas): skipped")
            return 77
    with tempfile.TemporaryDirectory() as scratch:
        runtime, assertion = write_logs(host, scratch)
        if use_pandas:
            df = pd.read_csv(runtime, sep="\t", encoding="utf-8-sig", quoting=csv.QUOTE_NONE)
            df["TIMESTAMP"] = pd.to_datetime(df["TIMESTAMP"], format=TIMESTAMP_FORMAT)
            check(list(df.columns) == RUNTIME_COLUMNS, "pandas columns: %s" % list(df.columns))
            check(list(df["LOGGED_DATA"]) == TEXTS, "pandas texts: %s" % list(df["LOGGED_DATA"]))
            check(list(df["LEVEL"]) == [1, 2, 3, 4], "pandas levels: %s" % list(df["LEVEL"]))
            check(str(df["TIMESTAMP"].dtype).startswith("datetime64"), "pandas timestamps: %s" % df["TIMESTAMP"].dtype)
            da = pd.read_csv(assertion, sep="\t", encoding="utf-8-sig", quoting=csv.QUOTE_NONE)
            check(list(da.columns) == ASSERT_COLUMNS and list(da["EXPRESSION"]) == ["queue != NULL"],
                  "pandas assertion log: %s" % da.to_dict("records"))
        else:
            names, rows = with_csv(runtime)
            check(names == RUNTIME_COLUMNS, "csv columns: %s" % names)
            check([r["LOGGED_DATA"] for r in rows] == TEXTS, "csv texts: %s" % rows)
            check([r["LEVEL"] for r in rows] == ["1", "2", "3", "4"], "csv levels: %s" % rows)
            for r in rows:
                # Not zero-padded, and read with the explicit format.
                check(re.fullmatch(r"\d+-\d{1,2}-\d{1,2}-\d{1,2}-\d{1,2}-\d{1,2}", r["TIMESTAMP"]) is not None,
                      "timestamp form: %s" % r["TIMESTAMP"])
                datetime.datetime.strptime(r["TIMESTAMP"], TIMESTAMP_FORMAT)
            names, rows = with_csv(assertion)
            check(names == ASSERT_COLUMNS and [r["EXPRESSION"] for r in rows] == ["queue != NULL"],
                  "csv assertion log: %s %s" % (names, rows))
            check(with_awk(runtime, 5) == TEXTS, "awk texts: %s" % with_awk(runtime, 5))
            check(with_awk(runtime, 6) == ["1", "2", "3", "4"], "awk levels: %s" % with_awk(runtime, 6))
            check(with_awk(assertion, 5) == ["queue != NULL"], "awk expressions: %s" % with_awk(assertion, 5))
    for f in failures:
        print("FAIL", f)
    if failures:
        return 1
    print("logs read with %s" % ("pandas" if use_pandas else "csv and awk"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
