"""link_server.py PORT_FILE LOG_FILE: the remote sites of prsloom-site check
--external's tests, on 127.0.0.1 at a free port (written to PORT_FILE). Every
request is logged as "METHOD PATH"; "GET /stats" answers the most requests
that were open at once. It stops by itself after 60 seconds."""
import http.server
import sys
import threading
import time

port_file, log_file = sys.argv[1], sys.argv[2]
lock = threading.Lock()
state = {"open": 0, "most": 0}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, headers=(), body=b"page"):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def route(self):
        with lock:
            with open(log_file, "a") as log:
                log.write(f"{self.command} {self.path}\n")
            state["open"] += 1
            state["most"] = max(state["most"], state["open"])
        try:
            path = self.path
            if path == "/stats":
                self.answer(200, body=str(state["most"]).encode())
            elif path == "/ok":
                self.answer(200, body=b"x" * 1000000)
            elif path == "/gone":
                self.answer(404)
            elif path == "/no-head":
                self.answer(405 if self.command == "HEAD" else 200)
            elif path == "/moved":
                self.answer(301, [("Location", "/ok")])
            elif path == "/loop":
                self.answer(302, [("Location", "/loop")])
            elif path.startswith("/wait/"):
                time.sleep(0.3)
                self.answer(200)
            else:
                self.answer(404)
        finally:
            with lock:
                state["open"] -= 1

    do_GET = route
    do_HEAD = route


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
threading.Timer(60, server.shutdown).start()
with open(port_file + ".part", "w") as out:
    out.write(str(server.server_address[1]))
import os
os.rename(port_file + ".part", port_file)
server.serve_forever()
