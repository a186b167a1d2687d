"""tarn.exe serve under Wine against the Linux tarn: the API refuses a
request without the token (or with a foreign Host) and answers with it, a
small search submitted through it (into a data folder with a non-ASCII
name) gives the bytes of the Linux `tarn
search`, its table and CSV hold every line, and Ctrl-C (sent by
send-console-stop.exe once this script writes its trigger file) ends the
server with status 0; `--open` hands the page's address, token and all, to
the browser the shell starts.

    python3 tests/windows/serve_check.py --exe build-win64/tools/tarn/tarn.exe \\
        --stopper build-win64/tests/windows/send-console-stop.exe \\
        --tarn build/tools/tarn/tarn --examples examples --scratch DIR
"""
import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web"))
from tarn_server import TarnServer, tarn_search  # noqa: E402


def check(condition, what):
    if not condition:
        raise SystemExit("windows-serve: " + what)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--stopper", required=True)
    parser.add_argument("--tarn", required=True)
    parser.add_argument("--examples", required=True)
    parser.add_argument("--scratch", required=True)
    args = parser.parse_args()
    with open(os.path.join(args.examples, "iv.toml")) as f:
        request = f.read()
    expected = tarn_search(args.tarn, os.path.join(args.examples, "iv.toml"), os.path.join(args.scratch, "iv.linux.txt"))

    trigger = os.path.join(args.scratch, "serve-stop")
    # A data folder with a non-ASCII name: every path under it is made from UTF-8.
    data = os.path.join(args.scratch, "serve-données-検索")
    server = TarnServer(args.exe, data, threads=2,
                        launcher=("wine", args.stopper, "c", trigger, "1"))
    server.start()
    try:
        check(server.request("GET", "/api/jobs", token=False)[0] == 401, "a request without the token was not refused")
        check(server.request("GET", "/api/jobs", host="evil.example")[0] == 403, "a foreign Host was not refused")
        status, jobs = server.json("GET", "/api/jobs")
        check(status == 200 and jobs == [], f"the job list with the token: {status} {jobs}")
        status, body = server.json("POST", "/api/jobs", {"toml": request})
        check(status == 201, f"the search was not taken: {status} {body}")
        job = server.wait_for(body["id"], lambda j: j["state"] in ("finished", "failed"), 60)
        check(job["state"] == "finished", f"the search ended {job}")
        check(os.path.isfile(os.path.join(data, "jobs", job["id"], "result.txt")), "no result.txt in the data folder")
        status, _, data = server.request("GET", f"/api/jobs/{job['id']}/result.txt")
        check(status == 200 and data == expected,
              f"result.txt: status {status}, {len(data)} bytes, the Linux tarn's {len(expected)}")
        # The side files of the results table and the CSV, written on Windows.
        lines = expected.count(b"\r\n") - 1  # less the header
        for _ in range(100):
            status, table = server.json("POST", f"/api/jobs/{job['id']}/table", {"limit": 1000})
            if status != 200 or table["index"]["complete"]:
                break
            time.sleep(0.1)
        check(status == 200 and table["matches"] == lines, f"the table: {status} {table.get('matches')} of {lines} lines")
        status, _, csv = server.request("GET", f"/api/jobs/{job['id']}/result.csv")
        csv_lines = csv.count(b"\r\n")
        check(status == 200 and csv.startswith(b"\xef\xbb\xbf") and csv_lines == lines + 1,
              f"result.csv: status {status}, {csv_lines} lines")
        with open(trigger, "w") as f:
            f.write("stop")  # the stopper sends Ctrl-C
        try:
            server.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            pass  # stop() kills it and reports
    finally:
        server.stop()  # raises unless the server ended with status 0
    check_open(args.exe, args.stopper, args.scratch)
    print("windows-serve: tarn.exe serve refused, answered and gave the Linux bytes; Ctrl-C ended it;"
          " --open handed the browser its address")


def check_open(exe, stopper, scratch):
    """`--open` asks the shell for the default browser. Wine's shell hands an
    http address to xdg-open: a stand-in for it, first on PATH, records the
    address instead of starting a browser."""
    bin_dir = os.path.join(scratch, "open-bin")
    opened = os.path.join(scratch, "opened.txt")
    os.makedirs(bin_dir, exist_ok=True)
    stand_in = os.path.join(bin_dir, "xdg-open")
    with open(stand_in, "w") as f:
        f.write('#!/bin/sh\nprintf "%s\\n" "$1" >> "' + opened + '"\n')
    os.chmod(stand_in, 0o755)
    env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""))
    trigger = os.path.join(scratch, "serve-open-stop")
    server = TarnServer(exe, os.path.join(scratch, "serve-open"), threads=1,
                        launcher=("wine", stopper, "c", trigger, "1"), extra=("--open",), env=env)
    server.start()
    try:
        for _ in range(300):
            if os.path.exists(opened):
                break
            time.sleep(0.1)
        check(os.path.exists(opened), "--open started no browser")
        with open(opened) as f:
            address = f.read().strip()
        check(address == server.url, f"--open opened {address!r}, not {server.url!r}")
        # The token rides in the fragment, which no browser sends: the page
        # itself opens without it.
        path = address[len(f"http://127.0.0.1:{server.port}"):]
        check(path == "/#token=" + server.token, f"--open opened {address!r}")
        status, headers, _ = server.request("GET", "/", token=False)
        check(status == 200 and "Set-Cookie" not in headers, f"the page answered {status} {headers}")
        with open(trigger, "w") as f:
            f.write("stop")
        try:
            server.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            pass
    finally:
        server.stop()


if __name__ == "__main__":
    main()
