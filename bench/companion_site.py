#!/usr/bin/env python3
"""The benchmark's companion site on a free port of 127.0.0.1, which the programs reach through
their engine's proxy setting: a CONNECT for the site's host is answered as that host over TLS, with
a certificate made at start (the programs are told to take it); a plain GET is answered directly.
Every page is the same small page. Prints "ready PORT", then "arrived MS TARGET" as each request
arrives (MS the monotonic clock's milliseconds, CLOCK_MONOTONIC) and "served TARGET" for each page
given; with --slow SECONDS, each page is given that long after its request.

usage: companion_site.py [--slow SECONDS]
"""
import os
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time

PAGE = (b'<!doctype html><html><head><meta charset="utf-8"><title>companion</title></head>'
        b'<body style="margin:0;background:#2a7ab0;color:#fff;font:16px sans-serif">'
        b'<h1>companion</h1><p>A page of the companion site.</p></body></html>')
lock = threading.Lock()
SLOW = float(sys.argv[sys.argv.index("--slow") + 1]) if "--slow" in sys.argv else 0


def say(line):
    with lock:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


def read_head(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(4096)
        if not chunk:
            return None
        data += chunk
    return data


def answer(conn):
    head = read_head(conn)
    if head is None:
        return
    target = head.split(b"\r\n", 1)[0].split(b" ")[1].decode("latin-1")
    say(f"arrived {time.monotonic() * 1000:.1f} {target}")
    if target == "/favicon.ico":
        conn.sendall(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
        return
    time.sleep(SLOW)
    conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                 b"Content-Length: %d\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n"
                 % len(PAGE) + PAGE)
    say("served " + target)


def handle(conn, context):
    try:
        with conn:
            conn.settimeout(30)
            head = read_head(conn)
            if head is None:
                return
            if head.startswith(b"CONNECT "):
                conn.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
                with context.wrap_socket(conn, server_side=True) as tls:
                    answer(tls)
            else:
                # A plain request: put its head back in front of the rest.
                class Replay:
                    def __init__(self):
                        self.head = head

                    def recv(self, n):
                        data, self.head = self.head, b""
                        return data or conn.recv(n)

                    def sendall(self, data):
                        conn.sendall(data)
                answer(Replay())
    except (OSError, ssl.SSLError, IndexError):
        pass


def main():
    folder = tempfile.mkdtemp(prefix="vexilda-site-")
    cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                    "-subj", "/CN=companion.example.com", "-keyout", key, "-out", cert],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    os.remove(cert)
    os.remove(key)
    os.rmdir(folder)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    try:
        listener.bind(("127.0.0.1", 0))
        listener.listen(64)
    except OSError as error:
        sys.stderr.write(f"cannot listen on 127.0.0.1: {error}\n")
        sys.exit(1)
    say(f"ready {listener.getsockname()[1]}")
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=handle, args=(conn, context), daemon=True).start()


if __name__ == "__main__":
    main()
