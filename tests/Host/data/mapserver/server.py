# The map tests' server on 127.0.0.1 at a free port, written into portfile
# once it listens. Every request's path goes as a line into logfile. It
# stops by itself after 600 s; the tests stop it sooner by its process id.
#
#   /tiles/Z/X/Y.png     the file tilesdir/Z/X/Y.png, else 404
#   /search?q=A          a geocoder: [] for "Nowhere", else one place
#   /reverse?lat=..      one address (an "error" above latitude 80)
#   q "garbage" or latitude 10..11: 200 with a body that is no JSON
#   q "fail" or latitude 20..21: 500; q "slow": answers after 30 s
import os, sys, threading, time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlparse, parse_qs

portfile, logfile, tilesdir = sys.argv[1], sys.argv[2], sys.argv[3]
lock = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_request(self, *args):
        pass

    def send(self, code, body, ctype="application/json"):
        if isinstance(body, str):
            body = body.encode("utf-8")
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        url = urlparse(self.path)
        query = parse_qs(url.query)
        with lock:
            with open(logfile, "a") as log:
                log.write(self.path + "\n")
        parts = url.path.strip("/").split("/")
        if parts[0] == "tiles" and len(parts) == 4:
            path = os.path.join(tilesdir, parts[1], parts[2], parts[3])
            if os.path.isfile(path):
                with open(path, "rb") as f:
                    return self.send(200, f.read(), "image/png")
            return self.send(404, "no tile", "text/plain")
        what = parts[-1]
        q = query.get("q", [""])[0]
        lat = float(query.get("lat", ["0"])[0])
        if q == "garbage" or 10 <= lat < 11:
            return self.send(200, "<html>not json at all", "text/html")
        if q == "fail" or 20 <= lat < 21:
            return self.send(500, "{}")
        if q == "slow":
            time.sleep(30)
            return self.send(200, "[]")
        if what == "search":
            if q == "Nowhere":
                return self.send(200, "[]")
            return self.send(200, '[{"place_id": 1, "lat": "48.8583701", "lon": "2.2944813",'
                                  ' "display_name": "Tour Eiffel"}]')
        if what == "reverse":
            if lat > 80:
                return self.send(200, '{"error": "Unable to geocode"}')
            return self.send(200, '{"lat": "48.85", "lon": "2.29", "address": {"house_number": "5",'
                                  ' "road": "Avenue Anatole France", "suburb": "Gros-Caillou", "city": "Paris",'
                                  ' "county": "Paris", "state": "\\u00cele-de-France", "postcode": "75007",'
                                  ' "country": "France", "country_code": "fr"}}')
        return self.send(404, "{}")


class Server(ThreadingHTTPServer):
    # A map asks for many tiles at once: a short listen queue would drop
    # connections (and the client would retry only a second later).
    request_queue_size = 128


server = Server(("127.0.0.1", 0), Handler)
server.daemon_threads = True
threading.Timer(600, lambda: os._exit(0)).start()
with open(portfile + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(portfile + ".tmp", portfile)
server.serve_forever()
