"""Kill points: `tarn search` (with and without --format csv), its resume, the
resume that only writes the CSV, and `tarn merge` (also with --format csv and
--into-first, where this tarn has it), each killed by SIGKILL at
one call of one file system call (strace's fault injection), then what a
user does next: --resume where a journal is there, the same command again
where none is (for a merge, the same merge again). Every output file must
then hold the bytes of an uninterrupted run, no other file may be left in
the folder, and one more --resume must exit 0 and leave
the bytes as they are. Beside that, the journal's last record cut short by
every length from one byte to the whole record, then resumed.

    python3 tests/crash/crash_points.py --tarn build/tools/tarn/tarn

Each case runs in a scratch folder of its own, TARN_CRASH_JOBS (default 2)
at a time; TARN_CRASH_POINTS (default 8) is how many calls of one system
call a row kills at when there are more (the first, the last and a spread
between); --only REGEX runs the rows whose command matches. A failing case
is printed as: command, system call and its number, what ran next and what
differed. Exit 1 when any case fails.
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading

# A window search of two hours: 120 work units, 170 KB, some milliseconds.
SHORT = """mode = "window"
[dates]
from = 2013-01-02
[time]
hours = [15, 16]
minutes = [0, 59]
seconds = [0, 59]
[timer0]
range = [0xC79, 0xC7B]
[message]
word5_high = 0x60
word6 = 0x1234
word7 = 0x56789ABC
[positions]
range = [0, 300]
[window]
band = 6
threshold = "below-10"
groups = [0, 3]
"""

# An IV search of eleven days on one thread: about a second, 450 KB, so
# that its journal holds checkpoints between the first and the last.
LONG = """mode = "iv"
[dates]
from = 2013-01-02
to = 2013-01-12
[time]
hours = [0, 23]
minutes = [0, 59]
seconds = [0, 59]
[timer0]
range = [0xC79, 0xC7B]
[message]
word5_high = 0x60
word6 = 0x1234
word7 = 0x56789ABC
[frames]
range = [0, 600]
[ivs]
H = [28, 31]
A = [28, 31]
B = [28, 31]
C = [28, 31]
D = [28, 31]
S = [28, 31]
"""

QUIET = ["--force", "--quiet"]
SEARCH_SHORT = ["search", "short.toml", "-o", "o.txt", "-j", "2"] + QUIET
SEARCH_LONG = ["search", "long.toml", "-o", "o.txt", "-j", "1", "--sieve", "never"] + QUIET
SHARDS = ["s1.txt", "s2.txt", "s3.txt"]


class Command:
    """A command, the state of the folder it starts from (made by `before`,
    a list of argument lists; "kill-mid" before one kills it at its last
    checkpoint record) and the resume a user runs after a kill where a
    journal is there (`resume`; None for a merge, which is run again)."""

    def __init__(self, args, before=(), resume=None):
        self.args = args
        self.before = before
        self.resume = resume

    def missing_option(self):
        """An option of the command that this tarn does not know (its rows are skipped)."""
        usage = subprocess.run([TARN, self.args[0], "--help"], capture_output=True, text=True).stdout
        return next((a for a in self.args if a.startswith("--") and a not in usage), None)

    def next_step(self, folder):
        if self.resume and os.path.exists(os.path.join(folder, "o.txt.journal")):
            return self.resume
        return self.args


def shards(more=()):
    return [["search", "short.toml", "-o", s, "--shard", f"{k}/3", "-j", "2"] + QUIET + list(more)
            for k, s in enumerate(SHARDS, 1)]


# After a kill a user runs the same command with --resume. A search killed
# before its journal said anything (the CSV choice among it) starts again
# from what that command asks. The resume of a search killed mid-way leaves
# --format csv out: a run whose journal says it writes a CSV finishes it on
# resume all the same.
COMMANDS = {
    "search": Command(SEARCH_SHORT, resume=SEARCH_SHORT + ["--resume"]),
    "search --format csv": Command(SEARCH_SHORT + ["--format", "csv"],
                                   resume=SEARCH_SHORT + ["--format", "csv", "--resume"]),
    "search, checkpoints": Command(SEARCH_LONG, resume=SEARCH_LONG + ["--resume"]),
    "resume": Command(SEARCH_LONG + ["--resume"], before=[["kill-mid"] + SEARCH_LONG],
                      resume=SEARCH_LONG + ["--resume"]),
    "resume of a --format csv search": Command(SEARCH_LONG + ["--resume"], before=[["kill-mid"] + SEARCH_LONG + ["--format", "csv"]],
                                   resume=SEARCH_LONG + ["--resume"]),
    "csv of a finished search": Command(SEARCH_SHORT + ["--resume", "--format", "csv"], before=[SEARCH_SHORT],
                                        resume=SEARCH_SHORT + ["--resume", "--format", "csv"]),
    "merge": Command(["merge", "o.txt"] + SHARDS, before=shards()),
    "merge --format csv": Command(["merge", "o.txt"] + SHARDS + ["--format", "csv"], before=shards()),
    "merge --into-first": Command(["merge", "--into-first", "o.txt"] + SHARDS, before=shards()),
}

EVERY, SPREAD = "every", "spread"

# command                              system call  which of its calls on the folder's files
KILL_POINTS = [
    ("search",                            "openat",    EVERY),
    ("search",                            "ftruncate", EVERY),
    ("search",                            "write",     EVERY),
    ("search",                            "writev",    EVERY),
    ("search",                            "fdatasync", EVERY),
    ("search",                            "fsync",     EVERY),
    ("search",                            "rename",    EVERY),
    ("search",                            "close",     EVERY),
    ("search --format csv",               "openat",    EVERY),
    ("search --format csv",               "ftruncate", EVERY),
    ("search --format csv",               "write",     EVERY),
    ("search --format csv",               "writev",    EVERY),
    ("search --format csv",               "fdatasync", EVERY),
    ("search --format csv",               "fsync",     EVERY),
    ("search --format csv",               "rename",    EVERY),
    ("search --format csv",               "close",     EVERY),
    ("search, checkpoints",               "write",     SPREAD),
    ("search, checkpoints",               "writev",    SPREAD),
    ("search, checkpoints",               "fdatasync", SPREAD),
    ("resume",                            "openat",    EVERY),
    ("resume",                            "ftruncate", EVERY),
    ("resume",                            "write",     EVERY),
    ("resume",                            "writev",    EVERY),
    ("resume",                            "fdatasync", EVERY),
    ("resume",                            "close",     EVERY),
    ("resume of a --format csv search",   "openat",    EVERY),
    ("resume of a --format csv search",   "ftruncate", EVERY),
    ("resume of a --format csv search",   "write",     EVERY),
    ("resume of a --format csv search",   "writev",    EVERY),
    ("resume of a --format csv search",   "fdatasync", EVERY),
    ("resume of a --format csv search",   "fsync",     EVERY),
    ("resume of a --format csv search",   "rename",    EVERY),
    ("resume of a --format csv search",   "close",     EVERY),
    ("csv of a finished search",          "openat",    EVERY),
    ("csv of a finished search",          "write",     EVERY),
    ("csv of a finished search",          "fdatasync", EVERY),
    ("csv of a finished search",          "fsync",     EVERY),
    ("csv of a finished search",          "rename",    EVERY),
    ("csv of a finished search",          "close",     EVERY),
    ("merge",                             "openat",    EVERY),
    ("merge",                             "ftruncate", EVERY),
    ("merge",                             "write",     EVERY),
    ("merge",                             "fdatasync", EVERY),
    ("merge",                             "fsync",     EVERY),
    ("merge",                             "rename",    EVERY),
    ("merge",                             "close",     EVERY),
    ("merge --format csv",                "openat",    SPREAD),
    ("merge --format csv",                "close",     SPREAD),
    ("merge --format csv",                "write",     EVERY),
    ("merge --format csv",                "fdatasync", EVERY),
    ("merge --format csv",                "fsync",     EVERY),
    ("merge --format csv",                "rename",    EVERY),
    ("merge --into-first",                "openat",    EVERY),
    ("merge --into-first",                "ftruncate", EVERY),
    ("merge --into-first",                "write",     EVERY),
    ("merge --into-first",                "fdatasync", EVERY),
    ("merge --into-first",                "fsync",     EVERY),
    ("merge --into-first",                "rename",    EVERY),
    ("merge --into-first",                "close",     SPREAD),
]

# command whose journal is cut     state before the cut
TORN_JOURNALS = [
    ("resume",                   "interrupted"),
    ("search --format csv",      "finished"),
]

# The calls that act on a file, as strace names them; rename stands for the
# three forms, which the C library chooses among.
RENAMES = ["rename", "renameat", "renameat2"]
PATH_CALLS = {"openat", "open", "creat", "unlink", "unlinkat"} | set(RENAMES)
TRACED = ["openat", "write", "writev", "pwrite64", "pwritev", "ftruncate", "fsync", "fdatasync", "close"] + RENAMES

TARN = None
POINTS = 8


class Failure(Exception):
    pass


def run_tarn(folder, args, inject=None, timeout=120):
    """Runs tarn in the folder, under strace when a call is to be killed;
    returns (exit status, stderr). A kill shows as -9."""
    command = [TARN] + args
    if inject:
        syscall, n = inject
        # No --seccomp-bpf here: strace 6.1 then misses the count of when=N.
        command = ["strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + syscall,
                   "-e", f"inject={syscall}:signal=SIGKILL:when={n}"] + command
    p = subprocess.Popen(command, cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, start_new_session=True)
    try:
        _, err = p.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        p.communicate()
        raise Failure(f"tarn {' '.join(args)}: still running after {timeout} s")
    return p.returncode, err.decode(errors="replace").strip()


def trace_calls(folder, args):
    """The calls of every traced system call on the folder's files, as
    {syscall: [(name, number of the call among its thread's calls of that name), ...]}
    in order: strace counts when=N per thread and per system call, and
    kills at the first thread to reach N."""
    log = os.path.join(folder, "..", "trace.txt")
    command = ["strace", "-f", "-qq", "-y", "-o", log, "--seccomp-bpf", "-e", "trace=" + ",".join(TRACED),
               TARN] + args
    subprocess.run(command, cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=120)
    counts, calls = {}, {}
    if not os.path.exists(log):
        return calls
    line_re = re.compile(r"^(\d+)\s+(\w+)\((.*)$")
    with open(log, errors="replace") as f:
        for line in f:
            m = line_re.match(line)
            if not m or "resumed>" in line:
                continue
            thread, name, rest = m.groups()
            key = (thread, name)
            counts[key] = counts.get(key, 0) + 1
            group = calls.setdefault("rename" if name in RENAMES else name, [])
            # The same number in two threads is one kill point: the first to reach it is killed.
            if on_folder(name, rest, folder) and (name, counts[key]) not in group:
                group.append((name, counts[key]))
    os.remove(log)
    return calls


def on_folder(name, rest, folder):
    rest = re.sub(r"AT_FDCWD<[^>]*>", "AT_FDCWD", rest)
    if "<" + folder + "/" in rest or "<" + folder + ">" in rest:  # a file in it, or the folder (its sync)
        return True
    if name in PATH_CALLS:
        return any(not p.startswith("/") or p.startswith(folder + "/") for p in re.findall(r'"([^"]*)"', rest)[:2])
    return False


def chosen(calls, which):
    """Every call, or the first, the last and an even spread between."""
    if which == EVERY or len(calls) <= POINTS:
        return calls
    step = (len(calls) - 1) / (POINTS - 1)
    return [calls[round(i * step)] for i in range(POINTS)]


def snapshot(folder):
    """Every file of the folder: its bytes, or None for a journal (whose
    checkpoints depend on timing)."""
    files = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if name.endswith(".journal"):
            files[name] = None
        else:
            with open(path, "rb") as f:
                files[name] = f.read()
    return files


def differences(got, want):
    out = []
    for name in sorted(set(got) | set(want)):
        if name not in got:
            out.append(f"{name} is missing")
        elif name not in want:
            out.append(f"{name} is left behind ({len(got[name] or b'')} bytes)")
        elif got[name] != want[name]:
            g, w = got[name], want[name]
            first = next((i for i in range(min(len(g), len(w))) if g[i] != w[i]), min(len(g), len(w)))
            out.append(f"{name}: {len(g):,} bytes, the uninterrupted run's {len(w):,}; first difference at byte {first:,}")
    return out


BASES = {}
BASES_LOCK = threading.Lock()


def prepare(folder, command):
    """The folder as the command starts from: the requests, then `before`,
    made once per state and copied."""
    key = repr(command.before)
    with BASES_LOCK:
        if key not in BASES:
            base = os.path.join(os.path.dirname(folder), f"base-{len(BASES)}")
            make_base(base, command.before)
            BASES[key] = base
    shutil.copytree(BASES[key], folder)


def make_base(folder, before):
    os.makedirs(folder)
    for name, text in (("short.toml", SHORT), ("long.toml", LONG)):
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)
    for args in before:
        if args[0] == "kill-mid":
            kill_at_last_checkpoint(folder, args[1:])
        else:
            status, err = run_tarn(folder, args)
            if status != 0:
                raise Failure(f"setting up: tarn {' '.join(args)} gave exit {status}: {err}")


def kill_at_last_checkpoint(folder, args):
    """Runs the search killed as it writes its last "done" record before the
    end, so that its journal holds the checkpoints before it (an unfinished
    run of known shape); its bytes after that checkpoint are left as a kill leaves them."""
    scratch = folder + ".count"
    shutil.copytree(folder, scratch)
    journal_writes = [n for _, n in trace_journal_writes(scratch, args)]
    shutil.rmtree(scratch)
    if len(journal_writes) < 3:
        raise Failure(f"setting up: tarn {' '.join(args)} wrote {len(journal_writes)} journal records")
    # The journal's records: header, checkpoints..., finished; kill at the last checkpoint.
    status, err = run_tarn(folder, args, inject=("write", journal_writes[-2]))
    if status != -9:
        raise Failure(f"setting up: tarn {' '.join(args)} was not killed (exit {status}): {err}")


def trace_journal_writes(folder, args):
    """The writes to the journal, as (thread, number of the write in its thread)."""
    log = os.path.join(folder, "..", os.path.basename(folder) + ".trace")
    subprocess.run(["strace", "-f", "-qq", "-y", "-o", log, "--seccomp-bpf", "-e", "trace=write", TARN] + args,
                   cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=120)
    count, out = {}, []
    with open(log, errors="replace") as f:
        for line in f:
            m = re.match(r"^(\d+)\s+write\((.*)$", line)
            if not m or "resumed>" in line:
                continue
            count[m.group(1)] = count.get(m.group(1), 0) + 1
            if ".journal>" in m.group(2).split(",")[0]:
                out.append((m.group(1), count[m.group(1)]))
    os.remove(log)
    return out


def check_after(folder, command, reference, what):
    """What a user does next, then the comparison, then one more --resume of
    a search, which must change nothing."""
    problems = []
    step = command.next_step(folder)
    status, err = run_tarn(folder, step)
    what.append(f"then tarn {' '.join(step)}")
    if status != 0:
        problems.append(f"exit {status}: {err}")
    problems += differences(snapshot(folder), reference)
    if not problems and command.resume:
        status, err = run_tarn(folder, command.resume)
        if status != 0:
            problems.append(f"one more --resume: exit {status}: {err}")
        problems += [f"after one more --resume: {d}" for d in differences(snapshot(folder), reference)]
    return problems


def kill_case(work, reference, name, syscall, call, total, index):
    command = COMMANDS[name]
    folder = os.path.join(work, f"{re.sub(r'[^a-z]+', '-', name)}-{syscall}-{call[0]}-{call[1]}")
    prepare(folder, command)
    status, err = run_tarn(folder, command.args, inject=call)
    what = [f"killed at {call[0]} #{call[1]} ({index} of {total} on its files)"
            if status == -9 else f"{call[0]} #{call[1]} not reached (exit {status})"]
    problems = check_after(folder, command, reference[name], what)
    shutil.rmtree(folder)
    return f"{name} | {syscall} #{call[1]}", what, problems


def torn_case(work, reference, name, state, cut, whole):
    command = COMMANDS[name]
    folder = os.path.join(work, f"torn-{re.sub(r'[^a-z]+', '-', name)}-{cut}")
    if state == "interrupted":
        prepare(folder, command)
    else:
        prepare(folder, Command(command.args, before=[command.args]))
    journal = os.path.join(folder, "o.txt.journal")
    size = os.path.getsize(journal)
    os.truncate(journal, size - cut)
    what = [f"{state} journal's last record ({whole} bytes) cut by {cut}"]
    problems = check_after(folder, Command(command.resume, resume=command.resume), reference[name], what)
    shutil.rmtree(folder)
    return f"{name} | journal cut by {cut} of {whole}", what, problems


def last_record_length(folder, name, state):
    """The length of the last record of the journal the torn case starts from."""
    command = COMMANDS[name]
    scratch = os.path.join(folder, f"record-{re.sub(r'[^a-z]+', '-', name)}")
    prepare(scratch, command if state == "interrupted" else Command(command.args, before=[command.args]))
    with open(os.path.join(scratch, "o.txt.journal"), "rb") as f:
        records = f.read().split(b"\n")
    shutil.rmtree(scratch)
    return len(records[-2]) + 1  # the text after the last-but-one newline, and its newline


def references(work):
    """Each command's files after an uninterrupted run from its start."""
    out = {}
    for name, command in COMMANDS.items():
        if missing := command.missing_option():
            print(f"  {name}: skipped, this tarn has no {missing}")
            continue
        folder = os.path.join(work, "reference-" + re.sub(r"[^a-z]+", "-", name))
        prepare(folder, command)
        status, err = run_tarn(folder, command.args)
        if status != 0:
            raise Failure(f"uninterrupted: tarn {' '.join(command.args)}: exit {status}: {err}")
        out[name] = snapshot(folder)
        shutil.rmtree(folder)
    return out


def plan(work, reference, only):
    cases = []
    for name, syscall, which in KILL_POINTS:
        if (only and not re.search(only, name)) or name not in reference:
            continue
        folder = os.path.join(work, "count-" + re.sub(r"[^a-z]+", "-", name) + "-" + syscall)
        command = COMMANDS[name]
        prepare(folder, command)
        traced = trace_calls(folder, command.args)
        if not any(traced.values()):
            raise Failure(f"strace saw no call of tarn {' '.join(command.args)} on its files: can it trace here?")
        calls = traced.get(syscall, [])
        shutil.rmtree(folder)
        picked = chosen(calls, which)
        print(f"  {name:26} {syscall:10} {len(calls):3} calls on its files, {len(picked)} killed", flush=True)
        for call in picked:
            cases.append((kill_case, (name, syscall, call, len(calls), calls.index(call) + 1)))
    for name, state in TORN_JOURNALS:
        if only and not re.search(only, name):
            continue
        whole = last_record_length(work, name, state)
        print(f"  {name:26} journal    {state}, last record {whole} bytes: cut by 1 to {whole}", flush=True)
        cases += [(torn_case, (name, state, cut, whole)) for cut in range(1, whole + 1)]
    return cases


def main():
    global TARN, POINTS
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tarn", required=True)
    parser.add_argument("--only", help="the rows whose command matches this regular expression")
    parser.add_argument("--keep", action="store_true", help="keep the scratch folder")
    options = parser.parse_args()
    TARN = os.path.abspath(options.tarn)
    POINTS = int(os.environ.get("TARN_CRASH_POINTS", "8"))
    jobs = int(os.environ.get("TARN_CRASH_JOBS", "2"))
    if not shutil.which("strace"):
        sys.exit("crash points: strace is needed (apt-get install strace)")
    work = tempfile.mkdtemp(prefix="tarn-crash.")
    try:
        return run_all(work, options.only, jobs)
    except Failure as e:
        print(f"crash points: FAILED: {e}")
        return 1
    finally:
        if options.keep:
            print("scratch folder kept:", work)
        else:
            shutil.rmtree(work, ignore_errors=True)


def run_all(work, only, jobs):
    reference = references(work)
    print("kill points:", flush=True)
    cases = plan(work, reference, only)
    failures, by_row, kills, not_reached = 0, {}, 0, 0
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        futures = [pool.submit(f, work, reference, *args) for f, args in cases]
        for future in futures:
            try:
                label, what, problems = future.result()
            except Failure as e:
                label, what, problems = "setting up", [], [str(e)]
            if what and what[0].startswith("killed at "):
                kills += 1
            elif what and " not reached " in what[0]:
                not_reached += 1
            if problems:
                failures += 1
                row, _, point = label.rpartition(" #") if " #" in label else (label, "", "")
                by_row.setdefault(row, []).append("#" + point if point else "")
                print(f"FAIL {label}: {'; '.join(what)}", flush=True)
                for p in problems:
                    print("     " + p.replace("\n", "\n       "), flush=True)
    for row, points in by_row.items():
        print(f"failed: {row} {' '.join(points)}".rstrip())
    if not_reached:
        print(f"{not_reached} calls not reached: those runs made fewer calls than the traced one")
    print(f"crash points: {len(cases)} cases, {kills} killed, {failures} failed")
    if not_reached and not kills:
        print("crash points: FAILED: no run was killed (can strace inject here?)")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
