#!/usr/bin/env python3
"""Checks the tool catalogue against JSON Schema draft 2020-12.

Usage: wire_schema_check.py <catalogue program> <accepted arguments corpus>

Every tool's parameters must be a valid draft 2020-12 schema, and every
argument object in the corpus (each of which the decoder accepts, see
wire_decode_test.cpp) must validate against its tool's schema. Entries marked
"alternate_form" use a spelling the decoder also accepts but the schemas do
not describe (an enumeration value as a single-key map, a positional
generator); they must be rejected, so the mark stays honest.
"""

import json
import subprocess
import sys

from jsonschema import Draft202012Validator
from jsonschema.exceptions import SchemaError


def main() -> int:
    program, corpus_path = sys.argv[1], sys.argv[2]
    catalogue = json.loads(subprocess.run([program], check=True, capture_output=True, text=True).stdout)
    with open(corpus_path, encoding="utf-8") as f:
        corpus = json.load(f)

    failures = []
    validators = {}
    for tool in catalogue:
        schema = tool["parameters"]
        try:
            Draft202012Validator.check_schema(schema)
        except SchemaError as e:
            failures.append(f"{tool['name']}: not a draft 2020-12 schema: {e.message}")
            continue
        if tool["name"] != "describe_project" and schema.get("$schema") != Draft202012Validator.META_SCHEMA["$id"]:
            failures.append(f"{tool['name']}: $schema is {schema.get('$schema')!r}")
        validators[tool["name"]] = Draft202012Validator(schema)

    if len(catalogue) != 39:
        failures.append(f"expected 39 tools, found {len(catalogue)}")

    checked = 0
    for entry in corpus:
        tool, arguments = entry["tool"], entry["arguments"]
        validator = validators.get(tool)
        if validator is None:
            failures.append(f"corpus names unknown tool {tool!r}")
            continue
        errors = [e.message for e in validator.iter_errors(arguments)]
        if "alternate_form" in entry:
            if not errors:
                failures.append(f"{tool} {json.dumps(arguments)}: marked alternate_form but the schema accepts it")
        elif errors:
            failures.append(f"{tool} {json.dumps(arguments)}: {'; '.join(errors)}")
        checked += 1

    for failure in failures:
        print(failure)
    print(f"{len(validators)} schemas checked, {checked} argument objects validated, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
