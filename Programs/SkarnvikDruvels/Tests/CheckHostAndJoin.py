#!/usr/bin/env python3
"""Hosts over ENet in one process and joins from others.

A host restores a saved world and listens on a port the system picks; a client joins, plays a
few frames and leaves; a second client joins, gets its pawn, and is killed. The host logs both
players out, keeps running, and on SIGTERM saves the running game's save and stops with
status 0: the running game's save, which in the voxel world is the session's staging copy.

Usage: CheckHostAndJoin.py PROGRAM OUT_DIR
"""

import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

TIMEOUT = 30.0


class Process:
    def __init__(self, name, args):
        self.name = name
        self.lines = []
        self.queue = queue.Queue()
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.queue.put(line.rstrip("\n"))
        self.queue.put(None)

    def wait_for(self, pattern):
        """Returns the match of the first line (from the start) that matches the pattern."""
        regex = re.compile(pattern)
        for line in self.lines:
            match = regex.search(line)
            if match:
                return match
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            try:
                line = self.queue.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                break
            if line is None:
                break
            self.lines.append(line)
            match = regex.search(line)
            if match:
                return match
        fail(f"{self.name} never printed /{pattern}/")

    def finish(self):
        """Waits for the exit and takes the rest of the output."""
        try:
            code = self.proc.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            fail(f"{self.name} did not exit")
        while True:
            try:
                line = self.queue.get(timeout=TIMEOUT)
            except queue.Empty:
                break
            if line is None:
                break
            self.lines.append(line)
        return code


PROCESSES = []


def fail(message):
    for process in PROCESSES:
        if process.proc.poll() is None:
            process.proc.kill()
    print(f"FAILED: {message}")
    for process in PROCESSES:
        print(f"---- {process.name}:")
        print("\n".join(process.lines))
    sys.exit(1)


def start(name, args):
    process = Process(name, args)
    PROCESSES.append(process)
    return process


def main():
    program, out = sys.argv[1], sys.argv[2]
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    saved = os.path.join(out, "HostSaved")
    first = start("first host", [program, "host", "--frames", "5", "--save", "Shared", "--saved-dir", saved])
    if first.finish() != 0:
        fail("the first host could not save the world")
    save_file = os.path.join(saved, "SaveGames", "Shared", "Shared.json")
    if not os.path.isfile(save_file):
        fail(f"the first host wrote no {save_file}")
    saved_before = os.stat(save_file).st_mtime_ns

    host = start("host", [program, "host", "--load", "Shared", "--listen", "0", "--frames", "0",
                          "--tick-rate", "30", "--net-timeout", "3", "--verbose", "--saved-dir", saved])
    port = host.wait_for(r"Listening on 127\.0\.0\.1:(\d+) for up to \d+ players\.").group(1)
    address = f"127.0.0.1:{port}"

    # A client that plays its frames and leaves says goodbye.
    polite = start("polite client", [program, "join", address, "--frames", "240", "--name", "Ann",
                                     "--saved-dir", os.path.join(out, "AnnSaved")])
    code = polite.finish()
    if code != 0:
        fail(f"the polite client exited with {code}")
    # The client is told the host's map and plays it without being given one.
    polite.wait_for(r"The host plays '/Game/Maps/VoxelWorld'\.")
    polite.wait_for(r"Logged in to 127\.0\.0\.1:\d+ as ")
    # It counts its frames from its start-up, however long the host takes to build its world.
    polite.wait_for(r"Started up after \d+ frames; playing\.")
    left_at = polite.wait_for(r"Player 'Ann' \(player \d+\): pawn \S+ \(QD_DruvelCharacter\) at (X=\S+ Y=\S+ Z=\S+),").group(1)
    # Its character came whole: the data the server spawned it with reached this process too.
    errors = [line for line in polite.lines if ": Error: " in line]
    if errors:
        fail("the polite client logged errors:\n" + "\n".join(errors))
    host.wait_for(r"Player 'Ann' \(player \d+\) joined\.")
    host.wait_for(r"Player 'Ann' \(player \d+\) left\.")
    # She comes back to her character where she left it, not to a fresh one.
    back = start("returning client", [program, "join", address, "--frames", "120", "--name", "Ann",
                                      "--saved-dir", os.path.join(out, "AnnSaved")])
    if back.finish() != 0:
        fail("Ann could not come back")
    arrived = back.wait_for(r"The player's pawn \S+ \(QD_DruvelCharacter\) arrived at (X=\S+ Y=\S+ Z=\S+)\.").group(1)
    if not same_place(arrived, left_at):
        fail(f"Ann left her character at {left_at} and came back at {arrived}")
    for line in host.lines:
        if "could not be restored" in line or "Missing saved object record" in line:
            fail(f"Ann's document was not restored: {line}")

    # A client that is killed is logged out when it falls silent.
    killed = start("killed client", [program, "join", address, "--frames", "0", "--name", "Bob",
                                     "--saved-dir", os.path.join(out, "BobSaved")])
    killed.wait_for(r"Logged in to 127\.0\.0\.1:\d+ as ")
    # Killed once his character exists: a stand-in pawn is not a saved class, so before it
    # there is nothing of his to keep.
    killed.wait_for(r"The player's pawn \S+ \(QD_DruvelCharacter\) arrived at X=")
    host.wait_for(r"Player 'Bob' \(player \d+\) joined\.")
    killed.proc.send_signal(signal.SIGKILL)
    killed.finish()
    host.wait_for(r"Player 'Bob' \(player \d+\) left\.")
    host.wait_for(r"connection timed out|Connection closed by the peer")
    if host.proc.poll() is not None:
        fail("the host stopped when a client was killed")

    host.proc.send_signal(signal.SIGTERM)
    code = host.finish()
    if code != 0:
        fail(f"the host exited with {code} on SIGTERM")
    host.wait_for(r"Stopping after \d+ frames\.")
    host.wait_for(r"Hosted world 'VoxelWorld'")
    # The voxel world's session saves into a new dated slot, which the host says how to load;
    # the loaded slot stays as it was.
    host.wait_for(r"Saved world to .*Session-")
    slot = host.wait_for(r"Load it again with: SkarnvikDruvels host --load (\S+)").group(1)
    if os.stat(save_file).st_mtime_ns != saved_before:
        fail("the stopped host wrote over the loaded save")
    players = os.path.join(saved, "SaveGames", *slot.split("/"), "ServerPlayerData")
    for name in ("Ann", "Bob"):
        with open(os.path.join(out, name + "Saved", "Online", f"User_{name}.id")) as f:
            key = f.readline().strip()
        if not os.path.isfile(os.path.join(players, key + ".json")):
            fail(f"the stop save in {slot} holds no document of {name}")
    again = start("reloading host", [program, "host", "--load", slot, "--frames", "5", "--saved-dir", saved])
    if again.finish() != 0:
        fail(f"the printed command could not load {slot}")
    check_returning_player(program, out)
    print("host and join: passed")


def same_place(a, b):
    """Two "X=.. Y=.. Z=.." texts at one place: within a unit across, and within a few units in
    height (the character is set onto its capsule over the ground it stood on)."""
    def parse(text):
        return [float(part.split("=")[1]) for part in text.split()]
    (ax, ay, az), (bx, by, bz) = parse(a), parse(b)
    return abs(ax - bx) <= 1.0 and abs(ay - by) <= 1.0 and abs(az - bz) <= 10.0


def check_returning_player(program, out):
    """A killed client comes back at once as the same player; a client whose host is killed
    exits with status 1."""
    # --verbose: the game mode's login lines are Log lines, which standard error shows only then.
    host = start("second host", [program, "host", "--listen", "0", "--frames", "0", "--tick-rate", "30", "--verbose",
                                 "--saved-dir", os.path.join(out, "SecondHostSaved")])
    port = host.wait_for(r"Listening on 127\.0\.0\.1:(\d+) for up to \d+ players\.").group(1)
    address = f"127.0.0.1:{port}"
    args = [program, "join", address, "--frames", "0", "--name", "Cy", "--net-timeout", "2",
            "--saved-dir", os.path.join(out, "CySaved")]
    first = start("Cy", args)
    first.wait_for(r"The player's pawn \S+ \(\S+\) arrived at X=")
    host.wait_for(r"Player 'Cy' \(player \d+\) joined\.")
    first.proc.send_signal(signal.SIGKILL)
    first.finish()
    # The old connection has not timed out (15 s): only a login that takes the player over gets in.
    again = start("Cy again", args)
    again.wait_for(r"Logged in to 127\.0\.0\.1:\d+ as ")
    again.wait_for(r"The player's pawn \S+ \(\S+\) arrived at X=")
    # The operator reads the takeover on standard output.
    host.wait_for(r"Player 'Cy' \(player \d+\) logged in again\.")

    host.proc.send_signal(signal.SIGKILL)
    host.finish()
    if any(re.search(r"Player 'Cy' \(player \d+\) left\.", line) for line in host.lines):
        fail("the host logged the returning player out")
    if sum(bool(re.search(r"Player 'Cy' \(player \d+\) joined\.", line)) for line in host.lines) != 1:
        fail("the returning player joined as a new one")
    code = again.finish()
    again.wait_for(r"The connection to 127\.0\.0\.1:\d+ was lost")
    if code != 1:
        fail(f"join exited with {code} after its host was killed")


if __name__ == "__main__":
    main()
