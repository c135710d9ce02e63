"""hostile_clients.py HOST PORT SITE SERVER_PID KIND: one kind of hostile
client against prsloom-serve serving the folder SITE, and, while it holds on
or after it, normal requests that must be answered. Every wait is bounded and
every connection goes to HOST, a loopback address. Exit 1 with a line that
says what failed. With PRSLOOM_RSS_CAP_MIB set, the server's resident memory
must stay below it. No answer may hold the bytes of SECRET (the file
secret.txt beside SITE)."""
import calendar
import ctypes
import os
import multiprocessing
import re
import resource
import socket
import subprocess
import sys
import threading
import time

host, port, site, server_pid, kind = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4]), sys.argv[5]
# Thousands of connections need more descriptors than a soft limit of 1024 leaves.
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
if hard == resource.RLIM_INFINITY or hard > soft:
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard if hard != resource.RLIM_INFINITY else 65536, hard))
page = "/out/site.css"
host_header = f"{host}:{port}".encode()
secret = open(os.path.join(site, "..", "secret.txt"), "rb").read()
rss_cap_mib = int(os.environ.get("PRSLOOM_RSS_CAP_MIB", "0"))
# Generous bounds that only a hang exceeds, even on a busy machine under a
# sanitizer: for an answer, and for the server to end a connection that its
# own timeouts (seconds) give up on. The time of the slowest answer is printed.
AnswerWithin = 60
ClosedWithin = 30
slowest = 0.0
most_rss = 0


problems = []
leaks = [0]  # answers that held the secret
leak_lock = threading.Lock()


def fail(text):
    print(f"{kind}: FAILED: {text}")
    sys.exit(1)


def report(text):
    """The summary of a kind, unless one of its rows failed."""
    if not problems and not leaks[0]:
        print(text)


def note(text):
    """A failed row of a table: the other rows are still tried."""
    print(f"{kind}: FAILED: {text}")
    problems.append(text)


def check_rss():
    global most_rss
    try:
        with open(f"/proc/{server_pid}/status") as status:
            kib = int(re.search(r"VmRSS:\s+(\d+)", status.read()).group(1))
    except (OSError, AttributeError):
        fail("the server is gone")
    most_rss = max(most_rss, kib // 1024)
    if rss_cap_mib and most_rss >= rss_cap_mib:
        fail(f"the server holds {most_rss} MiB, not under {rss_cap_mib} MiB")


def read_responses(sock, within, count=None):
    """The responses read from `sock` until it closes, `count` of them came, or
    `within` seconds pass: a list of (status, headers, body), and whether the
    server closed the connection."""
    sock.settimeout(within)
    deadline = time.monotonic() + within
    data, answers, closed = b"", [], False
    while count is None or len(answers) < count:
        while True:
            head_end = data.find(b"\r\n\r\n")
            if head_end < 0:
                break
            lines = data[:head_end].split(b"\r\n")
            headers = {}
            for line in lines[1:]:
                name, _, value = line.partition(b":")
                headers[name.strip().lower().decode()] = value.strip().decode("latin-1")
            length = int(headers.get("content-length", "0"))
            if len(data) < head_end + 4 + length:
                break
            status = int(lines[0].split()[1])
            answers.append((status, headers, data[head_end + 4:head_end + 4 + length]))
            data = data[head_end + 4 + length:]
        if (count is not None and len(answers) >= count) or time.monotonic() > deadline:
            break
        try:
            sock.settimeout(max(0.01, deadline - time.monotonic()))
            got = sock.recv(65536)
        except (ConnectionResetError, BrokenPipeError):
            closed = True
            break
        except socket.timeout:
            break
        if not got:
            closed = True
            break
        data += got
    for _, _, body in answers:
        if secret in body:
            with leak_lock:
                leaks[0] += 1
    return answers, closed


def exchange(raw, within=AnswerWithin, count=None):
    with socket.create_connection((host, port), timeout=within) as sock:
        try:
            sock.sendall(raw)
        except (ConnectionResetError, BrokenPipeError):
            return [], True
        return read_responses(sock, within, count)


def request(path, headers=b"", method=b"GET"):
    return b"%s %s HTTP/1.1\r\nHost: %s\r\n%s\r\n" % (method, path.encode(), host_header, headers)


def get(path, headers=b"", method=b"GET"):
    """One request on a new connection: (status, headers, body), or None."""
    answers, _ = exchange(request(path, headers, method), count=1)
    return answers[0] if answers else None


def normal_get_is_answered():
    """A normal GET, answered with the stylesheet; returns the time it took."""
    global slowest
    start = time.monotonic()
    try:
        answer = get(page)
    except OSError as error:
        fail(f"a normal GET failed: {error}")
    took = time.monotonic() - start
    if answer is None or answer[0] != 200 or answer[2] != site_css:
        fail(f"a normal GET was not answered with the file (after {took:.2f} s: {answer and answer[0]})")
    slowest = max(slowest, took)
    check_rss()
    return took


def closed_by_server(sock, within):
    """True when the server ends the connection within `within` seconds."""
    deadline = time.monotonic() + within
    try:
        while time.monotonic() < deadline:
            sock.settimeout(max(0.01, deadline - time.monotonic()))
            if not sock.recv(65536):
                return True
    except (ConnectionResetError, BrokenPipeError):
        return True
    except socket.timeout:
        return False
    return False


site_css = open(os.path.join(site, "out", "site.css"), "rb").read()
big_bin = open(os.path.join(site, "files", "big.bin"), "rb").read()


def big_headers():
    sock = socket.create_connection((host, port), timeout=AnswerWithin)
    head = b"GET " + page.encode() + b" HTTP/1.1\r\nHost: " + host_header + b"\r\n"
    pad = b"".join(b"X-Pad-%d: %s\r\n" % (i, b"a" * 1000) for i in range(1024))
    try:
        sock.sendall(head + pad + b"\r\n")
    except (ConnectionResetError, BrokenPipeError):
        pass
    answers, closed = read_responses(sock, ClosedWithin)
    if not closed:
        fail(f"1 MB of headers held the connection open for {ClosedWithin} s")
    if answers and answers[0][0] == 200:
        fail("1 MB of headers was answered as a normal request")
    sock.close()
    report(f"big-headers: 1 MB of headers refused; next request in {normal_get_is_answered():.2f} s")


def idle():
    socks = [socket.create_connection((host, port), timeout=AnswerWithin) for _ in range(1000)]
    took = normal_get_is_answered()
    start = time.monotonic()
    still_open = [s for s in socks if not closed_by_server(s, max(0.01, ClosedWithin - (time.monotonic() - start)))]
    if still_open:
        fail(f"{len(still_open)} of 1000 idle connections still open after {ClosedWithin} s")
    report(f"idle: 1000 idle connections; next request in {took:.2f} s; "
          f"all closed by the server within {time.monotonic() - start:.1f} s")
    for s in socks:
        s.close()


def slow():
    sock = socket.create_connection((host, port), timeout=AnswerWithin)
    head = b"GET " + page.encode() + b" HTTP/1.1\r\nHost: " + host_header + b"\r\nX-Slow: " + b"s" * 20 + b"\r\n\r\n"
    start = time.monotonic()
    closed = False
    took = 0.0
    for i, byte in enumerate(head):
        try:
            sock.sendall(bytes([byte]))
        except (ConnectionResetError, BrokenPipeError):
            closed = True
            break
        if i == 1:
            took = normal_get_is_answered()
        if closed_by_server(sock, 1.0):
            closed = True
            break
        if time.monotonic() - start > ClosedWithin:
            break
    if not closed:
        fail(f"a client sending a byte a second held its connection for {ClosedWithin} s")
    report(f"slow: a byte a second; next request in {took:.2f} s; "
          f"connection closed after {time.monotonic() - start:.1f} s")


def at_cap():
    """As many idle connections as the server takes, and more: the next
    client is still answered, since idle ones give way."""
    socks = []
    for _ in range(2300):
        socks.append(socket.create_connection((host, port), timeout=AnswerWithin))
    took = normal_get_is_answered()
    for s in socks:
        s.close()
    report(f"at-cap: 2300 idle connections; next request in {took:.2f} s")


def served_by_server(ports):
    """Whether the server still holds an open connection to one of the local
    `ports`: its end of a dropped one is closing or gone, though the bytes
    it sent may still wait in our buffers."""
    established = "01"
    with open("/proc/net/tcp") as table:
        for line in table.readlines()[1:]:
            fields = line.split()
            local, remote, state = fields[1], fields[2], fields[3]
            if (int(local.split(":")[1], 16) == port and int(remote.split(":")[1], 16) in ports
                    and state == established):
                return True
    return False


def non_reading():
    """Clients that ask for a large file over and over and read nothing: the
    server must give up on them, not send them all they asked for."""
    asked = 50
    socks = []
    for _ in range(20):
        sock = socket.socket()
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        sock.settimeout(AnswerWithin)
        sock.connect((host, port))
        sock.sendall(request("/files/big.bin") * asked)
        socks.append(sock)
    took = normal_get_is_answered()
    ports = {sock.getsockname()[1] for sock in socks}
    start = time.monotonic()
    asked_again = False
    while served_by_server(ports) and time.monotonic() - start < ClosedWithin:
        if not asked_again and time.monotonic() - start > 2:
            normal_get_is_answered()  # while they are still held
            asked_again = True
        time.sleep(0.1)
    if not asked_again:
        normal_get_is_answered()
    held = 0
    for sock in socks:
        total, ended = 0, False
        sock.settimeout(5)
        try:
            while True:
                got = sock.recv(1 << 20)
                if not got:
                    ended = True
                    break
                total += len(got)
        except (ConnectionResetError, BrokenPipeError):
            ended = True
        except socket.timeout:
            pass
        if not ended or total >= asked * len(big_bin):
            held += 1
        sock.close()
    if held:
        fail(f"{held} of 20 clients that read nothing were still served after {time.monotonic() - start:.0f} s")
    report(f"non-reading: 20 clients that read nothing; next request in {took:.2f} s; all dropped")


def range_crash():
    """Range headers whose parsing could exhaust a thread's stack."""
    for name, value in [("hundreds of 0-", b"bytes=" + b"0-," * 1500 + b"0-"),
                        ("mostly blanks", b"bytes=0-1" + b" " * 8000 + b",2-3"),
                        ("one long number", b"bytes=" + b"9" * 8000 + b"-")]:
        try:
            answer = get(page, b"Range: " + value + b"\r\n")
        except OSError:
            answer = None
        if answer is None:
            fail(f"{name}: no answer")
        if len(answer[2]) > len(site_css):
            fail(f"{name}: {len(answer[2])} bytes for a file of {len(site_css)}")
        normal_get_is_answered()
    print("range-crash: long Range headers answered; the server stays up")


def ranges():
    size = len(site_css)
    big = len(big_bin)
    # (why, path, Range, status, Content-Range, body)
    cases = [
        ("one range", page, "bytes=0-9", 206, f"bytes 0-9/{size}", site_css[:10]),
        ("a suffix", page, "bytes=-5", 206, f"bytes {size - 5}-{size - 1}/{size}", site_css[-5:]),
        ("past the end is clipped", page, "bytes=10-99999999", 206, f"bytes 10-{size - 1}/{size}", site_css[10:]),
        ("a large file's length", "/files/big.bin", "bytes=0-9", 206, f"bytes 0-9/{big}", big_bin[:10]),
        ("a large file's end", "/files/big.bin", "bytes=-3", 206, f"bytes {big - 3}-{big - 1}/{big}", big_bin[-3:]),
        ("overlapping merge", page, "bytes=0-5,3-9", 206, f"bytes 0-9/{size}", site_css[:10]),
        ("adjacent merge", page, "bytes=0-4,5-9", 206, f"bytes 0-9/{size}", site_css[:10]),
        ("the whole twice", page, "bytes=0-,0-", 200, None, site_css),
        ("more than the file", page, ",".join(["bytes=0-"] + ["1-"] * 10), 200, None, site_css),
        ("too many ranges", page, "bytes=" + ",".join(f"{i}-{i}" for i in range(0, 400, 2)), 200, None, site_css),
        ("another unit", page, "items=0-5", 200, None, site_css),
        ("not a range", page, "bytes=5-2", 200, None, site_css),
        ("none satisfiable", page, f"bytes={size}-", 416, f"bytes */{size}", None),
        ("blanks around", page, "bytes = 0-1 , 4-5", 206, None, None),
    ]
    for why, path, value, status, content_range, body in cases:
        answer = get(path, f"Range: {value}\r\n".encode())
        if answer is None:
            note(f"{why}: no answer")
            continue
        got_status, headers, got_body = answer
        if got_status != status:
            note(f"{why}: status {got_status}, wanted {status}")
        if content_range is not None and headers.get("content-range") != content_range:
            note(f"{why}: Content-Range {headers.get('content-range')!r}, wanted {content_range!r}")
        if body is not None and got_body != body:
            note(f"{why}: {len(got_body)} bytes, not the {len(body)} wanted")
    # Two ranges: a multipart answer with each part's bytes and place.
    for path, data in [(page, site_css), ("/files/big.bin", big_bin)]:
        status, headers, body = get(path, b"Range: bytes=0-1,-3\r\n")
        boundary = headers.get("content-type", "").partition("boundary=")[2].encode()
        if status != 206 or not boundary:
            fail(f"two ranges of {path}: status {status}, type {headers.get('content-type')!r}")
        parts = body.split(b"--" + boundary)
        if len(parts) != 4 or parts[0] != b"" or parts[3] != b"--\r\n":
            fail(f"two ranges of {path}: {len(parts) - 2} parts or a bad frame")
        want = [(f"bytes 0-1/{len(data)}", data[:2]), (f"bytes {len(data) - 3}-{len(data) - 1}/{len(data)}", data[-3:])]
        for part, (where, bytes_) in zip(parts[1:3], want):
            head, _, rest = part.partition(b"\r\n\r\n")
            if f"Content-Range: {where}".encode() not in head or rest != bytes_ + b"\r\n":
                fail(f"two ranges of {path}: a part is not {where}")
    normal_get_is_answered()
    report(f"ranges: {len(cases)} single ranges and two multipart answers as wanted")


def host_names():
    cases = [
        (f"127.0.0.1:{port}", 200), (f"localhost:{port}", 200), (f"LocalHost:{port}", 200),
        (f"[::1]:{port}", 200), ("evil.example", None), (f"evil.example:{port}", None),
        (f"127.0.0.1.evil.example:{port}", None), (f"127.0.0.1:{port + 1}", None),
        (f"localhost.evil:{port}", None), (f"127.0.0.1:{port}@evil.example", None),
    ]
    for value, status in cases:
        raw = b"GET %s HTTP/1.1\r\nHost: %s\r\n\r\n" % (page.encode(), value.encode())
        answers, _ = exchange(raw, count=1)
        got = answers[0][0] if answers else None
        if status is None and got not in (403, 421):
            note(f"Host {value}: status {got}, wanted 403 or 421")
        if status is not None and got != status:
            note(f"Host {value}: status {got}, wanted {status}")
    for path in ["/.git/config", "/.hidden.txt", "/out/.env", "/.git/"]:
        status, _, body = get(path)
        if status != 404 or b"dotted-secret" in body:
            note(f"{path}: status {status}, wanted 404")
    report(f"host: {len(cases)} Host values and 4 dotted names as wanted")


def swap():
    """A folder inside the root swapped for a link to an outside folder, over
    and over, while clients ask for a file in it."""
    inside = os.path.join(site, "swap")
    link = os.path.join(site, "swap.link")
    os.symlink(os.path.join("..", "outside"), link)
    stop = time.monotonic() + 3
    answers = {"inside": 0, "other": 0}
    lock = threading.Lock()

    def swapper(count):
        # The folder and the link trade places in one step, over and over, in
        # a process of its own so that it never waits for the askers.
        libc = ctypes.CDLL(None, use_errno=True)
        at_cwd, exchange_names = -100, 2  # AT_FDCWD, RENAME_EXCHANGE
        while time.monotonic() < stop:
            if libc.renameat2(at_cwd, inside.encode(), at_cwd, link.encode(), exchange_names) != 0:
                sys.exit(f"cannot swap: {os.strerror(ctypes.get_errno())}")
            count.value += 1
        if os.path.islink(inside):
            libc.renameat2(at_cwd, inside.encode(), at_cwd, link.encode(), exchange_names)
        os.unlink(link)

    def asker():
        while time.monotonic() < stop:
            with socket.create_connection((host, port), timeout=AnswerWithin) as sock:
                while time.monotonic() < stop:
                    sock.sendall(request("/swap/data.txt"))
                    got, closed = read_responses(sock, AnswerWithin, count=1)  # notes the secret
                    if got:
                        with lock:
                            answers["inside" if got[0][0] == 200 else "other"] += 1
                    if not got or closed:
                        break

    swaps = multiprocessing.Value("l", 0, lock=False)
    swapping = multiprocessing.Process(target=swapper, args=(swaps,))
    swapping.start()
    threads = [threading.Thread(target=asker) for _ in range(4)]
    for t in threads:
        t.start()
    took = normal_get_is_answered()
    for t in threads:
        t.join()
    swapping.join()
    if swapping.exitcode != 0:
        fail("the folder could not be swapped")
    if answers["inside"] == 0:
        note("no answer came from the folder inside")
    normal_get_is_answered()
    report(f"swap: {swaps.value} swaps, {answers['inside']} answers from inside, {answers['other']} not found, "
          f"no byte from outside; a normal GET in {took:.2f} s")


def strict():
    ok = request(page)
    bad_heads = [
        ("HTTP/1.1 without Host", b"GET /out/site.css HTTP/1.1\r\n\r\n"),
        ("two Host headers", b"GET /out/site.css HTTP/1.1\r\nHost: %s\r\nHost: %s\r\n\r\n" % (host_header, host_header)),
        ("a line without a colon", b"GET /out/site.css HTTP/1.1\r\nHost: %s\r\nNoColon\r\n\r\n" % host_header),
        ("a blank before the colon", b"GET /out/site.css HTTP/1.1\r\nHost: %s\r\nX-A : 1\r\n\r\n" % host_header),
        ("NUL in a value", b"GET /out/site.css HTTP/1.1\r\nHost: %s\r\nX-A: a\0b\r\n\r\n" % host_header),
        ("a bare CR in a value", b"GET /out/site.css HTTP/1.1\r\nHost: %s\r\nX-A: a\rb\r\n\r\n" % host_header),
        ("differing Content-Length", b"GET /out/site.css HTTP/1.1\r\nHost: %s\r\nContent-Length: 0\r\nContent-Length: 25\r\n\r\n" % host_header),
        ("a folded line", b"GET /out/site.css HTTP/1.1\r\nHost: %s\r\nX-A: 1\r\n folded\r\n\r\n" % host_header),
        ("a bad request line", b"GET\r\nHost: %s\r\n\r\n" % host_header),
    ]
    for why, head in bad_heads:
        answers, closed = exchange(head + ok)
        statuses = [a[0] for a in answers]
        if statuses != [400] or not closed:
            note(f"{why}: answers {statuses} and {'closed' if closed else 'left open'}, wanted [400] and closed")
    # Well-formed requests sent together are each answered, in order.
    answers, _ = exchange(request(page) + b"\r\n" + request("/out/none.html") + request(page), count=3)
    if [a[0] for a in answers] != [200, 404, 200]:
        note(f"three requests sent together: answers {[a[0] for a in answers]}, wanted [200, 404, 200]")
    # If-Modified-Since in all three forms, and a date in the future.
    modified = get(page)[1]["last-modified"]
    when = time.strptime(modified, "%a, %d %b %Y %H:%M:%S GMT")
    earlier = time.gmtime(calendar.timegm(when) - 3600)
    forms = [("the usual form", modified, 304),
             ("the old form", time.strftime("%A, %d-%b-%y %H:%M:%S GMT", when), 304),
             ("the C form", time.strftime("%a %b ", when) + f"{when.tm_mday:2d}" + time.strftime(" %H:%M:%S %Y", when), 304),
             ("an hour before", time.strftime("%a, %d %b %Y %H:%M:%S GMT", earlier), 200),
             ("in the future", time.strftime("%a, %d %b %Y %H:%M:%S GMT", time.gmtime(time.time() + 86400 * 400)), 200),
             ("not a date", "yesterday", 200)]
    for why, value, status in forms:
        got = get(page, f"If-Modified-Since: {value}\r\n".encode())[0]
        if got != status:
            note(f"If-Modified-Since, {why} ({value}): status {got}, wanted {status}")
    report(f"strict: {len(bad_heads)} malformed heads get one 400 and a close; {len(forms)} dates as wanted")


def streams():
    """1,000 reload streams open at once, dropped, and 1,000 more at once."""
    def open_streams(count):
        socks = []
        for _ in range(count):
            sock = socket.create_connection((host, port), timeout=AnswerWithin)
            sock.sendall(request("/__prsloom/events?after=1"))
            socks.append(sock)
        statuses = []
        for sock in socks:
            sock.settimeout(AnswerWithin)
            head = b""
            try:
                while b"\r\n\r\n" not in head:
                    got = sock.recv(4096)
                    if not got:
                        break
                    head += got
            except socket.timeout:
                pass
            statuses.append(head.split(b" ")[1] if b" " in head else b"none")
        refused = sum(1 for s in statuses if s != b"200")
        if refused:
            fail(f"{refused} of {count} event streams refused ({set(statuses)})")
        return socks

    socks = open_streams(1000)
    took = normal_get_is_answered()
    for sock in socks:
        sock.close()
    socks = open_streams(1000)
    normal_get_is_answered()
    for sock in socks:
        sock.close()
    report(f"streams: 1000 reload streams at once, dropped, 1000 more; a normal GET in {took:.2f} s")


def html_hoarders():
    """50 clients that ask for a 2 MiB HTML page and never read it: the
    page is streamed with the reload script put in on the way, so the
    server's memory stays small while they hold on and after they leave."""
    cap_mib = 64
    hoarders = 50
    socks = []
    for _ in range(hoarders):
        sock = socket.socket()
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        sock.settimeout(AnswerWithin)
        sock.connect((host, port))
        sock.sendall(request("/files/big.html"))
        socks.append(sock)
    took = normal_get_is_answered()
    ports = {sock.getsockname()[1] for sock in socks}
    during = 0
    start = time.monotonic()
    # While they are held: the server answers each and then waits for it to read.
    while time.monotonic() - start < 2:
        check_rss()
        during = max(during, most_rss)
        time.sleep(0.1)
    held = served_by_server(ports)
    for sock in socks:
        sock.close()
    # After they leave, the memory is given back: wait for the server to see
    # them gone, then read its resident memory as it is now.
    start = time.monotonic()
    while served_by_server(ports) and time.monotonic() - start < ClosedWithin:
        time.sleep(0.1)
    time.sleep(0.5)
    normal_get_is_answered()
    with open(f"/proc/{server_pid}/status") as status:
        after = int(re.search(r"VmRSS:\s+(\d+)", status.read()).group(1)) // 1024
    if rss_cap_mib and during >= cap_mib:
        note(f"{hoarders} clients holding a 2 MiB page: the server held {during} MiB, not under {cap_mib} MiB")
    if rss_cap_mib and after >= cap_mib:
        note(f"after {hoarders} clients left: the server holds {after} MiB, not under {cap_mib} MiB")
    report(f"html-hoard: {hoarders} clients never read a 2 MiB page{' (still held at 2 s)' if held else ''}; "
           f"next request in {took:.2f} s; server memory {during} MiB during, {after} MiB after")


{"big-headers": big_headers, "idle": idle, "slow": slow, "at-cap": at_cap, "non-reading": non_reading,
 "range-crash": range_crash, "ranges": ranges, "host": host_names, "swap": swap, "strict": strict,
 "streams": streams, "html-hoard": html_hoarders}[kind]()
check_rss()
if leaks[0]:
    note(f"{leaks[0]} answers held the secret from outside the root")
if problems:
    sys.exit(1)
print(f"{kind}: slowest normal GET {slowest:.3f} s; server memory at most {most_rss} MiB")
