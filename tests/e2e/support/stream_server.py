#!/usr/bin/env python3
"""A local HTTP server for the stream tests, on 127.0.0.1 only.

Usage: stream_server.py AUDIOFILE PORTFILE [TITLE ...]
  /file   the file as a plain HTTP download with its length
  /live   the same bytes as an ICY stream without a length. With "Icy-MetaData: 1"
          a metadata block follows every 4096 bytes: the titles take equal shares of
          the file, in order. A changed title comes after a pause of ?gap=SECONDS
          (default 0); an unchanged one is sent as an empty block or repeated. The
          first ?lead=BYTES (default 0) carry empty blocks only. ?name=STATION (default
          "Test Radio") is the icy-name; ?charset=NAME (default utf-8) encodes it and
          the titles.
  /slow   ?head=BYTES are sent at once, then ?rate=BYTES per second for ?for=SECONDS,
          then the rest at once; with ?length=1 the length is sent, else none
  /hang   accepts the request and never answers
  /dir/NAME  the file NAME from AUDIOFILE's folder (HLS playlists and segments, Ogg files),
             with a range request answered by its range, unless ?norange=1; with
             ?rate=BYTES the whole file is sent at that many bytes a second (a range at once)
The chosen port is written to PORTFILE (whole, by renaming). With the environment
variable STREAM_SERVER_TLS_DIR set, it serves HTTPS with a self-signed certificate made
in that folder. The server stops when it is killed, when the process that started it
ends, or after ten minutes."""
import http.server
import os
import re
import socketserver
import sys
import threading
import time
import urllib.parse

data = open(sys.argv[1], 'rb').read()
titles = sys.argv[3:] or ['First title', 'Second title']
METAINT = 4096
LIFETIME = 600


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.0'

    def log_message(self, *args):
        pass

    def do_GET(self):
        url = urllib.parse.urlparse(self.path)
        query = {k: v[0] for k, v in urllib.parse.parse_qs(url.query).items()}
        try:
            if url.path == '/file':
                self.send_response(200)
                self.send_header('Content-Type', 'audio/mpeg')
                self.send_header('Content-Length', str(len(data)))
                self.end_headers()
                self.wfile.write(data)
            elif url.path == '/live':
                self.live(float(query.get('gap', '0')), int(query.get('lead', '0')), query.get('name', 'Test Radio'),
                          query.get('charset', 'utf-8'))
            elif url.path == '/slow':
                self.slow(int(query.get('head', '0')), float(query.get('rate', '1000')),
                          float(query.get('for', '1')), query.get('length') == '1')
            elif url.path == '/hang':
                time.sleep(60)
            elif url.path.startswith('/dir/'):
                self.folder_file(url.path[5:], query.get('norange') == '1', float(query.get('rate', '0')))
            else:
                self.send_error(404)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def live(self, gap, lead, name, charset):
        meta = self.headers.get('Icy-MetaData') == '1'
        self.send_response(200)
        self.send_header('Content-Type', 'audio/mpeg')
        self._headers_buffer.append(b'icy-name: ' + name.encode(charset) + b'\r\n')
        self.send_header('icy-genre', 'Tones')
        self.send_header('icy-br', '128')
        if meta:
            self.send_header('icy-metaint', str(METAINT))
        self.end_headers()
        pos, sent, repeat = 0, None, False
        while pos < len(data):
            chunk = data[pos:pos + METAINT]
            self.wfile.write(chunk)
            pos += len(chunk)
            if not meta or len(chunk) < METAINT:
                continue
            if pos <= lead:
                self.wfile.write(b'\0')
                continue
            share = (pos - lead) * len(titles) // (len(data) - lead)
            title = titles[min(len(titles) - 1, share)]
            if title == sent:
                repeat = not repeat
                if not repeat:
                    self.wfile.write(b'\0')
                    continue
            elif gap > 0:
                self.wfile.flush()
                time.sleep(gap)
            sent = title
            block = b"StreamTitle='" + title.encode(charset) + b"';"
            blocks = (len(block) + 15) // 16
            self.wfile.write(bytes([blocks]) + block.ljust(blocks * 16, b'\0'))

    def folder_file(self, name, norange, rate=0):
        folder = os.path.dirname(os.path.abspath(sys.argv[1]))
        path = os.path.abspath(os.path.join(folder, name))
        if not path.startswith(folder + os.sep) or not os.path.isfile(path):
            self.send_error(404)
            return
        body = open(path, 'rb').read()
        types = {'.m3u8': 'application/vnd.apple.mpegurl', '.ts': 'video/mp2t', '.ogg': 'audio/ogg',
                 '.oga': 'audio/ogg', '.opus': 'audio/ogg'}
        ranges = re.match(r'bytes=(\d+)-(\d*)$', self.headers.get('Range', '')) if not norange else None
        if ranges and int(ranges.group(1)) < len(body):
            first = int(ranges.group(1))
            last = min(int(ranges.group(2)), len(body) - 1) if ranges.group(2) else len(body) - 1
            self.send_response(206)
            self.send_header('Content-Range', 'bytes %d-%d/%d' % (first, last, len(body)))
            body = body[first:last + 1]
        else:
            self.send_response(200)
        self.send_header('Content-Type', types.get(os.path.splitext(path)[1], 'application/octet-stream'))
        self.send_header('Content-Length', str(len(body)))
        if not norange:
            self.send_header('Accept-Ranges', 'bytes')
        self.end_headers()
        if rate <= 0 or ranges:
            self.wfile.write(body)
            return
        step = max(1, int(rate / 20))
        for pos in range(0, len(body), step):
            self.wfile.write(body[pos:pos + step])
            self.wfile.flush()
            time.sleep(0.05)

    def slow(self, head, rate, seconds, length):
        self.send_response(200)
        self.send_header('Content-Type', 'audio/mpeg')
        if length:
            self.send_header('Content-Length', str(len(data)))
        self.end_headers()
        self.wfile.write(data[:head])
        self.wfile.flush()
        pos, start = head, time.monotonic()
        while pos < len(data) and time.monotonic() - start < seconds:
            step = max(1, int(rate / 20))
            self.wfile.write(data[pos:pos + step])
            self.wfile.flush()
            pos += step
            time.sleep(0.05)
        self.wfile.write(data[pos:])


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def watch_parent(parent):
    started = time.monotonic()
    while os.getppid() == parent and time.monotonic() - started < LIFETIME:
        time.sleep(0.5)
    os._exit(0)


server = Server(('127.0.0.1', 0), Handler)
tls_dir = os.environ.get('STREAM_SERVER_TLS_DIR')
if tls_dir:
    import ssl
    import subprocess
    key, cert = os.path.join(tls_dir, 'key.pem'), os.path.join(tls_dir, 'cert.pem')
    subprocess.run(['openssl', 'req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-subj', '/CN=127.0.0.1',
                    '-days', '1', '-keyout', key, '-out', cert], check=True, capture_output=True)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
threading.Thread(target=watch_parent, args=(os.getppid(),), daemon=True).start()
with open(sys.argv[2] + '.tmp', 'w') as f:
    f.write(str(server.server_address[1]))
os.rename(sys.argv[2] + '.tmp', sys.argv[2])
server.serve_forever()
