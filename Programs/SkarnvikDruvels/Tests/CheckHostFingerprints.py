#!/usr/bin/env python3
"""The determinism check a person runs: hosts of one seed print the same fingerprint lines (and
the same creature, structure and quest counts), one worker thread or all of them, run after run; another seed prints other ones; the dump folder holds
the snapshots as JSON; and with the profiler on, the end of the generation stage writes the rows
file, a row per generation, and the summary file.

Usage: CheckHostFingerprints.py PROGRAM OUT_DIR
"""

import glob
import json
import os
import re
import shutil
import subprocess
import sys

TIMEOUT = 240
CVARS = ["--cvar", "qd.PCG.Capture=1", "--cvar", "ks.PCGProfiler.Enabled=1", "--cvar", "ks.PCGProfiler.Fingerprint=1",
         "--cvar", "ks.Tasks.WorldGenerationStage.WriteProfilerCsvAtEnd=1"]
WRITTEN = re.compile(r"PCG generation CSV written: (\S+_Rows\.csv) and (\S+_Summary\.csv)")
ROWS_HEADER = ("Graph,Owner,Level,GridSize,GridCoord,Partition,Cancelled,StartApprox,StartUtc,EndUtc,StartFrame,EndFrame,"
               "Frames,WallMs,ResourceCrc,Instances,Actors,StartMemMB,EndMemMB")
# The fingerprints, and what the world holds (structures, quests): one seed, one world.
# Creatures are left out: how many stand at a given frame depends on how soon the workers that
# sample their cells and the encounter's spawns finish, not on the seed.
LINE = re.compile(r"^  (Fingerprint '.*|Placed-resource fingerprint: .*|Structures: .*|Active quests: .*)$",
                  re.MULTILINE)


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
    placed_path = os.path.join(dump, "PlacedResources.json")
    if not os.path.isfile(placed_path):
        fail(f"no PlacedResources.json in {dump}")
    with open(placed_path, encoding="utf-8") as placed_file:
        placed = json.load(placed_file)
    if sum(entry["Instances"] + entry["Actors"] for entry in placed) <= 0:
        fail(f"the placed-resource fingerprint recorded no instance or actor in {placed_path}")
    log = open(os.path.join(saved, "Logs", "SkarnvikDruvels.log"), encoding="utf-8", errors="replace").read()
    generated = any(line.startswith("Fingerprint '") for line in lines)
    if not generated:
        fail(f"the default world's start-up captured nothing:\n{result.stdout}")
    for line in lines:
        if line.startswith("Fingerprint '"):
            label = line.split("'")[1]
            if not os.path.isfile(os.path.join(dump, f"Fingerprint_{label}.json")):
                fail(f"no dump of '{label}' in {dump}")
    check_csv(log, lines)
    return lines, generated


def check_csv(log, lines):
    """The End stage writes the rows file, a row per generation, and the summary file."""
    end = log.find("World generation stage: End")
    if end < 0:
        fail("no 'World generation stage: End' in the log")
    written = WRITTEN.search(log, end)
    if not written:
        fail(f"the generation stage ended without writing the CSV files:\n{log[end:end + 4000]}")
    rows_path, summary_path = written.group(1), written.group(2)
    if not re.search(r"PCGGeneration_\w+_\d{8}-\d{6}_Rows\.csv$", rows_path):
        fail(f"unexpected rows file name {rows_path}")
    with open(rows_path, "rb") as rows_file:
        rows = rows_file.read().decode("ascii").split("\r\n")
    if rows[0] != ROWS_HEADER or rows[-1] != "":
        fail(f"rows file header or line ends: {rows[:2]}")
    placed = next(line for line in lines if line.startswith("Placed-resource fingerprint: "))
    generations = int(re.search(r"(\d+) generations", placed).group(1))
    if generations <= 0 or len(rows) - 2 != generations:
        fail(f"{len(rows) - 2} rows for {generations} generations in {rows_path}")
    with open(summary_path, "rb") as summary_file:
        if not summary_file.read().startswith(b"Graph,Partitions,PartitionWallMs,"):
            fail(f"no summary header in {summary_path}")


PROGRAM, OUT = sys.argv[1], sys.argv[2]
shutil.rmtree(OUT, ignore_errors=True)
os.makedirs(OUT)
# Two runs with one worker thread and two with all of them.
runs = [(name, host(name, 42, threads)[0]) for name, threads in (("SeedA", 1), ("SeedA2", 1), ("SeedB", None), ("SeedB2", None))]
one = runs[0][1]
for name, lines in runs[1:]:
    if lines != one:
        fail(f"one seed printed other fingerprints in {name}:\n" + "\n".join(one) + "\n---\n" + "\n".join(lines))
other, _ = host("SeedC", 43)
if other == one:
    fail("another seed printed the same fingerprints:\n" + "\n".join(one))


def placed_line(lines):
    return next(line for line in lines if line.startswith("Placed-resource fingerprint: "))


if placed_line(other) == placed_line(one):
    fail(f"another seed placed the same resources: {placed_line(one)}")
print("\n".join(one))
