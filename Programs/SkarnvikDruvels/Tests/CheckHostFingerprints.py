#!/usr/bin/env python3
"""The determinism check a person runs: two hosts of one seed print the same fingerprint lines,
one worker thread or all of them; another seed prints other ones (once the world's start-up
generates anything); the dump folder holds the snapshots as JSON; and with the profiler on, the
end of the generation stage writes the CSV files when there are generations to write.

Usage: CheckHostFingerprints.py PROGRAM OUT_DIR
"""

import glob
import os
import re
import shutil
import subprocess
import sys

TIMEOUT = 240
CVARS = ["--cvar", "qd.PCG.Capture=1", "--cvar", "ks.PCGProfiler.Enabled=1", "--cvar", "ks.PCGProfiler.Fingerprint=1",
         "--cvar", "ks.Tasks.WorldGenerationStage.WriteProfilerCsvAtEnd=1"]
LINE = re.compile(r"^  (Fingerprint '.*|Placed-resource fingerprint: .*)$", re.MULTILINE)


def fail(message):
    print(f"FAILED: {message}")
    sys.exit(1)


def host(name, seed, threads=None):
    saved = os.path.join(OUT, name, "Saved")
    dump = os.path.join(OUT, name, "Fingerprints")
    args = [PROGRAM] + (["--threads", str(threads)] if threads else []) + [
        "host", "--frames", "1", "--save", f"{name}/S", "--seed", str(seed), "--saved-dir", saved,
        "--fingerprint-dump", dump] + CVARS
    result = subprocess.run(args, capture_output=True, text=True, timeout=TIMEOUT)
    if result.returncode != 0:
        fail(f"{' '.join(args)} exited {result.returncode}:\n{result.stdout}\n{result.stderr}")
    lines = LINE.findall(result.stdout)
    if not any(line.startswith("Placed-resource fingerprint: ") for line in lines):
        fail(f"no placed-resource line in the summary:\n{result.stdout}")
    if not os.path.isfile(os.path.join(dump, "PlacedResources.json")):
        fail(f"no PlacedResources.json in {dump}")
    log = open(os.path.join(saved, "Logs", "SkarnvikDruvels.log"), encoding="utf-8", errors="replace").read()
    generated = any(line.startswith("Fingerprint '") for line in lines)
    if generated:
        for line in lines:
            if line.startswith("Fingerprint '"):
                label = line.split("'")[1]
                if not os.path.isfile(os.path.join(dump, f"Fingerprint_{label}.json")):
                    fail(f"no dump of '{label}' in {dump}")
        rows = glob.glob(os.path.join(saved, "Profiling", "PCG", "PCGGeneration_*_Rows.csv"))
        if "World generation stage: End" in log and not rows:
            fail(f"the generation stage ended without writing the rows file:\n{log[-4000:]}")
    return lines, generated


PROGRAM, OUT = sys.argv[1], sys.argv[2]
shutil.rmtree(OUT, ignore_errors=True)
os.makedirs(OUT)
one, generated = host("SeedA", 42, threads=1)
many, _ = host("SeedB", 42)
if one != many:
    fail("one seed printed other fingerprints with one worker thread than with all of them:\n" +
         "\n".join(one) + "\n---\n" + "\n".join(many))
if generated:
    other, _ = host("SeedC", 43)
    if other == one:
        fail("another seed printed the same fingerprints:\n" + "\n".join(one))
print("\n".join(one))
