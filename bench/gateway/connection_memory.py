#!/usr/bin/env python3
"""Resident memory of a running dock while many connections are open, by hand.

    bench/gateway/connection_memory.py <port> <pid> [connections] [head-bytes]

Loopback only. Opens the connections (256 by default) with half a head each, then finishes
each head with a header line of head-bytes (20000 by default) on kept-alive connections,
closes them all and reads the dock's VmRSS at every step, the last one after the dock has had
two seconds to give freed memory back.
"""
import socket
import sys
import time


def rss(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return f"{int(line.split()[1]) / 1024:.1f} MB"
    return "?"


def main():
    port, pid = int(sys.argv[1]), sys.argv[2]
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 256
    head = int(sys.argv[4]) if len(sys.argv) > 4 else 20000
    print(f"idle: {rss(pid)}")
    connections = []
    for _ in range(count):
        connection = socket.create_connection(("127.0.0.1", port))
        connection.sendall(b"GET /index.html HTTP/1.1\r\n")
        connections.append(connection)
    time.sleep(1)
    print(f"{count} connections, heads begun: {rss(pid)}")
    for connection in connections:
        connection.sendall(b"Host: 127.0.0.1\r\nX-Pad: " + b"a" * head + b"\r\n\r\n")
    for connection in connections:
        connection.settimeout(10)
        answer = b""
        while b"\r\n\r\n" not in answer:
            piece = connection.recv(65536)
            if not piece:
                break
            answer += piece
    time.sleep(1)
    print(f"{count} connections kept alive after a {head}-byte head each: {rss(pid)}")
    for connection in connections:
        connection.close()
    time.sleep(2)
    print(f"all closed: {rss(pid)}")


if __name__ == "__main__":
    main()
