"""hostile_clients.py HOST PORT KIND: one kind of client that tries to hold
prsloom-serve (big-headers, idle, slow), and after it, or while it holds on, a
request by curl that must be answered. Every wait is bounded; exit 1 with a
line that says what failed."""
import resource
import socket
import subprocess
import sys
import time

host, port, kind = sys.argv[1], int(sys.argv[2]), sys.argv[3]
# 1,000 connections need more descriptors than a soft limit of 1024 leaves.
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
if hard == resource.RLIM_INFINITY or hard > soft:
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard if hard != resource.RLIM_INFINITY else 65536, hard))
page = "/out/site.css"


def fail(text):
    print(f"{kind}: {text}")
    sys.exit(1)


def curl_is_answered(within):
    start = time.monotonic()
    got = subprocess.run(
        ["curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "--max-time", str(within),
         f"http://{host}:{port}{page}"], capture_output=True, text=True)
    took = time.monotonic() - start
    if got.stdout != "200":
        fail(f"the next request was not answered (status {got.stdout!r} after {took:.1f} s)")
    return took


def closed_by_server(sock, within):
    """True when the server ends the connection within `within` seconds."""
    sock.settimeout(within)
    deadline = time.monotonic() + within
    try:
        while time.monotonic() < deadline:
            data = sock.recv(65536)
            if not data:
                return True
    except (ConnectionResetError, BrokenPipeError):
        return True
    except socket.timeout:
        return False
    return False


def big_headers():
    sock = socket.create_connection((host, port), timeout=5)
    head = b"GET " + page.encode() + b" HTTP/1.1\r\nHost: x\r\n"
    pad = b"".join(b"X-Pad-%d: %s\r\n" % (i, b"a" * 1000) for i in range(1024))
    refused = False
    try:
        sock.sendall(head + pad + b"\r\n")
    except (ConnectionResetError, BrokenPipeError):
        refused = True
    if not refused:
        sock.settimeout(5)
        answer = b""
        try:
            while True:
                data = sock.recv(65536)
                if not data:
                    break
                answer += data
        except (ConnectionResetError, BrokenPipeError):
            pass
        except socket.timeout:
            fail("1 MB of headers held the connection open for 5 s")
        if answer.startswith(b"HTTP/1.1 200"):
            fail("1 MB of headers was answered as a normal request")
    sock.close()
    print(f"big-headers: 1 MB of headers refused; next request in {curl_is_answered(5):.2f} s")


def idle():
    socks = []
    for _ in range(1000):
        socks.append(socket.create_connection((host, port), timeout=10))
    took = curl_is_answered(5)
    start = time.monotonic()
    still_open = [s for s in socks if not closed_by_server(s, max(0.01, 8 - (time.monotonic() - start)))]
    if still_open:
        fail(f"{len(still_open)} of 1000 idle connections still open after 8 s")
    print(f"idle: 1000 idle connections; next request in {took:.2f} s; "
          f"all closed by the server within {time.monotonic() - start:.1f} s")
    for s in socks:
        s.close()


def slow():
    sock = socket.create_connection((host, port), timeout=5)
    head = b"GET " + page.encode() + b" HTTP/1.1\r\nHost: x\r\nX-Slow: " + b"s" * 20 + b"\r\n\r\n"
    start = time.monotonic()
    closed = False
    for i, byte in enumerate(head):
        try:
            sock.sendall(bytes([byte]))
        except (ConnectionResetError, BrokenPipeError):
            closed = True
            break
        if i == 1:
            took = curl_is_answered(5)
        if closed_by_server(sock, 1.0):
            closed = True
            break
        if time.monotonic() - start > 10:
            break
    if not closed:
        fail("a client sending a byte a second held its connection for 10 s")
    print(f"slow: a byte a second; next request in {took:.2f} s; "
          f"connection closed after {time.monotonic() - start:.1f} s")


{"big-headers": big_headers, "idle": idle, "slow": slow}[kind]()
