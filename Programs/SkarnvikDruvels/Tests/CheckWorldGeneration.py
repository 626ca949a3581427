#!/usr/bin/env python3
"""The default world generates itself on every machine.

A host with one client world of its own process starts the default world with a seed: its log
has the stages in order with each volume's "Finished generating PCG Volume" line and no
boost warning, stamps, rivers, resources and trees are counted above 0, alike on the host and
the client. A second run of the seed gives the same counts and map picture bytes, another seed
others. On the small map with a runtime volume, host and client start up only once the cells
around their player have generated. A process joining a listening host over ENet counts what the
host counts.

Usage: CheckWorldGeneration.py PROGRAM OUT_DIR
"""

import os
import re
import shutil
import subprocess
import sys
import time

COUNTS = re.compile(r"Generated content: (.*); generation wall time")
PLACED = re.compile(r"Placed content: (\d+) campsite anchors \(\d+ active, (\d+) campsite kinds loaded\), (\d+) spatial points "
                    r"\((\d+) placed as actors\), (\d+) spatial loading records")


def fail(message):
    print(f"CheckWorldGeneration: {message}", file=sys.stderr)
    sys.exit(1)


def run(program, out, name, args, timeout=240):
    saved = os.path.join(out, name)
    result = subprocess.run([program] + args + ["--saved-dir", saved], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True, timeout=timeout)
    if result.returncode != 0:
        fail(f"{name}: exit {result.returncode}\n{result.stdout[-4000:]}")
    with open(os.path.join(saved, "Logs", "SkarnvikDruvels.log"), encoding="utf-8", errors="replace") as log:
        return result.stdout, log.read()


def host(program, out, name, seed):
    picture = os.path.join(out, f"{name}.png")
    output, log = run(program, out, name, ["host", "--frames", "1", "--clients", "1", "--seed", str(seed), "--save", "W/S",
                                            "--map-picture", picture, "--map-picture-size", "128"])
    # The default world's authored places: a campsite anchor and its kind, placed spatial points,
    # and the spatial loading records of the streamed actor and the level instances.
    placed = PLACED.search(output)
    if not placed or min(int(placed.group(1)), int(placed.group(2)), int(placed.group(4))) <= 0 or int(placed.group(5)) < 2:
        fail(f"{name}: the default world's campsites, spatial points or streamed content are missing:\n{output}")
    counts = COUNTS.findall(output)
    if len(counts) != 2:
        fail(f"{name}: expected the host's and the client's counts:\n{output}")
    with open(picture, "rb") as png:
        return counts, log, png.read()


def check_counts(name, counts):
    for kind in ("micro-biome stamps", "river points", "resources", "trees", "level instances"):
        match = re.search(r"(\d+) " + kind, counts)
        if not match or int(match.group(1)) <= 0:
            fail(f"{name}: no {kind} in '{counts}'")


def main():
    program, out = sys.argv[1], sys.argv[2]
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    counts, log, picture = host(program, out, "Seed42", 42)
    check_counts("Seed42", counts[0])
    if counts[0] != counts[1]:
        fail(f"the client counts otherwise: {counts}")
    order = ["World Generation Stage: Begin", "Finished generating PCG Volume 'PCGVolume_StepTerrain'.",
             "Finished generating PCG Volume 'PCGVolume_Rivers'.", "Finished generating PCG Volume 'PCGVolume_Streams'.",
             "World Generation Stage: Before Foliage", "Finished generating PCG Volume 'PCGVolume_ResourcesAndTrees'.",
             "Finished generating PCG Volume 'PCGVolume_SpawnAreas'.", "World startup: gameplay ready.",
             "World Generation Stage: End"]
    position = 0
    for text in order:
        found = log.find(text, position)
        if found < 0:
            fail(f"'{text}' missing or out of order in the log")
        position = found
    if "was not active." in log:
        fail("a good start logged a boost that was not active")
    if "GeneratedMapManager is not valid." in log:
        fail("the world map task found no map manager")
    again, _, picture_again = host(program, out, "Seed42Again", 42)
    if again != counts or picture_again != picture:
        fail(f"one seed, two results: {counts} / {again}")
    other, _, picture_other = host(program, out, "Seed43", 43)
    if other[0] == counts[0] and picture_other == picture:
        fail("another seed gave the same world")

    # The small map generates its resources at run time: each machine's start-up waits for the
    # cells around its player's loading pawn, so both count resources once started.
    output, log = run(program, out, "Small", ["host", "--world", "SmallVoxelWorld", "--frames", "1", "--clients", "1",
                                              "--seed", "42", "--save", "W/S"])
    small = COUNTS.findall(output)
    if len(small) != 2 or "Finished generating PCG Volume 'PCGVolume_RuntimeResources'." not in log:
        fail(f"SmallVoxelWorld: expected the runtime volume and two counts:\n{output}")
    for name, line in zip(("host", "client"), small):
        match = re.search(r"(\d+) resources", line)
        if not match or int(match.group(1)) <= 0:
            fail(f"SmallVoxelWorld: the {name} started up before its runtime cells generated: '{line}'")

    # A joining process generates the same world as the host it joins.
    saved = os.path.join(out, "Listening")
    listener = subprocess.Popen([program, "host", "--listen", "0", "--frames", "900", "--seed", "42", "--save", "W/S",
                                 "--saved-dir", saved], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    port = None
    lines = []
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline:
        line = listener.stdout.readline()
        if not line:
            break
        lines.append(line)
        match = re.search(r"Listening on 127\.0\.0\.1:(\d+)", line)
        if match:
            port = match.group(1)
            break
    if not port:
        listener.kill()
        fail("the listening host printed no port:\n" + "".join(lines))
    joined, _ = run(program, out, "Joiner", ["join", f"127.0.0.1:{port}", "--frames", "300", "--name", "Ann"])
    rest, _ = listener.communicate(timeout=240)
    host_counts = COUNTS.findall("".join(lines) + rest)
    join_counts = COUNTS.findall(joined)
    if not host_counts or not join_counts or host_counts[0] != join_counts[0]:
        fail(f"the joining process counts otherwise: {host_counts} / {join_counts}\n{joined[-3000:]}")
    if host_counts[0] != counts[0]:
        fail(f"the listening host generated another world: {host_counts[0]} / {counts[0]}")
    print("world generation:", counts[0])


if __name__ == "__main__":
    main()
