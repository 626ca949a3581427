#!/usr/bin/env python3
"""The host and join commands as users and operators meet them.

- Wrong command lines exit with status 2 and a message saying what is expected, and leave the
  saved folder exactly as it was.
- New worlds take random seeds that their metadata records and their loads play; a seed given
  to two worlds builds the same terrain (the terrain probe's CRC in the log file).
- Every line of the log file is stamped; the next run keeps the previous file as a backup; a
  plain host prints no error line on standard error.
- SIGHUP saves and exits like SIGTERM; console input runs until "quit".
- A run that ends with players in it saves a slot that keeps their documents.
- A join to a port where nobody listens says it could not reach the host.

Usage: CheckHostCommandLine.py PROGRAM OUT_DIR
"""

import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import time

TIMEOUT = 60
STAMP = re.compile(r"^\[\d{4}\.\d\d\.\d\d-\d\d\.\d\d\.\d\d\.\d{3}\]\[frame \d+\] ")


def fail(message):
    print(f"FAILED: {message}")
    sys.exit(1)


def run(args, stdin=None):
    result = subprocess.run([PROGRAM] + args, input=stdin, capture_output=True, text=True, timeout=TIMEOUT)
    return result.returncode, result.stdout, result.stderr


def snapshot(folder):
    """Every entry below folder with its size and modification time."""
    entries = {}
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(root, name)
            info = os.lstat(path)
            entries[os.path.relpath(path, folder)] = (info.st_size, info.st_mtime_ns)
    return entries


def summary_seed(output):
    match = re.search(r"World seed: (-?\d+)", output)
    if not match:
        fail(f"no seed in the summary:\n{output}")
    return int(match.group(1))


def metadata_seed(saved, world):
    with open(os.path.join(saved, "SaveGames", world, "World_Metadata.json")) as file:
        return json.load(file)["WorldSeed"]


def check_wrong_command_lines(saved):
    code, out, err = run(["host", "--frames", "1", "--save", "Known/S", "--seed", "7", "--saved-dir", saved])
    if code != 0:
        fail(f"the world used by the cases was not made: {code}\n{out}\n{err}")
    before = snapshot(saved)
    cases = [
        (["host", "--save", "."], "'.' is not a save name"),
        (["host", "--save", ".."], "'..' is not a save name"),
        (["host", "--save", "/abs/x"], "'/abs/x' is not a save name (a save name is no path)"),
        (["host", "--save", "Known/../x"], "is not a save name"),
        (["host", "--load", "NoSuchSlot"], "there is no save 'NoSuchSlot'"),
        (["host", "--load", "Known/NoSuchSlot"], "there is no save 'Known/NoSuchSlot'"),
        (["host", "--load", "NoSuchWorld/S"], "there is no world 'NoSuchWorld'"),
        (["host", "--world", "NoSuchWorld"], "there is no map 'NoSuchWorld'; the maps are: DefaultWorld, FrontEnd, SmallVoxelWorld, VoxelWorld"),
        (["join", "127.0.0.1:1", "--world", "NoSuchWorld"], "there is no map 'NoSuchWorld'"),
        (["host", "--frames", "-5"], "--frames: -5 is out of range: expected a whole number 0 or more"),
        (["host", "--frames", "abc"], "--frames: 'abc' is not a whole number"),
        (["host", "--tick-rate", "0"], "--tick-rate: 0 is out of range: expected a number from 1 to 1000"),
        (["host", "--tick-rate", "nan"], "'nan' is not a number"),
        (["host", "--seed", "40000"], "expected a whole number from 1 to 32767"),
        (["host", "--save", "Known/T", "--seed", "8"], "the world 'Known' exists with the seed 7"),
        (["host", "--seed", "5"], "a seed is kept in a world's metadata"),
        (["host", "--save", "Plain", "--seed", "5"], "a seed is kept in a world's metadata"),
        (["host", "--address", "0.0.0.0"], "--address requires --listen"),
        (["host", "--console", "--frames", "5"], "excludes"),
        (["host", "--no-such-option"], "--no-such-option"),
        (["host", "--cvar", "ks.NoSuchVariable=1"], "--cvar: there is no console variable 'ks.NoSuchVariable'"),
        (["host", "--cvar", "ks.PCGProfiler.Enabled"], "is not name=value"),
        (["host", "--cvar", "a b=1"], "is not name=value"),
        (["hots"], "'hots' is not a command; did you mean 'host'?"),
        (["jion", "127.0.0.1:1"], "did you mean 'join'?"),
        (["join", "127.0.0.1"], "expected host:port"),
    ]
    # Picture paths whose folder cannot be made are told before any world exists, alike.
    blocker = os.path.join(os.path.dirname(saved.rstrip("/")), "NotAFolder")
    with open(blocker, "w") as file:
        file.write("x")
    for option in ["--screenshot", "--map-picture", "--sky-strip"]:
        cases.append((["host", option, os.path.join(blocker, "deep", "x.png")], f"{option}: the folder '{blocker}/deep' cannot be made"))
    cases.append((["host", "--screenshot", os.path.dirname(blocker)], "is a folder, not a file"))
    # A listener's port in use is told before any world exists.
    busy = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    busy.bind(("127.0.0.1", 0))
    cases.append((["host", "--listen", str(busy.getsockname()[1])], "the port is in use"))
    for args, message in cases:
        code, out, err = run(args + ["--saved-dir", saved])
        if code != 2 or message not in err:
            fail(f"{' '.join(args)}: status {code}, expected 2 and '{message}' on standard error:\n{out}\n{err}")
        if "Hosted world" in out:
            fail(f"{' '.join(args)} hosted a world")
    busy.close()
    if snapshot(saved) != before:
        fail("a wrong command line changed the saved folder")


def check_seeds(saved):
    seeds = []
    for world in ["SeedA", "SeedB", "SeedC"]:
        code, out, err = run(["host", "--frames", "1", "--save", f"{world}/S", "--saved-dir", saved])
        if code != 0:
            fail(f"host --save {world}/S: {code}\n{out}\n{err}")
        seed = summary_seed(out)
        if not 1 <= seed <= 32767 or metadata_seed(saved, world) != seed:
            fail(f"{world}: the summary's seed {seed} is not the metadata's {metadata_seed(saved, world)}")
        seeds.append(seed)
    if len(set(seeds)) == 1:
        fail(f"three new worlds all took the seed {seeds[0]}")
    # A save plays the seed it was made with when loaded again, in a world and outside one.
    code, out, err = run(["host", "--frames", "1", "--load", "SeedA/S", "--saved-dir", saved])
    if code != 0 or summary_seed(out) != seeds[0]:
        fail(f"SeedA/S loaded with another seed than {seeds[0]}: {code}\n{out}\n{err}")
    plain = []
    for args in (["--save", "Plain"], ["--load", "Plain"]):
        code, out, err = run(["host", "--frames", "1"] + args + ["--saved-dir", saved])
        if code != 0:
            fail(f"host {' '.join(args)}: {code}\n{out}\n{err}")
        plain.append(summary_seed(out))
    if plain[0] != plain[1]:
        fail(f"a save outside a world loaded with another seed: {plain}")

    # The terrain probe's CRC, from the log file of each run: the same seed, the same terrain.
    config = os.path.join(saved, "Config")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "Engine.ini"), "w") as file:
        file.write("[ConsoleVariables]\nks.Voxel.TerrainProbe.Enabled=1\n")
    crcs = []
    for world in ["Same1", "Same2"]:
        code, out, err = run(["host", "--frames", "1", "--save", f"{world}/S", "--seed", "42", "--saved-dir", saved])
        if code != 0 or summary_seed(out) != 42:
            fail(f"host --save {world}/S --seed 42: {code}\n{out}\n{err}")
        with open(os.path.join(saved, "Logs", "SkarnvikDruvels.log")) as file:
            found = re.findall(r"Voxel terrain probe .*height CRC ([0-9A-F]{8})", file.read())
        if not found:
            fail("the log file holds no terrain probe")
        # How many stages probe depends on how start-up's frames fall; what they see must not.
        crcs.append(sorted(set(found)))
    os.remove(os.path.join(config, "Engine.ini"))
    if crcs[0] != crcs[1]:
        fail(f"the seed 42 built different terrain: {crcs}")


def check_log(saved):
    shutil.rmtree(os.path.join(saved, "Logs"), ignore_errors=True)
    for run_number in range(2):
        code, out, err = run(["host", "--frames", "30", "--saved-dir", saved])
        if code != 0 or "gameplay ready" not in out:
            fail(f"a plain host: {code}\n{out}\n{err}")
        errors = [line for line in err.splitlines() if ": Error: " in line]
        if errors:
            fail(f"a plain host printed errors:\n" + "\n".join(errors))
        if "Not configured yet" in err:
            fail(f"a plain host left settings out as not configured:\n{err}")
    log = os.path.join(saved, "Logs", "SkarnvikDruvels.log")
    with open(log) as file:
        lines = file.read().splitlines()
    unstamped = [line for line in lines if not STAMP.match(line)]
    if not lines or unstamped:
        fail(f"log lines without a stamp: {unstamped[:5]}")
    if not any("Hosted world 'VoxelWorld'" in line for line in lines):
        fail("the log file lacks the summary")
    if not os.path.isfile(os.path.join(saved, "Logs", "SkarnvikDruvels-1.log")):
        fail("the previous run's log file was not kept")
    # The file opens with which build ran, how, as which process and on which saved folder.
    header = [STAMP.sub("", line) for line in lines[:3]]
    if not re.search(r"LogProcess: SkarnvikDruvels \d+\.\d+\.\d+, process \d+$", header[0]) or \
            not header[1].endswith("Command line: host --frames 30 --saved-dir " + saved) or \
            not header[2].startswith("LogProcess: Saved folder: "):
        fail(f"the log file does not open with its header: {header}")
    code, out, err = run(["--version"])
    if code != 0 or not re.fullmatch(r"SkarnvikDruvels \d+\.\d+\.\d+\n", out):
        fail(f"--version: {code}\n{out}\n{err}")
    # The engine's own spelling of the saved folder works as --saved-dir does.
    other = saved + "Engine"
    code, out, err = run(["host", "--frames", "1", f"-saveddir={other}"])
    if code != 0 or not os.path.isfile(os.path.join(other, "Logs", "SkarnvikDruvels.log")):
        fail(f"-saveddir= was not the saved folder: {code}\n{out}\n{err}")


def check_failed_save(saved):
    """An autosave that cannot be written makes no clean run, and writes nowhere else."""
    folder = saved + "FailedSave"
    elsewhere = saved + "FailedSaveElsewhere"
    for path in (folder, elsewhere):
        shutil.rmtree(path, ignore_errors=True)
    os.makedirs(os.path.join(folder, "SaveGames", "F"))
    os.makedirs(elsewhere)
    os.symlink(elsewhere, os.path.join(folder, "SaveGames", "F", "AutoSave_0"))
    code, out, err = run(["host", "--frames", "5", "--save", "F/S", "--saved-dir", folder])
    if code != 1 or not re.search(r"Failed saves: 1 \(the last: .*AutoSave_0: ", out) or \
            "Saved world to " not in out or os.listdir(elsewhere):
        fail(f"a run whose autosave failed: {code}\n{out}\n{err}")


def check_startup_timeout(saved):
    # At one frame a second, one second is too short for the voxel world's start-up.
    code, out, err = run(["host", "--tick-rate", "1", "--startup-timeout", "1", "--frames", "5", "--saved-dir", saved])
    if code != 1 or "World start-up did not finish within 1 second." not in out or \
            not re.search(r"\d+ of \d+ start-up tasks finished: ", out) or \
            not re.search(r"Not finished: .*\(running\)", out) or not re.search(r": 0 frames at 1 Hz", out):
        fail(f"a start-up cut short is not reported with its tasks: {code}\n{out}\n{err}")


def check_hangup(saved):
    proc = subprocess.Popen([PROGRAM, "host", "--frames", "0", "--save", "Hup/S", "--saved-dir", saved],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    deadline = time.monotonic() + TIMEOUT
    output = []
    for line in proc.stdout:
        output.append(line)
        if "World started up" in line:
            break
        if time.monotonic() > deadline:
            break
    proc.send_signal(signal.SIGHUP)
    rest, _ = proc.communicate(timeout=TIMEOUT)
    text = "".join(output) + rest
    if proc.returncode != 0 or not re.search(r"Saved world to .*Hup/S/S\.json", text):
        fail(f"SIGHUP did not save and exit: {proc.returncode}\n{text}")


def check_clean_run_with_players(out):
    """A run that ends with players in it saves a slot they leave into; the next start finds no
    staging copy to keep."""
    saved = os.path.join(out, "CleanRun")
    code, output, errors = run(["host", "--frames", "30", "--clients", "1", "--saved-dir", saved])
    match = re.search(r"Load it again with: SkarnvikDruvels host --load (Session-[0-9-]+)", output)
    if code != 0 or not match:
        fail(f"a clean run with a player did not save its slot: {code}\n{output}\n{errors}")
    players = os.path.join(saved, "SaveGames", match.group(1), "ServerPlayerData")
    documents = os.listdir(players) if os.path.isdir(players) else []
    if len(documents) != 1:
        fail(f"the player's document is not in the slot: {documents}")
    with open(os.path.join(players, documents[0])) as file:
        json.load(file)
    code, output, errors = run(["host", "--frames", "1", "--saved-dir", saved])
    if code != 0 or "staging copy held saves" in output + errors:
        fail(f"the next start kept a staging copy: {code}\n{output}\n{errors}")


def check_stop_during_startup(saved):
    """A stop during start-up waits for it and saves where a stop after it would, a new game and
    a loaded one alike; meanwhile a second host on the saved folder is refused."""
    for case, args in (("a new game", []), ("a loaded game", ["--load", "Hup/S"])):
        proc = subprocess.Popen([PROGRAM, "host", "--frames", "0", "--saved-dir", saved] + args,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        output = []
        for line in proc.stdout:
            output.append(line)
            if line.startswith("Map '"):
                break
        code, out, err = run(["host", "--frames", "1", "--saved-dir", saved])
        if code != 2 or "Another host (process " not in out + err:
            fail(f"a second host on a held saved folder was not refused: {code}\n{out}\n{err}")
        proc.send_signal(signal.SIGTERM)
        rest, _ = proc.communicate(timeout=TIMEOUT)
        text = "".join(output) + rest
        # Said so when the stop came first (a fast machine may finish the start-up before it).
        waited = "Stopping once the world's start-up has finished" in text or "World started up" in text
        if proc.returncode != 0 or not re.search(r"Saved world to \S+", text) or "Last save: none" in text or not waited:
            fail(f"{case} stopped during start-up did not wait and save: {proc.returncode}\n{text}")


def check_console(saved):
    # Each line's reply appears once; nothing after "quit" runs.
    stdin = "ks.Tasks.WaitForLocations.TimeoutSeconds 121\nquit\nks.Tasks.WaitForLocations.TimeoutSeconds 5\n"
    code, out, err = run(["host", "--console", "--saved-dir", saved], stdin=stdin)
    reply = 'ks.Tasks.WaitForLocations.TimeoutSeconds = "121"'
    if code != 0 or out.count(reply) != 1 or '"5"' in out or "Hosted world" not in out:
        fail(f"--console did not run its lines once up to 'quit': {code}\n{out}\n{err}")


def check_same_names(saved):
    host = subprocess.Popen([PROGRAM, "host", "--listen", "0", "--frames", "0", "--saved-dir", saved],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    port = None
    output = []
    for line in host.stdout:
        output.append(line)
        match = re.search(r"Listening on 127\.0\.0\.1:(\d+) ", line)
        if match:
            port = match.group(1)
            break
    if not port:
        host.kill()
        fail("the host never listened:\n" + "".join(output))
    joins = [subprocess.Popen([PROGRAM, "join", f"127.0.0.1:{port}", "--frames", "90", "--name", "Ann",
                               "--saved-dir", os.path.join(saved, f"Ann{index}")],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) for index in range(2)]
    for join in joins:
        join.wait(timeout=TIMEOUT)
    host.send_signal(signal.SIGTERM)
    rest, _ = host.communicate(timeout=TIMEOUT)
    text = "".join(output) + rest
    ids = set(re.findall(r"Player 'Ann' \(player (\d+)\) joined\.", text))
    if len(ids) != 2:
        fail(f"two players named Ann are not told apart:\n{text}")


def check_refused_join(saved):
    """A join the host refuses says why on standard output and sums up no world it never saw."""
    host = subprocess.Popen([PROGRAM, "host", "--listen", "0", "--frames", "0", "--max-players", "1",
                             "--saved-dir", os.path.join(saved, "Full")],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    port = None
    for line in host.stdout:
        match = re.search(r"Listening on 127\.0\.0\.1:(\d+) ", line)
        if match:
            port = match.group(1)
            break
    if not port:
        host.kill()
        fail("the host never listened")
    first = subprocess.Popen([PROGRAM, "join", f"127.0.0.1:{port}", "--frames", "0", "--name", "Ann",
                              "--saved-dir", os.path.join(saved, "FullAnn")],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    for line in first.stdout:
        if line.startswith("Logged in to "):
            break
    code, out, err = run(["join", f"127.0.0.1:{port}", "--frames", "120", "--name", "Bob",
                          "--saved-dir", os.path.join(saved, "FullBob")])
    first.send_signal(signal.SIGTERM)
    first.communicate(timeout=TIMEOUT)
    host.send_signal(signal.SIGTERM)
    host.communicate(timeout=TIMEOUT)
    if code != 1 or not re.search(r"Did not join 127\.0\.0\.1:\d+: the host refused the login: Server full\.", out) or \
            "Joined " in out or "Generated content" in out:
        fail(f"a refused join does not say why: {code}\n{out}\n{err}")


def check_unreachable_join(saved):
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    started = time.monotonic()
    code, out, err = run(["join", f"127.0.0.1:{port}", "--frames", "60", "--saved-dir", saved])
    if code != 1 or "could not reach the host" not in err or "Joined" in out:
        fail(f"a join nobody answers: {code}\n{out}\n{err}")
    if time.monotonic() - started > 12:
        fail("a join nobody answers took more than 12 seconds to give up")


def main():
    global PROGRAM
    PROGRAM, out = sys.argv[1], sys.argv[2]
    shutil.rmtree(out, ignore_errors=True)
    saved = os.path.join(out, "Saved")
    check_wrong_command_lines(saved)
    check_seeds(saved)
    check_log(saved)
    check_startup_timeout(saved)
    check_failed_save(saved)
    check_hangup(saved)
    check_clean_run_with_players(out)
    check_stop_during_startup(saved)
    check_console(saved)
    check_same_names(saved)
    check_unreachable_join(saved)
    check_refused_join(saved)
    print("host command line: passed")


if __name__ == "__main__":
    main()
