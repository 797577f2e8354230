#!/usr/bin/env python3
"""A fee service that misbehaves on purpose, for bench/run_fault_soak.sh: it serves on 127.0.0.1 like
tests/fixtures/fee_service.py but cycles through faults, each for --fault-seconds, over and over:

    refuse     nothing listens on the port (the connection is refused)
    silent     accepts, reads the request and never answers
    trickle    a well-formed reply, one byte a second
    reset      half a reply, then a reset (RST) instead of the rest
    oversize   a reply whose body is 64 KiB + 1 bytes
    garbage    status lines that are no HTTP status lines (a new one each time)
    bad_utf8   a body that is not UTF-8 although the reply says it is
    charset    a body in GBK while the reply says UTF-8, and one in UTF-8 that says GBK

    fault_fee_service.py --port N [--fault-seconds 4] [--lifetime 600] [--summary FILE]

Prints "ready=1" once it listens, one line per connection, and at the end (lifetime over, or SIGTERM)
the connections and requests seen per fault, also to --summary as key=value lines.
"""
import argparse
import itertools
import signal
import socket
import struct
import sys
import threading
import time

FAULTS = ["refuse", "silent", "trickle", "reset", "oversize", "garbage", "bad_utf8", "charset"]
GOOD_BODY = "3.5元|螺纹钢 手续费 开平各3.5元/手"
GARBAGE_LINES = [
    b"\x00\xff\xfe GARBAGE\r\n\r\n",
    b"HTTP/1.1 abc OK\r\nContent-Length: 3\r\n\r\nx|y",
    b"HTTP/1.1 2000000000000000000000 OK\r\nContent-Length: 3\r\n\r\nx|y",
    b"HTTP/1.1\r\n\r\n",
    b"ICY 200 OK\r\nContent-Length: 3\r\n\r\nx|y",
    b"HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nx|y",
    b"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\nx|y",
    b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nx|y\r\n0\r\n\r\n",
    b"\r\n" * 5000,
    b"HTTP/1.1 200 " + b"A" * 70000 + b"\r\n\r\n",
]


def reply(body, content_type="text/plain; charset=utf-8"):
    return (b"HTTP/1.1 200 OK\r\nContent-Type: " + content_type.encode() + b"\r\nContent-Length: " +
            str(len(body)).encode() + b"\r\n\r\n" + body)


class Service:
    def __init__(self, args):
        self.args = args
        self.start = time.time()
        self.lock = threading.Lock()
        self.connections = {f: 0 for f in FAULTS}
        self.requests = {f: 0 for f in FAULTS}
        self.garbage = itertools.count()
        self.charset = itertools.count()
        self.stop = threading.Event()

    def fault_now(self):
        n = int((time.time() - self.start) / self.args.fault_seconds)
        return FAULTS[n % len(FAULTS)]

    def count(self, table, fault):
        with self.lock:
            table[fault] += 1

    def summary(self):
        lines = ["connections.%s=%d" % (f, self.connections[f]) for f in FAULTS]
        lines += ["requests.%s=%d" % (f, self.requests[f]) for f in FAULTS]
        lines.append("requests=%d" % sum(self.requests.values()))
        return "\n".join(lines) + "\n"


def read_request(conn):
    data = b""
    conn.settimeout(10)
    while b"\r\n\r\n" not in data and len(data) < 65536:
        chunk = conn.recv(4096)
        if not chunk:
            return None
        data += chunk
    return data


def serve(service, conn, fault):
    service.count(service.connections, fault)
    try:
        if read_request(conn) is None:
            return
        service.count(service.requests, fault)
        print("request %s" % fault, flush=True)
        conn.settimeout(None)
        if fault == "silent":
            conn.settimeout(service.args.fault_seconds * 3)
            while conn.recv(4096):
                pass
        elif fault == "trickle":
            for i, byte in enumerate(reply(GOOD_BODY.encode())):
                if service.stop.is_set() or i > 120:
                    break
                conn.sendall(bytes([byte]))
                time.sleep(1)
        elif fault == "reset":
            whole = reply(GOOD_BODY.encode())
            conn.sendall(whole[:len(whole) // 2])
            time.sleep(0.05)
            conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        elif fault == "oversize":
            conn.sendall(reply(b"3.5|" + b"x" * (64 * 1024 + 1 - 4)))
        elif fault == "garbage":
            conn.sendall(GARBAGE_LINES[next(service.garbage) % len(GARBAGE_LINES)])
        elif fault == "bad_utf8":
            conn.sendall(reply(b"\xff\xfe3.5\xc3(|\xa0\xa1\xed\xa0\x80 \xf8\x88\x80\x80\x80"))
        elif fault == "charset":
            if next(service.charset) % 2:
                conn.sendall(reply(GOOD_BODY.encode("gbk")))
            else:
                conn.sendall(reply(GOOD_BODY.encode("utf-8"), "text/plain; charset=gbk"))
    except OSError:
        pass
    finally:
        conn.close()


def listen(port):
    deadline = time.time() + 60
    while True:
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            s.bind(("127.0.0.1", port))
            s.listen(16)
            s.settimeout(0.2)
            return s
        except OSError as e:
            s.close()
            if time.time() > deadline:
                sys.exit("fault_fee_service: cannot listen on port %d: %s" % (port, e))
            time.sleep(0.5)


def main():
    p = argparse.ArgumentParser(description="fee service that cycles through faults")
    p.add_argument("--port", type=int, required=True)
    p.add_argument("--fault-seconds", type=float, default=4)
    p.add_argument("--lifetime", type=float, default=600)
    p.add_argument("--summary")
    args = p.parse_args()
    service = Service(args)

    def finish(*_):
        service.stop.set()

    signal.signal(signal.SIGTERM, finish)
    listener = listen(args.port)
    print("ready=1", flush=True)
    end = time.time() + args.lifetime
    while not service.stop.is_set() and time.time() < end:
        fault = service.fault_now()
        if fault == "refuse":
            if listener:
                listener.close()
                listener = None
            time.sleep(0.1)
            continue
        if listener is None:
            listener = listen(args.port)
        try:
            conn, _ = listener.accept()
        except socket.timeout:
            continue
        except OSError:
            continue
        threading.Thread(target=serve, args=(service, conn, service.fault_now()), daemon=True).start()
    service.stop.set()
    text = service.summary()
    sys.stdout.write(text)
    sys.stdout.flush()
    if args.summary:
        with open(args.summary, "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
