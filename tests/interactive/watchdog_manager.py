#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A stand-in for the service manager's watchdog (systemd's Type=notify, WatchdogSec=,
Restart=on-failure, RestartPreventExitStatus=2), for machines where no user manager runs.

    watchdog_manager.py --watchdog SECONDS --restart SECONDS --log FILE --starts N -- COMMAND...

Runs COMMAND with NOTIFY_SOCKET, WATCHDOG_USEC and WATCHDOG_PID (its own pid) as systemd sets
them, and logs "SECONDS what" lines: "start PID", each message received, "watchdog" when
nothing came for the watchdog's time after READY=1 (then the command and everything it
started get SIGABRT and SIGCONT, and SIGKILL a second later), "exit CODE". A command that ends
with anything but 0 or 2, or that the watchdog ended, is started again after the restart
time, at most N times in all. SIGTERM ends the command and the manager."""
import argparse
import os
import select
import signal
import socket
import subprocess
import sys
import tempfile
import time


def descendants(pid):
    """The process and every process below it, from /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(parent, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        todo.extend(children.get(p, []))
    return found


def signal_all(pids, *signals):
    for p in pids:
        for s in signals:
            try:
                os.kill(p, s)
            except ProcessLookupError:
                pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--watchdog", type=float, required=True)
    parser.add_argument("--restart", type=float, default=0.5)
    parser.add_argument("--log", required=True)
    parser.add_argument("--starts", type=int, default=3)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    folder = tempfile.mkdtemp(prefix="watchdog-manager.")
    path = os.path.join(folder, "notify")
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
    sock.bind(path)
    begin = time.monotonic()
    log = open(args.log, "a", buffering=1)

    def say(text):
        log.write(f"{time.monotonic() - begin:.3f} {text}\n")

    child = None

    def stop(signum, frame):
        if child is not None:
            signal_all(descendants(child.pid), signal.SIGTERM, signal.SIGCONT)
        say("stopped")
        sys.exit(0)

    signal.signal(signal.SIGTERM, stop)

    def prepare():
        os.environ["WATCHDOG_PID"] = str(os.getpid())

    env = dict(os.environ, NOTIFY_SOCKET=path, WATCHDOG_USEC=str(int(args.watchdog * 1e6)))
    os.environ.update(env)
    for _ in range(args.starts):
        child = subprocess.Popen(command, preexec_fn=prepare)
        say(f"start {child.pid}")
        ready, last = False, time.monotonic()
        watchdog_ended = False
        while child.poll() is None:
            readable, _, _ = select.select([sock], [], [], 0.05)
            if readable:
                message = sock.recv(4096).decode(errors="replace").split("\n")
                say(" ".join(message))
                if "READY=1" in message:
                    ready = True
                last = time.monotonic()
            elif ready and time.monotonic() - last > args.watchdog:
                say("watchdog")
                watchdog_ended = True
                tree = descendants(child.pid)
                signal_all(tree, signal.SIGABRT, signal.SIGCONT)
                time.sleep(1)
                signal_all(descendants(child.pid) + tree, signal.SIGKILL)
                child.wait()
        say(f"exit {child.returncode}")
        if not watchdog_ended and child.returncode in (0, 2):
            break
        time.sleep(args.restart)
    say("done")


if __name__ == "__main__":
    main()
