#!/usr/bin/env python3
"""A companion site on 127.0.0.1 that records every request line it receives.

usage: record_server.py PORT LOG
Each request appends "METHOD TARGET BODYLENGTH" to LOG; "ready" is printed once listening.
"""
import http.server
import sys

PAGE = b'<!doctype html><html><head><link rel="icon" href="data:,"></head><body>companion</body></html>'


class Handler(http.server.BaseHTTPRequestHandler):
    def record(self):
        length = int(self.headers.get("Content-Length") or 0)
        with open(sys.argv[2], "a", encoding="ascii") as log:
            log.write(f"{self.command} {self.path} {length}\n")

    def do_GET(self):
        self.record()
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(PAGE)))
        self.end_headers()
        self.wfile.write(PAGE)

    do_POST = do_GET

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])), Handler)
print("ready", flush=True)
server.serve_forever()
