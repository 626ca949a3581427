#!/usr/bin/env python3
"""Plays the default world through: the play-through host with two client worlds of its own,
listening over ENet, and one join process beside them.

The host's first world is played (gather, craft, build, ...) and saved, a second host loads it
and finds it all again; the run ends with exit code 0 only when every step held. The joining
process plays its frames in the first world and leaves.

Usage: CheckPlayThrough.py PROGRAM OUT_DIR
"""

import os
import queue
import re
import shutil
import subprocess
import sys
import threading
import time

# Under the sanitizers both hosts' start-ups take most of this.
TIMEOUT = 400.0


# "Play-through step <name>: <reason>" is a failed step; a step that held says "passed after".
STEP = re.compile(r"Play-through step (?:failed: )?(\w+): (.*)$")
STEP_BEGINS = re.compile(r"Play-through: step (\w+) begins\.")
PHASE = re.compile(r"Play-through: (play|reload) phase")


def failed_steps(lines):
    found = []
    for line in lines:
        match = STEP.search(line)
        step = f"{match.group(1)}: {match.group(2)}" if match else ""
        if match and not match.group(2).startswith("passed after") and step not in found:
            found.append(step)
    return found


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

    def wait_for(self, pattern, deadline):
        regex = re.compile(pattern)
        for line in self.lines:
            if regex.search(line):
                return regex.search(line)
        while time.monotonic() < deadline:
            try:
                line = self.queue.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                break
            if line is None:
                break
            self.lines.append(line)
            if regex.search(line):
                return regex.search(line)
        return None

    def finish(self, deadline):
        try:
            code = self.proc.wait(timeout=max(1.0, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            self.proc.kill()
            code = None
        while True:
            line = self.queue.get()
            if line is None:
                break
            self.lines.append(line)
        return code


def main():
    program, out = sys.argv[1], sys.argv[2]
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    deadline = time.monotonic() + TIMEOUT
    host = Process("host", [program, "host", "--clients", "2", "--listen", "0", "--gauntlet",
                            "KestruneGauntletController_PlayThrough", "--verbose", "--saved-dir",
                            os.path.join(out, "HostSaved")])
    processes = [host]

    def fail(message):
        for process in processes:
            if process.proc.poll() is None:
                process.proc.kill()
        # A host that crashed or was killed at the time limit named no failed step: the last
        # step it began says where it stood.
        failed = failed_steps(host.lines)
        began = [STEP_BEGINS.search(line).group(1) for line in host.lines if STEP_BEGINS.search(line)]
        phases = [PHASE.search(line).group(1) for line in host.lines if PHASE.search(line)]
        summary = f"FAILED: {message}"
        if failed:
            summary += "\n  failed steps:\n    " + "\n    ".join(failed)
        if began:
            summary += f"\n  the host was last in step {began[-1]} of its {phases[-1] if phases else 'first'} phase"
        elif not failed:
            summary += "\n  the host began no step (its world did not start up, or the clients did not join)"
        print(summary)
        for process in processes:
            print(f"---- {process.name}:")
            print("\n".join(process.lines))
        print(summary)
        sys.exit(1)

    listening = host.wait_for(r"Listening on 127\.0\.0\.1:(\d+) for up to \d+ players\.", deadline)
    if not listening:
        fail("the play-through host never listened")
    joiner = Process("join", [program, "join", f"127.0.0.1:{listening.group(1)}", "--frames", "120", "--name", "Walker",
                              "--saved-dir", os.path.join(out, "WalkerSaved")])
    processes.append(joiner)
    if joiner.finish(deadline) != 0:
        fail("the joining process did not play its frames and leave cleanly")
    if not joiner.wait_for(r"Started up after \d+ frames; playing\.", deadline):
        fail("the joining process never played")
    code = host.finish(deadline)
    failed = failed_steps(host.lines)
    if code != 0 or failed:
        fail(f"the play-through exited with {code}" if code is not None else
             f"the play-through did not end within {TIMEOUT:.0f} seconds")
    for pattern in (r"Player 'Walker' \(player \d+\) joined\.",
                    r"Play-through step Gather: passed",
                    r"Saved world to .*PlayThrough",
                    # The summary says what the first world held: both players' floor pieces.
                    r"^  Players: [23]$",
                    r"^  Creatures alive: \d+",
                    r"^  Structures: \d+ \(2 built by players\)$",
                    r"^  Active quests: \d+",
                    r"^  Fog revealed: \d+\.\d%$",
                    r"Successfully loaded save file .*PlayThrough",
                    r"^Test run KestruneGauntletController_PlayThrough ended with exit code 0\.$"):
        if not host.wait_for(pattern, deadline):
            fail(f"the host never printed /{pattern}/")
    print("play-through: passed")


if __name__ == "__main__":
    main()
