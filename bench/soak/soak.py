#!/usr/bin/env python3
"""Soaks the phone with SIPp calls and watches it for growth.

Runs inside a network namespace of its own (scripts/soak makes it), so that every datagram stays on its
loopback. The phone runs headless with a user folder of its own: an account that registers nowhere,
auto-answer at once, and a sound server that gives it a steady tone to send. SIPp calls it and echoes its
sound back; meanwhile the phone's memory, open descriptors and threads are sampled, and the delay is what
SIPp measures: INVITE to 180 and to 200, OPTIONS to 200 during the long call, 200 to ACK for the phone's
own calls.

Runs:
  calls  the given count of short calls, at most two at a time (the phone has two lines)
  long   one call of the given minutes, with an OPTIONS now and then to measure the delay
  loss   the given count of calls with the given share of the datagrams dropped both ways; afterwards two
         calls at once without loss must both connect, so that no line is left stuck
  dial   the given count of calls the other way: the phone dials (each number handed to it by a second
         start, as a link is) and SIPp answers and hangs up

Exits 0 when the run meets its criteria, 1 when not, 2 when it could not run. With RINGWELL_SOAK_TRACE set,
SIPp also keeps every message it sent and received beside its figures.
"""

import argparse
import csv
import glob
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
# The namespace's one address beside the loopback, which the phone finds as its own and puts in its
# Contact and SDP.
ADDRESS = "10.203.0.1"
PHONE_PORT = 5062
SIPP_PORT = 5060
PROBE_PORT = 5064
# Away from the phone's own RTP ports, which start at 6000 by default.
MEDIA_PORT = 16000
# The last line of the phone's start-up report: the managers run from here on.
PHONE_READY = "Audio/Codec Manager Thread ID: "
# A call through SIPp gives up after this long without the answer it waits for.
RECV_TIMEOUT_MS = 32000

TESSEL_INI = """[general]
DisplayName=Soak
Username=phone
DirectDialIP=1
[hosts]
ListenSIPPort={port}
[settings]
AutoAnswerEnabled=1
SecondsUntilAutoAnswer=0
"""


def fail(message):
    print("soak: " + message, file=sys.stderr)
    sys.exit(2)


def run(argv, **kwargs):
    return subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kwargs)


class Loss:
    """Drops the given share of the namespace's datagrams, each direction alike.

    Datagrams between the namespace's own addresses travel on the loopback; each passes its egress and its
    input once, so a rule there drops it in
    either direction with the same chance. netem is used where the kernel has it, else an nftables rule.
    """

    def __init__(self, percent):
        self.percent = percent
        self.how = None

    def start(self):
        if run(["tc", "qdisc", "add", "dev", "lo", "root", "netem", "loss", f"{self.percent}%"]).returncode == 0:
            self.how = "netem"
            return
        rules = (
            "table inet soak_loss {\n"
            "  chain input {\n"
            "    type filter hook input priority 0; policy accept;\n"
            f"    meta l4proto udp numgen random mod 100 < {self.percent} drop\n"
            "  }\n"
            "}\n"
        )
        result = subprocess.run(["nft", "-f", "-"], input=rules, text=True, capture_output=True)
        if result.returncode != 0:
            fail("neither netem nor nftables can drop datagrams here: " + result.stderr.strip())
        self.how = "nftables"

    def stop(self):
        if self.how == "netem":
            run(["tc", "qdisc", "del", "dev", "lo", "root"])
        elif self.how == "nftables":
            run(["nft", "delete", "table", "inet", "soak_loss"])
        self.how = None


class SoundServer:
    """PulseAudio with a null sink to play into and a steady tone to record from.

    The phone stops sending during silence, so the tone keeps its sound flowing for the whole of a call."""

    def __init__(self, folder):
        self.folder = os.path.join(folder, "pulse")
        self.socket = os.path.join(self.folder, "native")
        self.process = None

    def environment(self):
        return {
            "PULSE_SERVER": "unix:" + self.socket,
            "PULSE_SINK": "speaker",
            "PULSE_SOURCE": "tone",
            "HOME": self.folder,
            "XDG_RUNTIME_DIR": self.folder,
        }

    def start(self):
        os.makedirs(self.folder, exist_ok=True)
        log = open(os.path.join(self.folder, "pulseaudio.log"), "w")
        self.process = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--log-target=stderr", "-L", "module-null-sink sink_name=speaker", "-L",
             "module-sine-source source_name=tone rate=8000 frequency=440", "-L",
             f"module-native-protocol-unix socket={self.socket} auth-anonymous=1"],
            stdout=log, stderr=log, env={**os.environ, "HOME": self.folder, "XDG_RUNTIME_DIR": self.folder},
            start_new_session=True)
        deadline = time.monotonic() + 20
        while not os.path.exists(self.socket):
            if self.process.poll() is not None or time.monotonic() > deadline:
                fail("pulseaudio did not start; see " + log.name)
            time.sleep(0.05)

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class Phone:
    def __init__(self, program, folder, sound):
        self.program = program
        self.home = os.path.join(folder, "home")
        self.log_path = os.path.join(folder, "phone.log")
        self.sound = sound
        self.process = None

    def start(self):
        user = os.path.join(self.home, "ringwell")
        os.makedirs(user, exist_ok=True)
        os.chmod(user, 0o700)
        with open(os.path.join(user, "Tessel.ini"), "w") as ini:
            ini.write(TESSEL_INI.format(port=PHONE_PORT))
        self.log = open(self.log_path, "w")
        # Sessions of their own keep a Ctrl-C from reaching the phone and its sound server at once: the
        # phone is closed first, then the server.
        self.process = subprocess.Popen([self.program, "-headless"], stdout=self.log, stderr=self.log,
                                        env=self.environment(), start_new_session=True)
        deadline = time.monotonic() + 60
        while True:
            with open(self.log_path, errors="replace") as log:
                if PHONE_READY in log.read():
                    return
            if self.process.poll() is not None:
                fail(f"the phone ended on start with code {self.process.returncode}; see {self.log_path}")
            if time.monotonic() > deadline:
                fail("the phone did not start within a minute; see " + self.log_path)
            time.sleep(0.1)

    def environment(self):
        return {**os.environ, **self.sound.environment(), "XDG_CONFIG_HOME": self.home, "DISPLAY": "",
                "WAYLAND_DISPLAY": ""}

    def dial(self, uri):
        """Starts the program a second time with the number; returns its exit code."""
        try:
            return subprocess.run([self.program, "-headless", uri], env=self.environment(),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30).returncode
        except (OSError, subprocess.TimeoutExpired):
            return None

    def alive(self):
        return self.process.poll() is None

    def stop(self):
        """Closes the phone as SIGTERM does; returns the seconds it took, or None if it had to be killed."""
        if self.process is None or not self.alive():
            return 0.0
        began = time.monotonic()
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(20)
            return time.monotonic() - began
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return None


class Sampler(threading.Thread):
    """Reads the phone's resident memory, open descriptors and threads every few seconds."""

    def __init__(self, pid, interval, path):
        super().__init__(daemon=True)
        self.pid = pid
        self.path = path
        self.interval = interval
        self.samples = []  # (seconds since start, kB resident, descriptors, threads)
        self.stopping = threading.Event()

    def sample(self):
        base = f"/proc/{self.pid}"
        try:
            with open(base + "/status") as status:
                rss = next(int(line.split()[1]) for line in status if line.startswith("VmRSS:"))
            fds = len(os.listdir(base + "/fd"))
            threads = len(os.listdir(base + "/task"))
        except (OSError, StopIteration):
            return
        self.samples.append((time.monotonic() - self.began, rss, fds, threads))
        self.file.write("%.1f,%d,%d,%d\n" % self.samples[-1])
        self.file.flush()

    def run(self):
        self.began = time.monotonic()
        self.file = open(self.path, "w")
        self.file.write("seconds,rss_kb,descriptors,threads\n")
        while not self.stopping.is_set():
            self.sample()
            self.stopping.wait(self.interval)
        self.sample()

    def stop(self):
        self.stopping.set()
        self.join()


# Every SIPp started, so that an interrupted run leaves none behind.
STARTED = []


class Sipp:
    """One SIPp run against the phone, in the background; its figures are read from its trace files."""

    def __init__(self, folder, name, scenario, port, arguments, target=f"{ADDRESS}:{PHONE_PORT}"):
        self.folder = os.path.join(folder, name)
        os.makedirs(self.folder, exist_ok=True)
        self.argv = ["sipp", "-sf", os.path.join(HERE, scenario), "-i", ADDRESS, "-p", str(port), "-s",
                     "phone", "-nostdin", "-trace_stat", "-fd", "5", "-trace_rtt", "-rtt_freq", "1",
                     "-trace_err", "-recv_timeout", str(RECV_TIMEOUT_MS),
                     *(["-trace_msg"] if os.environ.get("RINGWELL_SOAK_TRACE") else []), *arguments]
        if target:
            self.argv.append(target)
        self.process = None

    def start(self):
        self.log = open(os.path.join(self.folder, "sipp.log"), "w")
        self.process = subprocess.Popen(self.argv, cwd=self.folder, stdout=self.log, stderr=self.log,
                                        stdin=subprocess.DEVNULL, start_new_session=True)
        STARTED.append(self)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait()

    def wait(self, bound):
        try:
            return self.process.wait(bound)
        except subprocess.TimeoutExpired:
            self.process.terminate()
            self.process.wait()
            return None

    def totals(self):
        """The cumulative counters of SIPp's last statistics line, by name."""
        files = glob.glob(os.path.join(self.folder, "*_.csv"))
        if not files:
            return {}
        with open(files[0], newline="") as stats:
            rows = list(csv.reader(stats, delimiter=";"))
        if len(rows) < 2:
            return {}
        # Counters come as "(P)" for the last period and "(C)" for the whole run; a few have neither.
        return {name.removesuffix("(C)"): value for name, value in zip(rows[0], rows[-1])
                if not name.endswith("(P)")}

    def delays(self, timer="1"):
        """(seconds since the first, milliseconds) of the scenario's timer for each request that stopped it."""
        files = glob.glob(os.path.join(self.folder, "*_rtt.csv"))
        points = []
        if files:
            with open(files[0]) as rtt:
                for line in rtt:
                    parts = line.strip().split(";")
                    if len(parts) < 3 or parts[2] != timer:
                        continue
                    try:
                        points.append((float(parts[0]) / 1000.0, float(parts[1])))
                    except (ValueError, IndexError):
                        continue
        if points:
            first = points[0][0]
            points = [(t - first, ms) for t, ms in points]
        return points

    def aborts(self):
        """How often SIPp gave up a call, by what it waited for and what it got or missed instead."""
        reasons = {}
        for path in glob.glob(os.path.join(self.folder, "*_errors.log")):
            with open(path, errors="replace") as log:
                for line in log:
                    match = re.search(r"(Aborting call.*?)( for Call-Id '[^']*')?: (while expecting '[^']*')"
                                      r"(?: \(index \d+\))?(, received '[^\r\n]*)?", line)
                    if match:
                        reason = f"{match.group(1)}, {match.group(3)}{(match.group(4) or '')}"
                        reasons[reason] = reasons.get(reason, 0) + 1
        return reasons


def count(totals, name):
    try:
        return int(totals.get(name, "0"))
    except ValueError:
        return 0


def grew(values, absolute, relative):
    """Whether the level at the end is above the level after the warm-up by more than the margin.

    The first tenth of the run is warm-up (caches, the first call's buffers); the level is the median of the
    second tenth and the end is the median of the last tenth, so a single spike decides nothing."""
    if len(values) < 10:
        return False, None, None
    tenth = max(1, len(values) // 10)
    level = statistics.median(values[tenth:2 * tenth])
    end = statistics.median(values[-tenth:])
    return end > level * (1 + relative) + absolute, level, end


def report_growth(name, values, unit, absolute, relative):
    if not values:
        print(f"  {name:<12} no samples")
        return False
    grown, level, end = grew(values, absolute, relative)
    verdict = "GREW" if grown else "steady"
    if level is None:
        verdict = "too few samples to judge"
    level_text = "" if level is None else f", level after warm-up {level:.0f}, end {end:.0f}"
    print(f"  {name:<12} first {values[0]:.0f}, last {values[-1]:.0f}, max {max(values):.0f} {unit}"
          f"{level_text}: {verdict}")
    return grown


def report(sampler, delays):
    """Prints the figures; returns whether anything grew. The delays are lists of points by name."""
    samples = sampler.samples
    print(f"  samples      {len(samples)} over {samples[-1][0]:.0f} s" if samples else "  samples      none")
    grown = report_growth("memory", [s[1] / 1024.0 for s in samples], "MB", 2.0, 0.10)
    grown |= report_growth("descriptors", [s[2] for s in samples], "", 2, 0.0)
    grown |= report_growth("threads", [s[3] for s in samples], "", 1, 0.0)
    for name, points in delays.items():
        values = [ms for _, ms in points]
        if values:
            ordered = sorted(values)
            print(f"  {name:<12} median {statistics.median(values):.0f} ms, "
                  f"95th percentile {ordered[(len(ordered) * 95) // 100 - (1 if len(ordered) >= 20 else 0)]:.0f} ms")
        grown |= report_growth(name, values, "ms", 5.0, 1.0)
    return grown


def print_calls(totals):
    created = count(totals, "TotalCallCreated")
    ok = count(totals, "SuccessfulCall")
    failed = count(totals, "FailedCall")
    print(f"  calls        {created} made, {ok} set up and ended, {failed} failed")
    reasons = {
        "FailedMaxUDPRetrans": "timed out (no answer after every resend)",
        "FailedTimeoutOnRecv": "timed out (waiting for an answer)",
        "FailedUnexpectedMessage": "unexpected answer",
        "FailedCallRejected": "refused",
        "FailedCannotSendMessage": "could not send",
    }
    for key, text in reasons.items():
        if count(totals, key):
            print(f"    {count(totals, key)} {text}")
    return created, ok, failed


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("run", choices=["calls", "long", "loss", "dial"])
    parser.add_argument("--program", required=True, help="the phone's program")
    parser.add_argument("--folder", required=True, help="a folder for the run's files")
    parser.add_argument("--calls", type=int, default=1000)
    parser.add_argument("--rate", type=float, default=3.0, help="calls started a second")
    parser.add_argument("--hold-ms", type=int, default=500, help="how long each short call lasts")
    parser.add_argument("--minutes", type=float, default=30.0, help="how long the long call lasts")
    parser.add_argument("--loss", type=int, default=10, help="percent of datagrams dropped in the loss run")
    parser.add_argument("--interval", type=float, default=3.0, help="seconds between samples")
    args = parser.parse_args()

    for tool in ("sipp", "pulseaudio", "ip"):
        if shutil.which(tool) is None:
            fail(tool + " is not installed")
    os.makedirs(args.folder, exist_ok=True)
    for step in (["ip", "link", "set", "lo", "up"], ["ip", "link", "add", "v0", "type", "veth", "peer", "name", "v1"],
                 ["ip", "addr", "add", ADDRESS + "/24", "dev", "v0"], ["ip", "link", "set", "v0", "up"],
                 ["ip", "link", "set", "v1", "up"]):
        result = run(step)
        if result.returncode != 0:
            fail(" ".join(step) + " failed: " + result.stdout.strip())

    sound = SoundServer(args.folder)
    sound.start()
    phone = Phone(args.program, args.folder, sound)
    loss = Loss(args.loss)
    ok = True
    try:
        phone.start()
        sampler = Sampler(phone.process.pid, args.interval, os.path.join(args.folder, "samples.csv"))
        sampler.start()
        echo = ["-rtp_echo", "-mp", str(MEDIA_PORT)]
        if args.run == "dial":
            print(f"== {args.calls} calls from the phone, one every {args.hold_ms / 1000 + 1.5:g} s")
            answer = Sipp(args.folder, "answer", "answer.xml", SIPP_PORT,
                          ["-m", str(args.calls), "-d", str(args.hold_ms), *echo], target=None)
            answer.start()
            time.sleep(1)
            handed = 0
            for _ in range(args.calls):
                # A second start hands the number to the running phone and ends with 255.
                if phone.dial(f"sip:soak@{ADDRESS}:{SIPP_PORT}") == 255:
                    handed += 1
                time.sleep(args.hold_ms / 1000 + 1.5)
            answer.wait(RECV_TIMEOUT_MS / 1000 + 30)
            sampler.stop()
            print(f"  dialled      {handed} of {args.calls} numbers handed to the running phone")
            created, good, failed = print_calls(answer.totals())
            for reason, times in sorted(answer.aborts().items(), key=lambda item: -item[1]):
                print(f"    {times} x {reason}")
            grown = report(sampler, {"200->ACK": answer.delays("1")})
            ok = handed == args.calls and good == args.calls and not grown
        elif args.run == "long":
            hold_ms = int(args.minutes * 60000)
            print(f"== one call of {args.minutes:g} min")
            call = Sipp(args.folder, "call", "call.xml", SIPP_PORT, ["-m", "1", "-l", "1", "-d", str(hold_ms),
                                                                    *echo])
            probes = int(args.minutes * 60 / 5)
            probe = Sipp(args.folder, "probe", "options.xml", PROBE_PORT,
                         ["-m", str(probes), "-l", "1", "-r", "1", "-rp", "5000"])
            call.start()
            time.sleep(2)
            probe.start()
            call.wait(hold_ms / 1000 + 120)
            probe.wait(60)
            sampler.stop()
            created, good, failed = print_calls(call.totals())
            probe_totals = probe.totals()
            print(f"  probes       {count(probe_totals, 'SuccessfulCall')} of "
                  f"{count(probe_totals, 'TotalCallCreated')} OPTIONS answered")
            grown = report(sampler, {"OPTIONS->200": probe.delays("1")})
            ok = good == 1 and not grown
        else:
            lossy = args.run == "loss"
            title = f"{args.calls} calls at {args.rate:g} a second, at most two at a time"
            print(f"== {title}" + (f", {args.loss} % of datagrams dropped both ways" if lossy else ""))
            if lossy:
                loss.start()
                print(f"  loss by      {loss.how}")
            calls = Sipp(args.folder, "calls", "call.xml", SIPP_PORT,
                         ["-m", str(args.calls), "-l", "2", "-r", str(args.rate), "-d", str(args.hold_ms),
                          *echo])
            calls.start()
            calls.wait(args.calls / args.rate * 3 + 600)
            loss.stop()
            sampler.stop()
            created, good, failed = print_calls(calls.totals())
            for reason, times in sorted(calls.aborts().items(), key=lambda item: -item[1]):
                print(f"    {times} x {reason}")
            grown = report(sampler, {"INVITE->180": calls.delays("1"), "INVITE->200": calls.delays("2")})
            if lossy:
                share = good / created if created else 0.0
                timed_out = count(calls.totals(), "FailedMaxUDPRetrans") + count(calls.totals(),
                                                                                  "FailedTimeoutOnRecv")
                print(f"  set up       {100 * share:.1f} % (at least 98 % wanted); "
                      f"{timed_out} of {failed} failures timed out")
                # A line still held by a lost call would refuse one of these two.
                time.sleep(5)
                after = Sipp(args.folder, "after", "call.xml", SIPP_PORT,
                             ["-m", "2", "-l", "2", "-r", "10", "-d", "2000", *echo])
                after.start()
                after.wait(120)
                fresh = count(after.totals(), "SuccessfulCall")
                print(f"  afterwards   {fresh} of 2 calls at once connected and ended")
                ok = share >= 0.98 and timed_out == failed and fresh == 2
            else:
                ok = created == args.calls and good == created
            ok = ok and not grown
        if not phone.alive():
            print(f"  the phone ENDED during the run with code {phone.process.returncode}")
            ok = False
    finally:
        for sipp in STARTED:
            sipp.stop()
        loss.stop()
        took = phone.stop()
        sound.stop()
    if took is None:
        print("  exit         the phone did not end within 20 s of SIGTERM")
        ok = False
    else:
        print(f"  exit         {took:.1f} s after SIGTERM, code {phone.process.returncode}")
    print("  result       " + ("PASS" if ok else "FAIL") + f" (files in {args.folder})")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
