#!/usr/bin/env python3
"""A companion site on 127.0.0.1 that records every request line it receives.

usage: record_server.py LOG MODE_FILE SERVED_LOG
It listens on a free port and prints "ready PORT" once listening; when it cannot, it prints why
on standard error and exits with 1. Each request appends "METHOD TARGET BODYLENGTH" to LOG, and
"MS METHOD TARGET" to LOG.times, MS the monotonic clock's milliseconds (CLOCK_MONOTONIC, as
QElapsedTimer's) at its arrival. It also serves as the proxy of any host (a request in absolute
form is recorded by its path).
The pages under /soft/ answer as MODE_FILE says when it exists (one word, read on each request),
and each answer appends its mode to SERVED_LOG once it is given (a hang: once it has begun; a huge
page: once its first part is sent):
  ping    the page, which then requests /report/loaded with its own query
  500     a server error
  close   the connection closed at once, no answer
  hang    no answer at all
  huge    a page of some 24 MB
  open    a page that calls window.open and reports what it got
  alert   a page that calls alert, confirm and prompt, then reports
  file    a page that tries to read and to go to a file: address, then reports
  spin    a page whose script never yields
  grow    a page whose script allocates without bound
  ask     a page that asks for the position and for notifications, and reports the answers
  fetch   a page that goes to /download, a file to save, then reports that it is still there
  link    a page that is one large link
  slow    the page, answered 3 s after its request
  busy5   a page whose script keeps its renderer busy for 5 s, then reports
  local   a page that fetches from, and opens a WebSocket to, 127.0.0.1 at this server's port
          (/local/fetch, /local/socket), then reports what it got
/download answers a file to save; every other path answers 204.
"""
import http.server
import os
import sys
import threading
import time

# Plain pages that name no icon: an engine that fetches one of its own accord asks for /favicon.ico.
PAGE = b'<!doctype html><html><head><title>companion</title></head><body>companion</body></html>'


def report(what):
    return f"new Image().src = '/report/{what}';"


SCRIPTS = {
    "ping": report("loaded' + location.search + '"),
    "busy5": "var end = Date.now() + 5000; while (Date.now() < end) {} " + report("busy-done"),
    "local": "var local = 'http://127.0.0.1:' + PORT; "
             "fetch(local + '/local/fetch').then(() => { " + report("fetch-reached") + " }, "
             "() => { " + report("fetch-refused") + " }); "
             "var ws = new WebSocket('ws://127.0.0.1:' + PORT + '/local/socket'); "
             "ws.onerror = () => { " + report("socket-refused") + " };",
    "open": "var w = window.open('/popup', '_blank'); " + report("opened-' + (w ? 'window' : 'null') + '"),
    "alert": "alert('a'); confirm('b'); prompt('c'); " + report("after-dialogs"),
    "spin": "for (;;) {}",
    "grow": "var kept = []; for (;;) kept.push(new Array(1 << 20).fill(1.5));",
    "ask": "navigator.geolocation.getCurrentPosition(() => { " + report("position-given") + " }, "
           "e => { " + report("position-refused-' + e.code + '") + " }); "
           "Notification.requestPermission().then(p => { " + report("notifications-' + p + '") + " });",
    "fetch": "setTimeout(() => { " + report("still-here") + " }, 800); location.href = '/download';",
    "file": "fetch('file:///etc/hostname').then(r => r.text()).then("
            "() => { " + report("file-read") + " }, () => { " + report("file-refused") + " }); "
            "setTimeout(() => { " + report("still-here") + " }, 800); "
            "location.href = 'file:///etc/hostname';",
}


def served(what):
    with open(sys.argv[3], "a", encoding="ascii") as log:
        log.write(f"{what}\n")


def mode():
    try:
        with open(sys.argv[2], encoding="ascii") as f:
            return f.read().strip()
    except (IndexError, OSError):
        return ""


class Handler(http.server.BaseHTTPRequestHandler):
    def record(self):
        at = time.monotonic() * 1000
        if "://" in self.path:  # a request to the proxy
            self.path = "/" + self.path.split("://", 1)[1].split("/", 1)[-1]
        length = int(self.headers.get("Content-Length") or 0)
        with open(sys.argv[1], "a", encoding="ascii") as log:
            log.write(f"{self.command} {self.path} {length}\n")
        with open(sys.argv[1] + ".times", "a", encoding="ascii") as log:
            log.write(f"{at:.1f} {self.command} {self.path}\n")

    def answer(self, status, body, content_type="text/html"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.record()
        if self.path == "/download":
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Disposition", 'attachment; filename="companion.bin"')
            self.send_header("Content-Length", "4")
            self.end_headers()
            self.wfile.write(b"data")
            served("download")
            return
        if not self.path.startswith("/soft/"):
            self.send_response(204)
            self.end_headers()
            return
        m = mode()
        if m == "500":
            self.answer(500, b"<html><body>server error</body></html>")
        elif m == "close":
            self.close_connection = True
        elif m == "hang":
            served(m)
            time.sleep(3600)
        elif m == "huge":
            chunk = b"<p>" + b"companion " * 100 + b"</p>\n"
            count = 24 * 1024 * 1024 // len(chunk)
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(chunk) * count))
            self.end_headers()
            try:
                for i in range(count):
                    self.wfile.write(chunk)
                    if i == 0:
                        self.wfile.flush()
                        served(m)
            except (BrokenPipeError, ConnectionResetError):
                pass  # the pane went on to another page
            return
        elif m == "slow":
            time.sleep(3)
            self.answer(200, PAGE)
        elif m == "link":
            self.answer(200, b'<!doctype html><html><body style="margin:0">'
                             b'<a href="/elsewhere" style="display:block;height:600px;font-size:90px">'
                             b'companion link</a></body></html>')
        elif m in SCRIPTS:
            script = SCRIPTS[m].replace("PORT", str(self.server.server_address[1]))
            self.answer(200, f"<!doctype html><html><body>companion"
                             f"<script>{script}</script></body></html>".encode())
        else:
            self.answer(200, PAGE)
        served(m or "page")

    do_POST = do_GET

    def log_message(self, *args):
        pass


def exit_with_parent():
    # A test that dies leaves no server behind on the port.
    parent = os.getppid()
    while os.getppid() == parent:
        time.sleep(0.2)
    os._exit(0)


threading.Thread(target=exit_with_parent, daemon=True).start()
http.server.ThreadingHTTPServer.daemon_threads = True
try:
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
except OSError as error:
    print(f"record_server.py: cannot listen on 127.0.0.1: {error}", file=sys.stderr, flush=True)
    sys.exit(1)
print(f"ready {server.server_address[1]}", flush=True)
server.serve_forever()
