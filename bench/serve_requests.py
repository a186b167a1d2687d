"""Requests a second that `tarn serve` answers on loopback, in three shapes:
one kept-alive connection, a fresh connection per request, and many
clients at once; plus downloads of a small result file. The client is
Python's http.client, which bounds the rates it can see. Starts its own server
on a free port in a scratch data folder and stops it by its process id.

    python3 bench/serve_requests.py --tarn build/tools/tarn/tarn [--examples examples]

Numbers of one run on a shared machine: compare two builds in one run
(--tarn twice), never across runs.
"""
import argparse
import http.client
import os
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
from tarn_server import TarnServer  # noqa: E402

REQUESTS = 2000
CLIENTS = 16


def kept_alive(server, count, path="/api/jobs"):
    headers = {"Host": f"127.0.0.1:{server.port}", "X-Tarn-Token": server.token}
    c = http.client.HTTPConnection("127.0.0.1", server.port, timeout=30)
    for _ in range(count):
        c.request("GET", path, headers=headers)
        r = c.getresponse()
        r.read()
        assert r.status == 200, r.status
    c.close()


def fresh_connections(server, count):
    for _ in range(count):
        assert server.request("GET", "/api/jobs")[0] == 200


def many_clients(server, count):
    threads = [threading.Thread(target=kept_alive, args=(server, count // CLIENTS)) for _ in range(CLIENTS)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()


def rate(what, count, unit, run):
    began = time.perf_counter()
    run()
    seconds = time.perf_counter() - began
    print(f"  {what:<36} {count / seconds:12,.0f} {unit}/s")


def measure(tarn, examples):
    with tempfile.TemporaryDirectory() as folder, TarnServer(tarn, os.path.join(folder, "data")) as s:
        with open(os.path.join(examples, "typical.toml")) as f:
            _, body = s.json("POST", "/api/jobs", {"toml": f.read()})
        s.wait_for(body["id"], lambda j: j["state"] == "finished")
        size = len(s.request("GET", f"/api/jobs/{body['id']}/result.txt")[2])
        print(tarn)
        rate("one kept-alive connection", REQUESTS, "requests", lambda: kept_alive(s, REQUESTS))
        rate("a fresh connection each", REQUESTS, "requests", lambda: fresh_connections(s, REQUESTS))
        rate(f"{CLIENTS} clients at once, kept alive", REQUESTS, "requests", lambda: many_clients(s, REQUESTS))
        downloads = 200
        rate(f"downloads of result.txt ({size:,} B)", downloads, "downloads",
             lambda: kept_alive(s, downloads, f"/api/jobs/{body['id']}/result.txt"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tarn", action="append", required=True)
    parser.add_argument("--examples", default=os.path.join(os.path.dirname(__file__), "..", "examples"))
    args = parser.parse_args()
    for tarn in args.tarn:
        measure(os.path.abspath(tarn), os.path.abspath(args.examples))


if __name__ == "__main__":
    main()
