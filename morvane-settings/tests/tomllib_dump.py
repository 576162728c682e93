"""Reads TOML files with python's own tomllib and prints them as one JSON array.

The settings tests use it as a reader independent of the one the program
uses: every file the program saves must read back the same way here.
Dates and times are printed as text; a file tomllib refuses ends the script
with status 1. tomllib refuses a leading UTF-8 byte-order mark, which editors
on Windows write and the program accepts, so it is dropped first.
"""
import json
import sys
import tomllib

documents = []
for name in sys.argv[1:]:
    with open(name, "rb") as f:
        raw = f.read()
    if raw.startswith(b"\xef\xbb\xbf"):
        raw = raw[3:]
    try:
        documents.append(tomllib.loads(raw.decode("utf-8")))
    except (tomllib.TOMLDecodeError, UnicodeDecodeError) as e:
        print(f"{name}: {e}", file=sys.stderr)
        sys.exit(1)
print(json.dumps(documents, default=str, sort_keys=True))
