"""The API of `tarn serve` without a browser: what it refuses (token, Host,
Origin, limits, path tricks), what it serves (the bytes of `tarn search`),
and what it survives (clients that disconnect mid-stream, slow clients, a
thousand concurrent status requests during a search).

    python3 tests/web/api_test.py --tarn build/tools/tarn/tarn
"""
import argparse
import http.client
import json
import os
import re
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tarn_server import TarnServer, long_search, tarn_search  # noqa: E402

TARN = None
EXAMPLES = None
LONG = long_search(128)


def example(mode):
    with open(os.path.join(EXAMPLES, mode + ".toml")) as f:
        return f.read()


class ServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.server = TarnServer(TARN, os.path.join(cls.folder.name, "data"), threads=1).start()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        cls.folder.cleanup()

    def submit(self, toml, **extra):
        status, body = self.server.json("POST", "/api/jobs", dict(toml=toml, **extra))
        self.assertEqual(status, 201, body)
        return body["id"]

    def finished(self, job_id, seconds=120):
        return self.server.wait_for(job_id, lambda j: j["state"] in ("finished", "failed"), seconds)

    def reference(self, toml, name):
        path = os.path.join(self.folder.name, name + ".toml")
        with open(path, "w") as f:
            f.write(toml)
        return tarn_search(TARN, path, os.path.join(self.folder.name, name + ".txt"))


class Refusals(ServerTest):
    def test_token_is_needed_on_every_route(self):
        s = self.server
        for method, path in [("GET", "/api/jobs"), ("GET", "/api/fields"), ("POST", "/api/check"), ("POST", "/api/tickets"),
                             ("GET", "/api/events"), ("DELETE", "/api/jobs/0123456789abcdef")]:
            for refused in [{}, {"X-Tarn-Token": "0" * 32}, {"Authorization": "Bearer " + "0" * 32},
                            {"Authorization": s.token}, {"X-Tarn-Token": s.token[:-1]},
                            # A cookie opens nothing, not even with the right token
                            # under the name a server of this port once gave it.
                            {"Cookie": f"tarn_token_{s.port}=" + s.token}, {"Cookie": "tarn_token=" + s.token}]:
                self.assertEqual(s.request(method, path, token=False, headers=refused)[0], 401, (path, refused))
        self.assertEqual(s.request("GET", "/api/jobs", token=False, headers={"Authorization": "Bearer " + s.token})[0], 200)

    def test_the_page_opens_without_the_token_and_gives_none_away(self):
        s = self.server
        self.assertIn(f"http://127.0.0.1:{s.port}/#token=", s.url)  # the fragment: never sent to a server
        for path in ["/", "/?token=" + s.token, "/page/app.js", "/page/auth.js"]:
            status, headers, page = s.request("GET", path, token=False)
            self.assertEqual(status, 200, path)
            self.assertNotIn("Set-Cookie", headers)
            self.assertEqual(headers["Referrer-Policy"], "no-referrer")
            self.assertNotIn(s.token.encode(), page)

    def test_tickets_open_one_stream_or_download_once(self):
        s = self.server
        ticket = lambda path, **kw: s.json("POST", "/api/tickets", {"path": path}, **kw)
        self.assertEqual(ticket("/api/events", token=False)[0], 401)
        for path in ["/api/jobs", "/api/tickets", "/api/events?x=1", "/api/jobs/0123456789abcdef/table", "/"]:
            self.assertEqual(ticket(path)[0], 400, path)
        status, body = ticket("/api/events")
        self.assertEqual(status, 200)
        events = "/api/events?ticket=" + body["ticket"]
        self.assertEqual(s.request("GET", "/api/jobs?ticket=" + body["ticket"], token=False)[0], 401)  # another path
        self.assertEqual(s.request("GET", events, token=False)[0], 401)  # used up by the try above
        events = "/api/events?ticket=" + ticket("/api/events")[1]["ticket"]
        c = http.client.HTTPConnection("127.0.0.1", s.port, timeout=20)
        c.request("GET", events, headers={"Host": f"127.0.0.1:{s.port}"})
        r = c.getresponse()
        self.assertEqual(r.status, 200)
        self.assertIsNotNone(read_event(r))
        c.close()
        self.assertEqual(s.request("GET", events, token=False)[0], 401)  # once only

    def test_host_must_name_this_server(self):
        s = self.server
        for host in ["evil.example", f"evil.example:{s.port}", f"127.0.0.1:{s.port + 1}", f"127.0.0.2:{s.port}", ""]:
            self.assertEqual(s.request("GET", "/api/jobs", host=host)[0], 403, host)
        for host in [f"127.0.0.1:{s.port}", f"localhost:{s.port}", f"[::1]:{s.port}"]:
            self.assertEqual(s.request("GET", "/api/jobs", host=host)[0], 200, host)

    def test_origin_of_another_site_is_refused(self):
        s = self.server
        body = {"toml": example("iv")}
        for origin in ["http://evil.example", "null", f"https://127.0.0.1:{s.port}", f"http://127.0.0.1:{s.port}.evil"]:
            self.assertEqual(s.request("POST", "/api/check", body, headers={"Origin": origin})[0], 403, origin)
        self.assertEqual(s.request("POST", "/api/check", body, headers={"Origin": f"http://127.0.0.1:{s.port}"})[0], 200)

    def test_sizes_and_shapes_are_limited(self):
        s = self.server
        self.assertEqual(s.request("POST", "/api/check", {"toml": "#" * (2 << 20)})[0], 413)
        self.assertEqual(s.request("GET", "/api/jobs?x=" + "a" * 5000)[0], 414)
        self.assertEqual(s.request("POST", "/api/check", "{not json")[0], 400)
        self.assertEqual(s.request("POST", "/api/check", {"toml": 5})[0], 400)
        self.assertEqual(s.request("POST", "/api/jobs", [1, 2])[0], 400)
        self.assertEqual(s.request("POST", "/api/jobs", {"toml": example("iv"), "force": "yes"})[0], 400)

    def raw(self, data, read_all=False):
        """Sends bytes as they are on a connection of their own; the status
        line of the answer (every answer's, with read_all)."""
        with socket.create_connection(("127.0.0.1", self.server.port), timeout=20) as c:
            c.sendall(data)
            c.shutdown(socket.SHUT_WR)
            answer = b""
            while chunk := c.recv(65536):
                answer += chunk
        lines = [line for line in answer.split(b"\r\n") if line.startswith(b"HTTP/1.1 ")]
        return lines if read_all else (lines[0] if lines else answer)

    def test_what_the_transport_refuses_before_any_route(self):
        s = self.server
        head = f"Host: 127.0.0.1:{s.port}\r\nX-Tarn-Token: {s.token}\r\n"
        chunked = "Transfer-Encoding: chunked\r\n\r\n" + ("100000\r\n" + "#" * 0x100000 + "\r\n") * 2 + "0\r\n\r\n"
        for request, expected in [
            # A target past the header limit is still "too long", not a bad header.
            ("GET /api/jobs?x=" + "a" * 40000 + f" HTTP/1.1\r\n{head}\r\n", b"HTTP/1.1 414"),
            (f"GET /api/jobs HTTP/1.1\r\n{head}X-Padding: " + "a" * 40000 + "\r\n\r\n", b"HTTP/1.1 431"),
            # A body over the limit without a length, read as it comes.
            (f"POST /api/check HTTP/1.1\r\n{head}" + chunked, b"HTTP/1.1 413"),
            ("NOT A REQUEST\r\n\r\n", b"HTTP/1.1 400"),
        ]:
            self.assertTrue(self.raw(request.encode()).startswith(expected), (request[:40], expected))
        # A client that waits for leave to send its body gets it, then the answer.
        body = json.dumps({"toml": example("iv")})
        answers = self.raw((f"POST /api/check HTTP/1.1\r\n{head}Expect: 100-continue\r\nContent-Length: {len(body)}\r\n"
                            f"Connection: close\r\n\r\n{body}").encode(), read_all=True)
        self.assertEqual([a[:12] for a in answers], [b"HTTP/1.1 100", b"HTTP/1.1 200"])

    def test_the_port_is_held_alone(self):
        # A second server asked for this one's port is refused, not let in beside it.
        with tempfile.TemporaryDirectory() as folder:
            second = subprocess.run([TARN, "serve", "--port", str(self.server.port), "--data", folder],
                                    capture_output=True, text=True, timeout=30)
        self.assertEqual(second.returncode, 1, second.stderr)
        self.assertIn(f"cannot listen on 127.0.0.1 port {self.server.port}", second.stderr)
        self.assertEqual(self.server.request("GET", "/api/jobs")[0], 200)

    def test_paths_from_the_client_are_never_opened(self):
        s = self.server
        secret = os.path.join(self.folder.name, "secret.txt")
        with open(secret, "w") as f:
            f.write("not for the web")
        tricks = ["/api/jobs/../../secret.txt/result.txt", "/api/jobs/%2e%2e%2f%2e%2e%2fsecret.txt/result.txt",
                  "/api/jobs/..%2F..%2Fsecret.txt/request.toml", "/api/jobs/0123456789ABCDEF/result.txt",
                  "/api/jobs/0123456789abcdef/result.txt", "/api/jobs/0123456789abcde/result.csv",
                  "/page/../CMakeLists.txt", "/page/%2e%2e/index.html", "/page/app.js%00.txt"]
        for path in tricks:
            status, _, body = s.request("GET", path)
            self.assertIn(status, (400, 404), path)
            self.assertNotIn(b"not for the web", body)
        for path in ["/api/jobs/..", "/api/jobs/%2e%2e", "/api/jobs/0123456789abcdef"]:
            self.assertIn(s.request("DELETE", path)[0], (400, 404), path)
        self.assertTrue(os.path.exists(secret))
        self.assertTrue(os.path.isdir(os.path.join(self.folder.name, "data", "jobs")))


class Requests(ServerTest):
    def test_check_names_the_field_and_start_refuses_it(self):
        bad = example("iv").replace("hours = 15", "hours = [0, 25]")
        status, body = self.server.json("POST", "/api/check", {"toml": bad})
        self.assertEqual(status, 200)
        self.assertFalse(body["ok"])
        self.assertEqual(body["field"], "time.hours")
        self.assertIn("0 to 23", body["message"])
        status, body = self.server.json("POST", "/api/jobs", {"toml": bad})
        self.assertEqual(status, 422)
        self.assertEqual(body["field"], "time.hours")

    def test_estimate_and_limits_before_start(self):
        status, body = self.server.json("POST", "/api/check", {"toml": example("iv")})
        self.assertTrue(body["ok"])
        self.assertEqual(body["size"]["seeds"], 10800)
        self.assertEqual(body["estimate"]["lines"], 27)  # the sample was the whole search
        self.assertEqual(body["over"], [])
        huge = example("iv").replace("from = 2013-01-02", "from = 2000-01-01\nto = 2099-12-31")
        huge = huge.replace("hours = 15", "hours = [0, 23]").replace("[0xC79, 0xC7B]", "[0, 0xFFFF]")
        status, body = self.server.json("POST", "/api/check", {"toml": huge})
        self.assertTrue(body["ok"])
        self.assertEqual(len(body["over"]), 2, body["over"])
        self.assertEqual(self.server.json("POST", "/api/jobs", {"toml": huge})[0], 422)

    def test_fields_and_examples_describe_every_mode(self):
        _, fields = self.server.json("GET", "/api/fields")
        _, examples = self.server.json("GET", "/api/examples")
        modes = [m["name"] for m in fields["modes"]]
        self.assertEqual(modes, ["iv", "iv-pid", "window", "pattern", "shuffle", "lcg-iv", "inheritance"])
        self.assertTrue({e["mode"] for e in examples} >= set(modes))
        _, body = self.server.json("POST", "/api/parse", {"toml": example("inheritance")})
        self.assertEqual((body["ok"], body["mode"]), (True, "inheritance"))
        self.assertEqual(body["values"]["inheritance"]["first_parent"], [31, 31, 31, 0, 0, 0])

    def test_import_and_check_refuse_what_tarn_check_refuses_beside_its_field(self):
        iv = example("iv")
        # The request, the field the form marks, the message without a line number.
        rows = [
            (iv.replace("hours = 15", "hour = 15"), "time.hours", "time.hour: unknown field; did you mean time.hours?"),
            (iv.replace("[time]", "[tine]"), "time", "[tine]: unknown section; did you mean [time]?"),
            (iv + "\n[window]\nlast_advance = 5\n", "window", "[window] is not read by mode = \"iv\""),
            (iv.replace('mode = "iv"', 'mode = "ivv"'), "mode", 'mode = "ivv": needs one of "iv"'),
            (iv.replace("[0xC79, 0xC7B]", "[zzz, 0xC7B]"), "timer0.range", "timer0.range = [zzz, 0xC7B]: "),
            (iv.replace("hours = 15", "hours = 1 5"), "time.hours", "time.hours = 1 5: "),
        ]
        path = os.path.join(self.folder.name, "refused.toml")
        for toml, field, text in rows:
            with open(path, "w") as f:
                f.write(toml)
            cli = subprocess.run([TARN, "check", path], capture_output=True, text=True)
            self.assertEqual(cli.returncode, 2, field)
            said = cli.stderr.strip().removeprefix("tarn: " + path + ": ")
            for route in ("/api/parse", "/api/check"):
                status, body = self.server.json("POST", route, {"toml": toml})
                self.assertEqual(status, 422 if route == "/api/parse" else 200, (route, field))
                self.assertEqual((body["ok"], body["field"], body["message"]), (False, field, said), route)
                self.assertTrue(body["fieldMessage"].startswith(text), body["fieldMessage"])
                self.assertNotIn("line", body["fieldMessage"])
                self.assertEqual("line" in body, said.startswith("line "), route)
        self.assertEqual(self.server.json("POST", "/api/parse", {"toml": "x = ["})[0], 422)


class Jobs(ServerTest):
    def test_downloads_are_the_bytes_of_tarn_search(self):
        for mode in ["iv", "shuffle", "inheritance"]:
            job_id = self.submit(example(mode))
            self.assertEqual(self.finished(job_id)["state"], "finished")
            expected = self.reference(example(mode), mode)
            status, headers, data = self.server.request("GET", f"/api/jobs/{job_id}/result.txt")
            self.assertEqual(status, 200)
            self.assertIn("attachment", headers["Content-Disposition"])
            self.assertEqual(data, expected, mode)
            status, _, csv = self.server.request("GET", f"/api/jobs/{job_id}/result.csv")
            self.assertEqual(status, 200)
            self.assertTrue(csv.startswith(b"\xef\xbb\xbf"))
            self.assertFalse(csv[3:].startswith(b"\xef\xbb\xbf"))  # one mark only
            self.assertEqual(csv.count(b"\r\n"), expected.count(b"\r\n"))
            self.assertEqual(self.server.request("GET", f"/api/jobs/{job_id}/request.toml")[2].decode(), example(mode))

    def test_table_pages_sorts_and_filters_the_whole_file(self):
        job_id = self.submit(example("iv"))
        self.finished(job_id)
        table = lambda **q: self.server.json("POST", f"/api/jobs/{job_id}/table", q)[1]
        deadline = time.monotonic() + 30
        while not table()["index"]["complete"] and time.monotonic() < deadline:
            time.sleep(0.1)
        whole = table(limit=1000)
        self.assertEqual(whole["matches"], 27)
        # The job list's summary: the job's request as the form reads it.
        _, summary = self.server.json("GET", f"/api/jobs/{job_id}/request.json")
        self.assertEqual((summary["mode"], summary["values"]["dates"], summary["values"]["time"]["hours"]),
                         ("iv", {"from": "2013-01-02"}, 15))
        names = [c["ja"] for c in whole["columns"]]
        self.assertEqual(names[:7], ["年", "月", "日", "時", "分", "秒", "Timer0"])
        self.assertEqual(whole["columns"][names.index("めざパ")]["en"], "hidden_power")
        self.assertEqual(whole["rows"][0]["fields"][names.index("めざパ")], "じめん")  # decoded Shift-JIS
        self.assertEqual(table(limit=1, english=True)["rows"][0]["fields"][names.index("めざパ")], "Ground")
        h = names.index("H")
        page = table(sort=h, descending=True, offset=10, limit=5)
        ordered = sorted(whole["rows"], key=lambda r: (-int(r["fields"][h]), r["row"]))
        self.assertEqual([r["row"] for r in page["rows"]], [r["row"] for r in ordered[10:15]])
        t0 = names.index("Timer0")
        hit = table(filters=[{"column": t0, "equals": "c7a"}, {"column": "time", "min": "15:10:00"}], limit=1000)
        expected = [r for r in whole["rows"] if r["fields"][t0] == "c7a" and int(r["fields"][4]) >= 10]
        self.assertEqual([r["row"] for r in hit["rows"]], [r["row"] for r in expected])
        self.assertEqual(hit["matches"], len(expected))
        for bad in [{"sort": 99}, {"limit": 5000}, {"filters": [{"column": "date", "min": "yesterday"}]},
                    {"sort": 0, "offset": 2_000_000}, {"offset": "x"}, {"filters": [{"column": 0, "min": [1]}]}, {"english": 1}]:
            self.assertEqual(self.server.request("POST", f"/api/jobs/{job_id}/table", bad)[0], 400, bad)
        _, plots = self.server.json("GET", f"/api/jobs/{job_id}/plots")
        self.assertEqual(dict(plots["perTimer0"]), {"c79": 6, "c7a": 11, "c7b": 10})
        self.assertEqual(plots["perHour"][15], 27)
        power = next(v for v in plots["values"] if v["ja"] == "めざパ")
        self.assertEqual(sum(n for _, n in power["counts"]), 27)
        self.assertIn("じめん", dict(power["counts"]))
        _, english = self.server.json("GET", f"/api/jobs/{job_id}/plots?lang=en")
        power = next(v for v in english["values"] if v["ja"] == "めざパ")
        self.assertIn("Ground", dict(power["counts"]))
        self.assertFalse(english["filtered"])

        # The plots and the CSV of the filtered rows follow a filter.
        only = [r for r in whole["rows"] if r["fields"][t0] == "c7a"]
        query = "filters=" + urllib.parse.quote(json.dumps([{"column": t0, "equals": "c7a"}]))
        _, plots = self.server.json("GET", f"/api/jobs/{job_id}/plots?{query}")
        self.assertTrue(plots["filtered"])
        self.assertEqual((dict(plots["perTimer0"]), plots["perHour"][15]), ({"c7a": 11}, 11))
        power = next(v for v in plots["values"] if v["ja"] == "めざパ")
        self.assertEqual(sum(n for _, n in power["counts"]), 11)
        status, headers, csv = self.server.request("GET", f"/api/jobs/{job_id}/rows.csv?{query}")
        self.assertEqual(status, 200)
        self.assertIn("filtered.csv", headers["Content-Disposition"])
        self.assertTrue(csv.startswith(b"\xef\xbb\xbf"))
        records = csv.decode("utf-8")[1:].split("\r\n")
        self.assertEqual(records, [",".join(names)] + [",".join(r["fields"]) for r in only] + [""])
        _, _, english_csv = self.server.request("GET", f"/api/jobs/{job_id}/rows.csv?lang=en&{query}")
        self.assertIn(",Ground,", english_csv.decode("utf-8"))
        # A bound not of its column's kind names the column and the form it takes.
        for column, bound, message in [(t0, "zz", 'the filter of Timer0 takes hexadecimal digits such as c79, not "zz"'),
                                       ("date", "yesterday", 'the filter of 日付 takes a date such as 2013-01-02, not "yesterday"'),
                                       (h, "x", 'the filter of H takes a whole number such as 30, not "x"')]:
            status, body = self.server.json("POST", f"/api/jobs/{job_id}/table", {"filters": [{"column": column, "min": bound}]})
            self.assertEqual((status, body["error"]), (400, message))
            status, body = self.server.json("GET", f"/api/jobs/{job_id}/rows.csv?filters=" +
                                            urllib.parse.quote(json.dumps([{"column": column, "max": bound}])))
            self.assertEqual(status, 400)

    def test_key_combinations_are_counted_and_filtered(self):
        keyed = example("iv").replace("[timer0]", '[keys]\nsearch = true\nallowed = ["A", "Up"]\n\n[timer0]')
        job_id = self.submit(keyed)
        self.finished(job_id)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            _, plots = self.server.json("GET", f"/api/jobs/{job_id}/plots")
            if plots["index"]["complete"]:
                break
            time.sleep(0.1)
        per_keys = dict(plots["perKeys"])
        self.assertEqual(set(per_keys), {"(none)", "A", "A↑", "↑"})
        _, whole = self.server.json("POST", f"/api/jobs/{job_id}/table", {"limit": 1000})
        keys = len(whole["columns"]) - 1
        self.assertEqual(whole["columns"][keys]["ja"], "キー入力")
        self.assertEqual(sum(per_keys.values()), whole["matches"])
        for combination, expected in [("A↑", per_keys["A↑"]), ("", per_keys["(none)"]), ("AB", 0)]:
            _, hit = self.server.json("POST", f"/api/jobs/{job_id}/table",
                                      {"limit": 1000, "filters": [{"column": keys, "equals": combination}]})
            self.assertEqual(hit["matches"], expected, combination)
            self.assertTrue(all(r["fields"][keys] == combination for r in hit["rows"]))

    def test_delete_removes_the_folder_and_only_it(self):
        job_id = self.submit(example("iv"))
        self.finished(job_id)
        folder = os.path.join(self.folder.name, "data", "jobs", job_id)
        self.assertTrue(os.path.isdir(folder))
        self.assertEqual(self.server.request("DELETE", f"/api/jobs/{job_id}")[0], 200)
        self.assertFalse(os.path.exists(folder))
        self.assertIsNone(self.server.job(job_id))
        self.assertEqual(self.server.request("GET", f"/api/jobs/{job_id}/result.txt")[0], 404)


def read_event(stream):
    """One server-sent event (its data), or None at the end of the stream."""
    data = []
    while True:
        line = stream.readline()
        if not line:
            return None
        line = line.rstrip(b"\r\n")
        if not line:
            if data:
                return b"\n".join(data)
            continue
        if line.startswith(b"data: "):
            data.append(line[6:])


class Robustness(ServerTest):
    """Clients that misbehave while a search runs leave it and the server unharmed."""

    def open_events(self):
        c = http.client.HTTPConnection("127.0.0.1", self.server.port, timeout=20)
        c.request("GET", "/api/events", headers={"Host": f"127.0.0.1:{self.server.port}", "X-Tarn-Token": self.server.token})
        r = c.getresponse()
        self.assertEqual(r.status, 200)
        return c, r

    def test_progress_streams_catch_up_at_once_and_stay_under_four_a_second(self):
        job_id = self.submit(LONG)
        self.server.wait_for(job_id, lambda j: j["state"] == "running")
        c, r = self.open_events()
        began = time.monotonic()
        first = json.loads(read_event(r))
        self.assertLess(time.monotonic() - began, 1.0)
        self.assertIn(job_id, [j["id"] for j in first])
        count, began = 0, time.monotonic()
        while time.monotonic() - began < 3.0:
            self.assertIsNotNone(read_event(r))
            count += 1
        self.assertLessEqual(count, 13)  # four a second, and the one that was waiting
        self.assertGreaterEqual(count, 4)
        c.close()
        self.server.request("POST", f"/api/jobs/{job_id}/stop")
        self.server.wait_for(job_id, lambda j: j["state"] == "stopped")
        self.server.request("DELETE", f"/api/jobs/{job_id}")

    def test_misbehaving_clients_leave_the_search_whole(self):
        s = self.server
        longer = long_search(256)
        job_id = self.submit(longer)
        s.wait_for(job_id, lambda j: j["state"] == "running" and j["fraction"] > 0)

        # More streams dropped mid-way than the server keeps open at once:
        # each one it leaked would hold a place.
        for _ in range(40):
            c, r = self.open_events()
            read_event(r)
            c.sock.shutdown(socket.SHUT_RDWR)
            c.close()
        c, r = self.open_events()
        self.assertIsNotNone(read_event(r))
        c.close()

        # A download dropped after its first bytes.
        dropped = socket.create_connection(("127.0.0.1", s.port))
        dropped.sendall(f"GET /api/jobs/{job_id}/result.txt HTTP/1.1\r\nHost: 127.0.0.1:{s.port}\r\n"
                        f"X-Tarn-Token: {s.token}\r\n\r\n".encode())
        head = dropped.recv(512)
        self.assertTrue(head.startswith(b"HTTP/1.1 200"), head)
        dropped.close()

        # A slow client that sends half a request and stalls is dropped,
        # and others are served meanwhile.
        slow = socket.create_connection(("127.0.0.1", s.port))
        slow.sendall(b"GET /api/jobs HTTP/1.1\r\nHost: 127.0.0.1\r\n")
        began = time.monotonic()
        self.assertEqual(s.request("GET", "/api/jobs")[0], 200)
        slow.settimeout(15)
        answer = b""
        while chunk := slow.recv(1024):  # until the server closes it
            answer += chunk
        self.assertTrue(answer == b"" or answer.startswith(b"HTTP/1.1 400"), answer)
        self.assertLess(time.monotonic() - began, 12)
        slow.close()

        # A thousand status requests at once.
        statuses, lock = [], threading.Lock()

        def ask():
            try:
                status = s.request("GET", "/api/jobs", timeout=60)[0]
            except OSError as e:
                status = repr(e)
            with lock:
                statuses.append(status)

        threads = [threading.Thread(target=ask) for _ in range(1000)]
        for t in threads:
            t.start()
        for t in threads:
            t.join(90)
        self.assertEqual(statuses.count(200), 1000, [x for x in statuses if x != 200][:5])

        self.assertEqual(self.finished(job_id, 300)["state"], "finished")
        _, _, data = s.request("GET", f"/api/jobs/{job_id}/result.txt")
        self.assertEqual(data, self.reference(longer, "longer-window"))


class Restart(unittest.TestCase):
    def test_a_stopped_job_survives_a_restart_and_resumes_to_the_same_bytes(self):
        with tempfile.TemporaryDirectory() as folder:
            data = os.path.join(folder, "data")
            with TarnServer(TARN, data, threads=1) as s:
                _, body = s.json("POST", "/api/jobs", {"toml": LONG})
                job_id = body["id"]
                s.wait_for(job_id, lambda j: j["fraction"] > 0.05)
                self.assertEqual(s.request("POST", f"/api/jobs/{job_id}/stop")[0], 200)
                stopped = s.wait_for(job_id, lambda j: j["state"] == "stopped")
                self.assertTrue(stopped["resumable"])
                self.assertLess(stopped["fraction"], 1.0)
            # The server ended: the list comes back from the data folder.
            with TarnServer(TARN, data, threads=2) as s:
                j = s.job(job_id)
                self.assertEqual(j["state"], "stopped")
                self.assertTrue(j["resumable"])
                self.assertEqual(s.request("POST", f"/api/jobs/{job_id}/resume")[0], 200)
                s.wait_for(job_id, lambda j: j["state"] == "finished", 300)
                _, _, data_bytes = s.request("GET", f"/api/jobs/{job_id}/result.txt")
            path = os.path.join(folder, "long.toml")
            with open(path, "w") as f:
                f.write(LONG)
            self.assertEqual(data_bytes, tarn_search(TARN, path, os.path.join(folder, "long.txt")))

    def test_the_job_that_was_running_resumes_before_the_one_queued_behind_it(self):
        running_toml, queued_toml = long_search(96), example("iv")
        for end in ["stop", "kill"]:  # Ctrl-C, and a crash that leaves "running" in job.json
            with self.subTest(end=end), tempfile.TemporaryDirectory() as folder:
                data = os.path.join(folder, "data")
                s = TarnServer(TARN, data, threads=1).start()
                running = s.json("POST", "/api/jobs", {"toml": running_toml})[1]["id"]
                queued = s.json("POST", "/api/jobs", {"toml": queued_toml})[1]["id"]
                s.wait_for(running, lambda j: j["fraction"] > 0.05)
                s.stop() if end == "stop" else s.kill()
                with TarnServer(TARN, data, threads=2) as s:
                    self.assertIn(s.job(running)["state"], ("queued", "running"))
                    # The queued job is read first: once it has left the queue,
                    # the first job, read after it, must have finished.
                    while True:
                        second = s.job(queued)["state"]
                        first = s.job(running)["state"]
                        if second != "queued":
                            self.assertEqual(first, "finished")
                        if first == "finished":
                            break
                        self.assertIn(first, ("queued", "running"))
                        time.sleep(0.05)
                    s.wait_for(queued, lambda j: j["state"] == "finished")
                    _, _, resumed = s.request("GET", f"/api/jobs/{running}/result.txt")
                    self.assertIn(b"resumes first", s.request("GET", "/page/texts.js", token=False)[2])  # the page says so
                path = os.path.join(folder, "long.toml")
                with open(path, "w") as f:
                    f.write(running_toml)
                self.assertEqual(resumed, tarn_search(TARN, path, os.path.join(folder, "long.txt")))


def modes_under(folder):
    """{path relative to `folder`: permission bits} of everything in it."""
    found = {}
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(root, name)
            found[os.path.relpath(path, folder)] = os.stat(path).st_mode & 0o7777
    return found


class DataFolder(unittest.TestCase):
    def test_every_folder_is_0700_and_every_file_0600_whatever_the_umask(self):
        for umask in [0o022, 0o000]:
            with self.subTest(umask=oct(umask)), tempfile.TemporaryDirectory() as folder:
                data = os.path.join(folder, "data")
                old = os.umask(umask)
                try:
                    s = TarnServer(TARN, data, threads=1).start()
                finally:
                    os.umask(old)
                try:
                    job_id = s.json("POST", "/api/jobs", {"toml": example("iv")})[1]["id"]
                    s.wait_for(job_id, lambda j: j["state"] == "finished")
                    os.remove(os.path.join(data, "jobs", job_id, "result.csv"))  # made again by the download
                    self.assertEqual(s.request("GET", f"/api/jobs/{job_id}/result.csv")[0], 200)
                    deadline = time.monotonic() + 30
                    while not s.json("POST", f"/api/jobs/{job_id}/table", {})[1]["index"]["complete"]:
                        self.assertLess(time.monotonic(), deadline)
                        time.sleep(0.1)
                finally:
                    s.stop()
                self.assertEqual(os.stat(data).st_mode & 0o777, 0o700)
                modes = modes_under(data)
                job = f"jobs/{job_id}/"
                self.assertTrue({job + "result.txt", job + "result.csv", job + "job.json", job + "request.toml",
                                 job + "index"} <= set(modes), sorted(modes))
                self.assertTrue(any(name.startswith(job + "result.txt.") for name in modes), sorted(modes))  # the journal
                for name, mode in modes.items():
                    wanted = 0o700 if os.path.isdir(os.path.join(data, name)) else 0o600
                    self.assertEqual(mode, wanted, f"{name}: {oct(mode)}")

    def test_the_browser_it_opens_keeps_the_users_umask(self):
        with tempfile.TemporaryDirectory() as folder:
            record = os.path.join(folder, "umask.txt")
            stand_in = os.path.join(folder, "xdg-open")
            with open(stand_in, "w") as f:
                f.write(f'#!/bin/sh\numask > "{record}"\n')
            os.chmod(stand_in, 0o755)
            env = dict(os.environ, PATH=folder + os.pathsep + os.environ["PATH"])
            old = os.umask(0o022)
            try:
                s = TarnServer(TARN, os.path.join(folder, "data"), threads=1, extra=("--open",), env=env).start()
            finally:
                os.umask(old)
            try:
                deadline = time.monotonic() + 20
                while not (os.path.exists(record) and os.path.getsize(record)) and time.monotonic() < deadline:
                    time.sleep(0.05)
            finally:
                s.stop()
            with open(record) as f:
                self.assertEqual(f.read().strip(), "0022")

    def test_a_folder_others_can_read_is_named_at_start(self):
        with tempfile.TemporaryDirectory() as folder:
            data = os.path.join(folder, "data")
            os.mkdir(data)
            os.chmod(data, 0o755)
            with TarnServer(TARN, data, threads=1) as s:
                pass
            self.assertIn(f"warning: other users of this machine can open the data folder {data} (mode 0755)", s.errors)
            os.chmod(data, 0o700)
            with TarnServer(TARN, data, threads=1) as s:
                pass
            self.assertNotIn("warning", s.errors)


GOOD_JOB = {"id": "", "sequence": 1, "mode": "iv", "created": "2027-01-01T00:00:00Z", "state": "finished",
            "resume": False, "message": "", "fraction": 1.0, "lines": 0, "bytes": 0}


class JobStore(unittest.TestCase):
    def test_a_broken_job_file_is_set_aside_and_its_job_listed_as_damaged(self):
        truncated = json.dumps(GOOD_JOB)[:40]
        cases = [  # (what job.json holds, None: no job.json at all; the reason the warning gives)
            ("[]", "not a JSON object"), ("null", "not a JSON object"), ("", "empty"),
            (truncated, "not JSON (cut short?)"), ("{]", "not JSON"),
            (dict(GOOD_JOB, sequence="1"), '"sequence" is of the wrong type'),
            (dict(GOOD_JOB, state=5), '"state" is of the wrong type'),
            (dict(GOOD_JOB, lines=-3), '"lines" is of the wrong type'),
            (dict(GOOD_JOB, resume="no"), '"resume" is of the wrong type'),
            (dict(GOOD_JOB, state="exploded"), '"state" is not one of a job'),
            (dict(GOOD_JOB, id="ffffffffffffffff"), '"id" is not its folder\'s'),
            ({k: v for k, v in GOOD_JOB.items() if k != "mode"}, 'no "mode"'),
            (None, "it is missing"), ("folder", "it cannot be read"),
        ]
        with tempfile.TemporaryDirectory() as folder:
            data = os.path.join(folder, "data")
            ids = {}
            for n, (content, reason) in enumerate(cases + [(dict(GOOD_JOB), None)]):
                job_id = f"{n + 1:016x}"
                os.makedirs(os.path.join(data, "jobs", job_id))
                if isinstance(content, dict):
                    content = json.dumps(dict(content, id=content["id"] or job_id))
                if content == "folder":
                    os.mkdir(os.path.join(data, "jobs", job_id, "job.json"))
                elif content is not None:
                    with open(os.path.join(data, "jobs", job_id, "job.json"), "w") as f:
                        f.write(content)
                ids[job_id] = reason
            with TarnServer(TARN, data, threads=1) as s:
                jobs = {j["id"]: j for j in s.jobs()}
                self.assertEqual(set(jobs), set(ids))
                for job_id, reason in ids.items():
                    job_folder = os.path.join(data, "jobs", job_id)
                    if reason is None:
                        self.assertEqual(jobs[job_id]["state"], "finished")
                        continue
                    self.assertEqual(jobs[job_id]["state"], "damaged", reason)
                    self.assertFalse(jobs[job_id]["resumable"])
                    self.assertIn(f"jobs/{job_id}", jobs[job_id]["message"])
                    self.assertIn(reason, jobs[job_id]["message"])
                    self.assertFalse(os.path.exists(os.path.join(job_folder, "job.json")))
                    self.assertEqual(os.path.exists(os.path.join(job_folder, "job.json.broken")), reason != "it is missing")
                    self.assertEqual(s.request("POST", f"/api/jobs/{job_id}/resume")[0], 409)
                damaged = next(i for i, r in ids.items() if r == "empty")
                self.assertEqual(s.request("DELETE", f"/api/jobs/{damaged}")[0], 200)
                self.assertFalse(os.path.exists(os.path.join(data, "jobs", damaged)))
            warnings = [line for line in s.errors.splitlines() if "job.json.broken" in line]
            self.assertEqual(len(warnings), 1, s.errors)
            for job_id, reason in ids.items():
                if reason:
                    self.assertRegex(warnings[0], re.escape(f"jobs/{job_id}/job.json (") + "[^;]*" + re.escape(reason))

    def test_first_downloads_at_once_make_one_csv_and_errors_name_no_path(self):
        with tempfile.TemporaryDirectory() as folder:
            data = os.path.join(folder, "data")
            with TarnServer(TARN, data, threads=1) as s:
                # Some 57,000 lines: a CSV that takes a moment to make.
                wide = example("iv").replace("range = [0, 10]", "range = [0, 99]")
                for iv in "HAS":
                    wide = wide.replace(f"{iv} = [30, 31]", f"{iv} = [20, 31]")
                job_id = s.json("POST", "/api/jobs", {"toml": wide})[1]["id"]
                s.wait_for(job_id, lambda j: j["state"] == "finished")
                csv = os.path.join(data, "jobs", job_id, "result.csv")
                for _ in range(3):
                    os.remove(csv)
                    answers, lock = [], threading.Lock()

                    def download():
                        answer = s.request("GET", f"/api/jobs/{job_id}/result.csv")
                        with lock:
                            answers.append(answer)

                    threads = [threading.Thread(target=download) for _ in range(4)]
                    for t in threads:
                        t.start()
                    for t in threads:
                        t.join(60)
                    self.assertEqual([a[0] for a in answers], [200] * 4, [a[2][:200] for a in answers])
                    self.assertEqual(len({a[2] for a in answers}), 1)
                    self.assertTrue(answers[0][2].startswith(b"\xef\xbb\xbf"))

                # A CSV that cannot be made (its name taken by a folder) is a 500
                # that says why in the system's words, without the server's paths.
                os.remove(csv)
                os.mkdir(csv)
                errors = [s.request("GET", f"/api/jobs/{job_id}/result.csv")]
                self.assertEqual(errors[0][0], 500)
                errors += [s.request(m, p, b) for m, p, b in [
                    ("GET", "/api/jobs/0123456789abcdef/result.txt", None), ("POST", "/api/jobs", {"toml": 1}),
                    ("POST", f"/api/jobs/{job_id}/table", {"sort": 99}), ("GET", "/api/nothing", None),
                    ("POST", "/api/parse", {"toml": "x = ["}), ("POST", f"/api/jobs/{job_id}/stop", None)]]
                for status, _, body in errors:
                    self.assertGreaterEqual(status, 400)
                    text = body.decode()
                    for path in [folder, data, os.path.realpath(folder), "/tmp", "/home", "/root"]:
                        self.assertNotIn(path, text)
            self.assertIn(os.path.join(data, "jobs", job_id), s.errors)  # the server's own log names it


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--tarn", required=True)
    parser.add_argument("--examples", default=os.path.join(os.path.dirname(__file__), "..", "..", "examples"))
    args, rest = parser.parse_known_args()
    TARN, EXAMPLES = os.path.abspath(args.tarn), os.path.abspath(args.examples)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
