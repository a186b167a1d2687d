"""Starts `tarn serve` on a free loopback port with a data folder of its own,
for the API test and the browser test, and stops it by its process id."""
import http.client
import json
import os
import re
import signal
import socket
import subprocess
import time


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class TarnServer:
    def __init__(self, tarn, data_dir, threads=2, port=None, launcher=(), extra=(), env=None):
        """`launcher`: what runs `tarn` (("wine",) for tarn.exe); SIGINT
        reaches the program through it. `extra`: more options of `tarn
        serve`; `env`: its environment (None: this one's)."""
        self.tarn, self.data_dir, self.threads, self.launcher = tarn, data_dir, threads, list(launcher)
        self.extra, self.env = list(extra), env
        self.port = port or free_port()
        self.process = None
        self.url = self.token = None
        self.errors = ""  # what it wrote on stderr, once it ended

    def start(self):
        self.process = subprocess.Popen(
            self.launcher + [self.tarn, "serve", "--port", str(self.port), "--data", self.data_dir, "--threads", str(self.threads)]
            + self.extra,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=self.env)
        line = self.process.stdout.readline()
        match = re.search(r"(http://\S+)", line)
        if not match:
            self.process.kill()
            raise RuntimeError("tarn serve printed no address: " + line + self.process.stderr.read())
        self.url = match.group(1)
        self.token = re.search(r"#token=([0-9a-f]+)$", self.url).group(1)
        return self

    def kill(self):
        """Ends the server as a crash or a power cut would: SIGKILL. Returns
        what it wrote on stderr."""
        self.process.kill()
        self.process.wait()
        process, self.process = self.process, None
        self.errors = process.stderr.read()
        process.stdout.close()
        process.stderr.close()
        return self.errors

    def stop(self):
        """Ends the server as Ctrl-C does; raises when it did not end cleanly
        (a crash, or a sanitizer's report at exit)."""
        if self.process and self.process.poll() is None:
            os.kill(self.process.pid, signal.SIGINT)
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                os.kill(self.process.pid, signal.SIGKILL)
                self.process.wait()
        process, self.process = self.process, None
        if process:
            self.errors = process.stderr.read()
            process.stdout.close()
            process.stderr.close()
            if process.returncode != 0:
                raise RuntimeError(f"tarn serve ended with status {process.returncode}: {self.errors}")

    def request(self, method, path, body=None, headers=None, token=True, host=None, timeout=30):
        """One request on a fresh connection: (status, headers, body bytes)."""
        h = {"Host": f"127.0.0.1:{self.port}" if host is None else host}
        if token:
            h["X-Tarn-Token"] = self.token
        if body is not None and not isinstance(body, (bytes, str)):
            body = json.dumps(body)
            h["Content-Type"] = "application/json"
        h.update(headers or {})
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            c.request(method, path, body=body, headers=h)
            r = c.getresponse()
            return r.status, dict(r.getheaders()), r.read()
        finally:
            c.close()

    def json(self, method, path, body=None, **kw):
        status, _, data = self.request(method, path, body, **kw)
        return status, json.loads(data) if data else None

    def jobs(self):
        return self.json("GET", "/api/jobs")[1]

    def job(self, job_id):
        return next((j for j in self.jobs() if j["id"] == job_id), None)

    def wait_for(self, job_id, predicate, seconds=120):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            j = self.job(job_id)
            if j and predicate(j):
                return j
            time.sleep(0.1)
        raise AssertionError(f"job {job_id} did not get there: {self.job(job_id)}")

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()


def tarn_search(tarn, request_toml_path, output):
    """The bytes `tarn search` writes for a request."""
    subprocess.run([tarn, "search", request_toml_path, "--output", output, "--quiet"], check=True)
    with open(output, "rb") as f:
        return f.read()


def long_search(timer0_values=256):
    """A search of a whole day that finds few lines: each seed tests all 619
    IV frames for four values of 31. About a million seeds a second on one
    thread, 86,400 seeds a Timer0 value: 256 values take some 20 s on one
    thread and write about 14,000 lines, long enough to stop mid-way."""
    return f"""mode = "iv"

[dates]
from = 2013-01-02

[time]
hours = [0, 23]
minutes = [0, 59]
seconds = [0, 59]

[timer0]
range = [0xC00, 0x{0xC00 + timer0_values - 1:X}]

[message]
word5_high = 0x60
word6 = 0x1234
word7 = 0x56789ABC

[frames]
range = [0, 618]

[ivs]
H = 31
A = 31
B = 31
C = 31
"""
