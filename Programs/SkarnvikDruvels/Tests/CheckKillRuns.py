#!/usr/bin/env python3
"""Kills a host at its saves, again and again, and checks that no player's document is lost.

A world is made; four players each join a loaded game once and leave, and the host stops
cleanly, so each has a document. Then KILLS rounds each start a host on the world's first
slot and kill it with SIGKILL: every other round as its first autosave begins, the others as
a returning player leaves (the leave save). After every start, once the start-up (and the
recovery of what the last kill left) is done, every player who ever joined must have a
document in some slot or kept copy of the world. A last host stops cleanly and must leave
no working folder in "SaveGames/.PendingWrites".

Usage: CheckKillRuns.py PROGRAM OUT_DIR [KILLS]
"""

import os
import shutil
import signal
import sys
import time

from CheckHostAndJoin import fail, start

PLAYERS = ["Ann", "Bob", "Cy", "Di"]


def documents(saved):
    """The player ids that have a document anywhere under the world's slots and kept copies."""
    found = set()
    games = os.path.join(saved, "SaveGames")
    for root, dirs, files in os.walk(games):
        dirs[:] = [d for d in dirs if d != ".PendingWrites"]
        if os.path.basename(root) == "ServerPlayerData":
            found.update(f[:-5] for f in files if f.endswith(".json"))
    return found


def player_id(out, name):
    # The id is the file's first line; the player's secret follows it.
    with open(os.path.join(out, name + "Saved", "Online", f"User_{name}.id")) as f:
        return f.readline().strip()


def start_host(program, saved, tag):
    host = start(f"host ({tag})", [program, "host", "--load", "W/S0", "--listen", "0", "--frames", "0",
                                   "--tick-rate", "30", "--net-timeout", "5", "--verbose", "--saved-dir", saved])
    port = host.wait_for(r"Listening on 127\.0\.0\.1:(\d+) for up to \d+ players\.").group(1)
    host.wait_for(r"World started up after \d+ frames; running\.")
    return host, f"127.0.0.1:{port}"


def visit(program, out, host, address, name, returning=False):
    """A player joins, gets his character, plays a little and leaves; a returning player gets
    back the character he left, never a fresh one."""
    client = start(name, [program, "join", address, "--frames", "240", "--name", name,
                          "--saved-dir", os.path.join(out, name + "Saved")])
    if client.finish() != 0:
        fail(f"{name} could not play on the host")
    client.wait_for(r"The player's pawn \S+ \(QD_DruvelCharacter\) arrived at X=")
    host.wait_for(rf"Player '{name}' \(player \d+\) left\.")
    if returning:
        for line in host.lines:
            if "could not be restored" in line or "Missing saved object record" in line:
                fail(f"{name} came back to a fresh character: {line}")


def check_documents(saved, joined, when):
    missing = sorted(name for name, key in joined.items() if key not in documents(saved))
    if missing:
        fail(f"after {when}, no slot or copy holds the document of {', '.join(missing)}")


def new_player_killed(program, out, saved, joined):
    """A player new to the world is killed with the host soon after his character arrives: his
    document was written at his login, not left for the next world save."""
    host, address = start_host(program, saved, "a new player")
    client = start("Neo", [program, "join", address, "--frames", "0", "--name", "Neo",
                           "--saved-dir", os.path.join(out, "NeoSaved")])
    client.wait_for(r"The player's pawn \S+ \(QD_DruvelCharacter\) arrived at X=")
    key = player_id(out, "Neo")
    staged = os.path.join(saved, "SaveGames", "Staging", "ServerPlayerData", key + ".json")
    deadline = time.monotonic() + 10.0
    while not os.path.isfile(staged) and time.monotonic() < deadline:
        time.sleep(0.05)
    if not os.path.isfile(staged):
        fail("the new player's document was not written at his login")
    host.proc.send_signal(signal.SIGKILL)
    host.finish()
    client.proc.send_signal(signal.SIGKILL)
    client.finish()
    joined["Neo"] = key


def main():
    program, out = sys.argv[1], sys.argv[2]
    kills = int(sys.argv[3]) if len(sys.argv) > 3 else 24
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    saved = os.path.join(out, "HostSaved")
    if start("world", [program, "host", "--frames", "5", "--save", "W/S0", "--saved-dir", saved]).finish() != 0:
        fail("could not make the world")

    joined = {}
    host, address = start_host(program, saved, "first visits")
    for name in PLAYERS:
        visit(program, out, host, address, name)
        joined[name] = player_id(out, name)
    host.proc.send_signal(signal.SIGTERM)
    if host.finish() != 0:
        fail("the host of the first visits did not stop cleanly")
    check_documents(saved, joined, "the first visits")

    for round_ in range(kills):
        host, address = start_host(program, saved, f"round {round_}")
        check_documents(saved, joined, f"the restart of round {round_}")
        if round_ % 2 == 0:
            # The start's autosave falls due in the first frames; kill the host as it begins.
            host.wait_for(r"Autosave: saving the world into slot")
        else:
            visit(program, out, host, address, PLAYERS[round_ % len(PLAYERS)], returning=True)
        host.proc.send_signal(signal.SIGKILL)
        host.finish()
        if round_ == 0:
            new_player_killed(program, out, saved, joined)

    host, address = start_host(program, saved, "after the kills")
    check_documents(saved, joined, f"{kills} kills")
    host.proc.send_signal(signal.SIGTERM)
    if host.finish() != 0:
        fail("the last host did not stop cleanly")
    pending = os.path.join(saved, "SaveGames", ".PendingWrites")
    left = os.listdir(pending) if os.path.isdir(pending) else []
    if left:
        fail(f"a clean start and stop left {len(left)} working folders in {pending}")
    check_documents(saved, joined, "the last clean stop")
    world = os.path.join(saved, "SaveGames", "W")
    for slot in os.listdir(world):
        if slot.startswith("Session-") and not os.path.isfile(os.path.join(world, slot, slot + ".json")):
            fail(f"the slot W/{slot} has no world document and cannot be loaded")
    print(f"kill runs: {kills} kills, every player's document kept")


if __name__ == "__main__":
    main()
