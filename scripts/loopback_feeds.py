"""Loopback feeds for the manual checks: three RSS feeds of recent incidents (/cert.xml,
/news.xml, /blog.xml), one that never answers (/silent.xml) and one that trickles a byte a second
(/trickle.xml). Prints its port, then serves until killed."""
import email.utils, http.server, time

now = time.time()
FEEDS = {
    "/cert.xml": [("LockBit ransomware attack shuts down hospital emergency departments", 1),
                  ("Critical unauthenticated RCE in VPN gateways exploited in the wild", 2)],
    "/news.xml": [("Bank confirms data breach: 2 million customer records stolen", 3)],
    "/blog.xml": [("Phishing campaign targets university staff with fake invoices", 5)],
}

def rss(items):
    entries = "".join(
        "<item><title>%s</title><link>https://demo.example/%d</link><guid>demo-%d</guid>"
        "<pubDate>%s</pubDate></item>"
        % (title, i, i, email.utils.formatdate(now - hours * 3600, usegmt=True))
        for i, (title, hours) in enumerate(items))
    return ('<?xml version="1.0"?><rss version="2.0"><channel><title>demo</title>%s'
            "</channel></rss>" % entries).encode()

class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.path == "/silent.xml":
            time.sleep(120)
            return
        if self.path == "/trickle.xml":
            self.send_response(200)
            self.send_header("Content-Type", "application/rss+xml")
            self.end_headers()
            for _ in range(120):
                self.wfile.write(b" ")
                self.wfile.flush()
                time.sleep(1)
            return
        body = rss(FEEDS.get(self.path, []))
        self.send_response(200)
        self.send_header("Content-Type", "application/rss+xml")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass

server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
