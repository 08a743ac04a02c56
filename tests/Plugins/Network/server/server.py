# The network tests' HTTP(S) server, on 127.0.0.1 at a free port that it
# writes into portfile once it listens. With a certificate and key it
# speaks TLS. It stops by itself after 600 s; the tests stop it sooner by
# its process id.
#
#   /echo                what was asked: method, path, headers, body (hex)
#   /typed?ct=..&b=..    the body b (hex) with the Content-Type ct
#   /status?code=N       status N with the text body "status N"
#   /redirect?to=U&code=N   a redirect to U
#   /drip?n=N&ms=M       N bytes, one every M ms, with their length
#   /stall               never answers
#   /trickle?len=L&size=S&n=N&ms=M&tag=T   claims L bytes, sends N blocks of
#                        S bytes (the first at once, then one every M ms),
#                        noting "T <seconds since the epoch>" in
#                        portfile.writes after each; short of L, it then
#                        says nothing more
#   /headerdrip?len=L&ms=M&stop=S&tag=T   a 200 whose header line X-Drip,
#                        L bytes with its CR LF, comes one byte every M ms
#                        (each noted as /trickle notes its blocks), then
#                        the body "dripped"; with stop=S it says nothing
#                        more after S bytes of that line
#   /slowread?size=S&ms=M   reads the request body S bytes every M ms
#                        through a small receive buffer, then answers with
#                        the count it read
#   /short               claims 100 bytes, sends 10 and closes
#   /bytes?n=N           N bytes of the pattern i % 251, streamed
#   /file?path=P&ct=T    the file's bytes
#   /headers?h=N:V&h=..  200 with each header line h, in order; with
#                        lower=1 the server's own names in lower case too,
#                        as HTTP/2 sends every name
#   /coded?b=..&ct=..    the body b (hex), gzip- or deflate-coded when the
#                        request's Accept-Encoding offers the coding
import binascii, gzip, json, os, socket, ssl, sys, threading, time, zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlparse, parse_qs

portfile = sys.argv[1]
cert = sys.argv[2] if len(sys.argv) > 3 else None
key = sys.argv[3] if len(sys.argv) > 3 else None


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_request(self, *args):
        pass

    def send(self, code, body, ctype=None, extra=()):
        self.send_response(code)
        if ctype:
            self.send_header("Content-Type", ctype)
        for k, v in extra:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def handle_any(self):
        with open(portfile + ".requests", "a") as log:
            log.write("%s %s\n" % (self.command, self.path))
        url = urlparse(self.path)
        q = {k: v[0] for k, v in parse_qs(url.query).items()}
        length = int(self.headers.get("Content-Length") or 0)
        p = url.path
        if p == "/slowread":
            # A small receive buffer, so that what the client sent is what
            # was read, give or take a block.
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 65536)
            size, ms, got = int(q.get("size", "65536")), int(q.get("ms", "100")), 0
            while got < length:
                time.sleep(ms / 1000.0)
                block = self.rfile.read(min(size, length - got))
                if not block:
                    return
                got += len(block)
            self.send(200, str(got).encode(), "text/plain")
            return
        body = self.rfile.read(length) if length else b""
        if p == "/echo":
            info = {
                "method": self.command,
                "path": self.path,
                "headers": [[k, v] for k, v in self.headers.items()],
                "bodyHex": binascii.hexlify(body).decode(),
                "chunked": self.headers.get("Transfer-Encoding") or "",
            }
            self.send(200, json.dumps(info).encode(), "application/json")
        elif p == "/typed":
            self.send(200, binascii.unhexlify(q.get("b", "")), q.get("ct"))
        elif p == "/status":
            code = int(q.get("code", "404"))
            self.send(code, ("status %d" % code).encode(), "text/plain")
        elif p == "/redirect":
            self.send(int(q.get("code", "302")), b"moved", "text/plain", [("Location", q["to"])])
        elif p == "/drip":
            n, ms = int(q.get("n", "10")), int(q.get("ms", "100"))
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(n))
            self.end_headers()
            self.wfile.flush()
            for i in range(n):
                time.sleep(ms / 1000.0)
                self.wfile.write(b"d")
                self.wfile.flush()
        elif p == "/stall":
            time.sleep(120)
        elif p == "/trickle":
            length, size, n, ms = (int(q.get(k, "0")) for k in ("len", "size", "n", "ms"))
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(length))
            self.end_headers()
            for i in range(n):
                if i:
                    time.sleep(ms / 1000.0)
                self.wfile.write(b"t" * size)
                self.wfile.flush()
                with open(portfile + ".writes", "a") as log:
                    log.write("%s %.3f\n" % (q.get("tag", ""), time.time()))
            if n * size < length:
                time.sleep(120)
        elif p == "/headerdrip":
            length, ms, stop = int(q.get("len", "500")), int(q.get("ms", "10")), int(q.get("stop", "0"))
            line = b"X-Drip: " + b"h" * (length - 10) + b"\r\n"
            self.wfile.write(b"HTTP/1.1 200 OK\r\n")
            for i in range(stop or len(line)):
                time.sleep(ms / 1000.0)
                self.wfile.write(line[i:i + 1])
                with open(portfile + ".writes", "a") as log:
                    log.write("%s %.3f\n" % (q.get("tag", ""), time.time()))
            if stop:
                time.sleep(120)
                return
            self.wfile.write(b"Content-Type: text/plain\r\nContent-Length: 7\r\n\r\ndripped")
        elif p == "/short":
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(b"0123456789")
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
        elif p == "/bytes":
            n = int(q.get("n", "0"))
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(n))
            self.end_headers()
            block = bytes(i % 251 for i in range(251 * 256))
            sent = 0
            while sent < n:
                part = block[: min(len(block), n - sent)]
                self.wfile.write(part)
                sent += len(part)
        elif p == "/headers":
            lines = [h.split(":", 1) for h in parse_qs(url.query).get("h", [])]
            if q.get("lower"):
                self.send_response_only(200)
                for k, v in [("content-type", "text/plain")] + lines + [("content-length", "7")]:
                    self.send_header(k, v)
                self.end_headers()
                self.wfile.write(b"headers")
            else:
                self.send(200, b"headers", "text/plain", [(k, v) for k, v in lines])
        elif p == "/coded":
            body = binascii.unhexlify(q.get("b", ""))
            offered = [c.split(";")[0].strip().lower()
                       for c in (self.headers.get("Accept-Encoding") or "").split(",")]
            if "gzip" in offered:
                self.send(200, gzip.compress(body), q.get("ct"), [("Content-Encoding", "gzip")])
            elif "deflate" in offered:
                self.send(200, zlib.compress(body), q.get("ct"), [("Content-Encoding", "deflate")])
            else:
                self.send(200, body, q.get("ct"))
        elif p == "/file":
            with open(q["path"], "rb") as f:
                self.send(200, f.read(), q.get("ct", "application/octet-stream"))
        else:
            self.send(404, b"not here", "text/plain")

    do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = do_HEAD = do_OPTIONS = handle_any

    def __getattr__(self, name):
        if name.startswith("do_"):
            return self.handle_any
        raise AttributeError(name)


class Server(ThreadingHTTPServer):
    request_queue_size = 128  # the tests open many connections at once


server = Server(("127.0.0.1", 0), Handler)
server.daemon_threads = True
if cert:
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(cert, key)
    server.socket = ctx.wrap_socket(server.socket, server_side=True)
with open(portfile + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(portfile + ".tmp", portfile)
threading.Timer(600, server.shutdown).start()
server.serve_forever()
