#!/usr/bin/env python3
"""Runs every example command of the README and checks its exit status and one line of output.

Every command line in the README's code blocks that runs the game (scripts/run, SkarnvikDruvels)
must have an entry here, and every entry must still be in the README, so that the two stay in
step. Each runs with --saved-dir in a temporary folder (from that folder, for relative paths),
in README order, since later examples load what earlier ones saved. Where an example plays long
on the wall clock its frames are cut short, and port 7777 becomes a free port.

Usage: CheckReadmeExamples.py PROGRAM README OUT_DIR
"""

import os
import re
import shlex
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time

TIMEOUT = 90

# README command (without its comment) -> what to run and expect.
#   frames: the --frames value used instead; stdin: text given on standard input;
#   background: started and left running once the line appears; stops: the background host is
#   stopped with SIGTERM after this command and must exit 0 with its summary.
EXAMPLES = {
    "scripts/run": {"expect": r"World start-up: gameplay ready after"},
    "scripts/run --frames 600 --tick-rate 30": {
        "expect": r"Hosted world 'VoxelWorld' \(dedicated server\): 600 frames at 30 Hz after \d+ start-up frames, "
                  r"2\d\.\d\d seconds of game time"},
    "scripts/run --frames 60 --save World1": {"expect": r"Saved world to .*/SaveGames/World1/World1\.json"},
    "scripts/run --frames 60 --save W/S": {"expect": r"Saved world to .*/SaveGames/W/S/S\.json"},
    "scripts/run --load World1 --frames 60": {"expect": r"^  Loaded save: World1$"},
    "scripts/run --frames 60 --save Seeded/S --seed 42": {"expect": r"^  World seed: 42$"},
    "scripts/run --debug-windows out --open-debug-window Callback": {
        "expect": r"Debug windows pictured in '.*out/DebugWindows\.png'"},
    "scripts/run --frames 60 --screenshot out/Screen.png": {"expect": r"Screenshot written to '.*out/Screen\.png'"},
    "scripts/run --frames 1 --sky-strip out/Sky.png": {"expect": r"Sky strip: .*out/Sky\.png \(1560 x 190"},
    "scripts/run --frames 1 --map-picture out/Map.png --map-picture-size 256": {
        "expect": r"Map picture: wrote .*out/Map\.png \(256 x 256\)"},
    "scripts/run --exec qd.SaveLoad.OverrideCurrentVersion": {
        "expect": r'qd\.SaveLoad\.OverrideCurrentVersion = "-?\d+"'},
    "scripts/run --console": {"stdin": "ks.Tasks.WaitForLocations.TimeoutSeconds\nquit\n",
                              "expect": r'ks\.Tasks\.WaitForLocations\.TimeoutSeconds = "\d+"'},
    "scripts/run --load W/S --clients 2 --save W/S2": {"expect": r"Saved world to .*/SaveGames/W/S2/S2\.json"},
    "scripts/run --world DefaultWorld --frames 60": {"expect": r"World start-up: none"},
    "scripts/run --front-end --frames 120 --screenshot out/menu.png": {
        "expect": r"^Front end after 120 frames: KestruneMainScreen on UI\.Layer\.Menu\.$"},
    "scripts/run --gauntlet KestruneGauntletController_SpawnCharacter --frames 900": {
        "expect": r"^Test run KestruneGauntletController_SpawnCharacter ended after \d+ frames with exit code 0\.$"},
    "scripts/run --frames 60 --cvar qd.PCG.Capture=1 --cvar ks.PCGProfiler.Enabled=1 --cvar ks.PCGProfiler.Fingerprint=1 "
    "--fingerprint-dump out/fp": {"expect": r"^  Placed-resource fingerprint: \d+ generations"},
    "scripts/run --front-end --frames 120 --settings Audio --screenshot out/settings.png": {
        "expect": r"^Front end after 120 frames: QD_GameSettingScreen on UI\.Layer\.Menu\.$"},
    "scripts/run --front-end --frames 120 --settings Video --gamma-calibration --screenshot out/gamma.png": {
        "expect": r"^Front end after 120 frames: QD_GammaCalibrationScreen on UI\.Layer\.Modal\.$"},
    "SkarnvikDruvels host --listen 7777 --frames 1800": {"frames": "60", "expect": r"Listening on 127\.0\.0\.1:PORT "},
    "SkarnvikDruvels host --listen 7777 --address 0.0.0.0 --frames 0 --load World1": {
        "background": True, "expect": r"Listening on 0\.0\.0\.0:PORT "},
    "SkarnvikDruvels join 127.0.0.1:7777 --frames 600 --name Ann": {
        "frames": "240", "stops": True, "expect": r"Logged in to 127\.0\.0\.1:PORT as "},
    "SkarnvikDruvels host --clients 2 --frames 60": {"expect": r"Player 'Client1' \(player \d+\): pawn "},
    "'~/games/SkarnvikDruvels/bin/SkarnvikDruvels' host --frames 60 --save World1": {
        "expect": r"Saved world to .*/SaveGames/World1/World1\.json"},
}
# Commands of the README that are not the game's: scripts/test runs this very test.
NOT_RUN = {"scripts/test"}


def fail(message):
    print(f"FAILED: {message}")
    sys.exit(1)


def readme_commands(path):
    """The game commands of the README's code blocks, in order, without their comments, each
    written as shlex.join writes its words."""
    commands = []
    in_block = False
    with open(path) as file:
        for line in file:
            if line.startswith("```"):
                in_block = not in_block
                continue
            if not in_block:
                continue
            for part in line.split("&&"):
                words = shlex.split(part, comments=True)
                if words and (words[0] in ("scripts/run", "scripts/test") or words[0].endswith("SkarnvikDruvels")):
                    commands.append(shlex.join(words))
    return commands


def program_args(command, spec, port):
    words = shlex.split(command)
    args = ["host"] + words[1:] if words[0] == "scripts/run" else words[1:]
    args = [word.replace("7777", str(port)) for word in args]
    if "frames" in spec:
        args[args.index("--frames") + 1] = spec["frames"]
    return args


class Output:
    """Collects a process's standard output and error as they come."""

    def __init__(self, proc):
        self.proc = proc
        self.lines = []
        self.lock = threading.Condition()
        self.threads = [threading.Thread(target=self._read, args=(stream,), daemon=True)
                        for stream in (proc.stdout, proc.stderr)]
        for thread in self.threads:
            thread.start()

    def _read(self, stream):
        for line in stream:
            with self.lock:
                self.lines.append(line.rstrip("\n"))
                self.lock.notify_all()

    def wait_for(self, regex):
        deadline = time.monotonic() + TIMEOUT
        with self.lock:
            while time.monotonic() < deadline:
                if any(regex.search(line) for line in self.lines):
                    return True
                if self.proc.poll() is not None and not any(thread.is_alive() for thread in self.threads):
                    return False
                self.lock.wait(timeout=0.1)
        return False

    def finish(self):
        code = self.proc.wait(timeout=TIMEOUT)
        for thread in self.threads:
            thread.join(timeout=TIMEOUT)
        return code

    def text(self):
        with self.lock:
            return "\n".join(self.lines)


def start(program, args, cwd, saved, stdin):
    proc = subprocess.Popen([program] + args + ["--saved-dir", saved], cwd=cwd, text=True,
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    proc.stdin.write(stdin)
    proc.stdin.close()
    return Output(proc)


def main():
    program, readme, out = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    saved = os.path.join(out, "Saved")
    commands = [command for command in readme_commands(readme) if command not in NOT_RUN]
    missing = [command for command in commands if command not in EXAMPLES]
    if missing:
        fail("README examples without an entry in this test: " + "; ".join(missing))
    gone = [command for command in EXAMPLES if command not in commands]
    if gone:
        fail("entries of this test no longer in the README: " + "; ".join(gone))

    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    background = None
    for command in commands:
        spec = EXAMPLES[command]
        regex = re.compile(spec["expect"].replace("PORT", str(port)), re.MULTILINE)
        run = start(program, program_args(command, spec, port), out, saved, spec.get("stdin", ""))
        if spec.get("background"):
            if not run.wait_for(regex):
                fail(f"{command}: never printed /{regex.pattern}/:\n{run.text()}")
            background = (command, run)
            continue
        code = run.finish()
        if code != 0 or not regex.search(run.text()):
            fail(f"{command}: status {code}, expected 0 and /{regex.pattern}/:\n{run.text()}")
        if spec.get("stops"):
            name, host = background
            host.proc.send_signal(signal.SIGTERM)
            code = host.finish()
            if code != 0 or "Hosted world 'VoxelWorld'" not in host.text():
                fail(f"{name}: status {code} on SIGTERM, expected 0 and its summary:\n{host.text()}")
            background = None
        print(f"ok: {command}")
    print("README examples: passed")


if __name__ == "__main__":
    main()
