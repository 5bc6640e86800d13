#!/usr/bin/env python3
"""A local HTTP server that misbehaves on request, for the network fault tests (127.0.0.1 only).

Usage: fault_server.py ROOT PORTFILE
  PORTFILE receives "PLAIN TLS REFUSED": the plain HTTP port, the same server over TLS
  with a self-signed certificate made in ROOT (one no system trusts), and a port that is
  bound but never listens, so that every connection to it is refused.
  Every request line is appended to ROOT/requests.log. NAME is a file in ROOT (the body
  the test wants a client to see); a missing file gives 1000 bytes of a byte pattern.
  /ok/NAME                   200 with the body and its length
  /status/NAME?code=C        status C (say 404, 500, 503) with the body and its length
  /reset/NAME?after=N        the whole length announced, N bytes sent (all but -N when N is
                             negative), then a reset (RST)
  /short/NAME?after=N        the whole length announced, N bytes sent, then an orderly close
  /stall/NAME?after=N        the whole length announced, N bytes sent, then nothing for 5 minutes
  /chunked/NAME?size=S       200 over HTTP/1.1 with the body in chunks of S bytes (4096 when
                             not given) and its terminating chunk; with &after=N (all but -N when
                             negative) the body stops at its byte N, inside a chunk when N falls
                             there, and the connection closes without the terminating chunk
  /auth/NAME?user=U&pass=P   401 asking for Basic credentials (after a Negotiate challenge), 200
                             with the body once the request carries U:P
  /icy/NAME                  the body after an "ICY 200 OK" status line, as old stream servers
                             answer, up to the close
  /silent                    the request read, then nothing at all (no status line)
  /trickle/NAME?every=MS     the whole length announced, then one byte every MS milliseconds
                             (&chunk=N: N bytes each time)
  /huge/NAME?bytes=N         N bytes announced and sent (a byte pattern, made as it goes) through
                             a small send buffer; when the connection ends, "NAME SENT" (the bytes
                             the system took) is appended to ROOT/sent.log
  /loop/NAME?hop=K           302 to /loop/NAME?hop=K+1, without end (absolute Location
                             with ?absolute=1, else a path)
  /redirect/NAME?to=URL      302 with URL as its Location, whatever it is (file:///...);
                             without ?to, 200 with the body, as a path that ended up here would get
  Any other path (the fixed paths of a client whose endpoint points here) is answered as
  the path written in ROOT/fault, when that file exists.
The server stops when killed, when the process that started it ends, or after fifteen minutes."""
import base64
import http.server
import os
import socket
import socketserver
import ssl
import struct
import subprocess
import sys
import threading
import time
import urllib.parse

root, port_file = sys.argv[1], sys.argv[2]
log_lock = threading.Lock()


def body_of(name):
    try:
        with open(os.path.join(root, name), 'rb') as f:
            return f.read()
    except OSError:
        return (bytes(range(256)) * 4)[:1000]


MODES = ('ok', 'status', 'reset', 'short', 'stall', 'chunked', 'auth', 'icy', 'silent', 'trickle', 'loop', 'huge', 'redirect')
BLOCK = (bytes(range(256)) * 256)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.0'

    def log_message(self, *args):
        pass

    def head(self, status, length, extra=()):
        self.send_response(status)
        self.send_header('Content-Type', 'application/octet-stream')
        if length is not None:
            self.send_header('Content-Length', str(length))
        for key, value in extra:
            self.send_header(key, value)
        self.end_headers()
        self.wfile.flush()

    def send_huge(self, name, total):
        # A small send buffer, so that what the system took is close to what the client read.
        self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 65536)
        self.head(200, total)
        sent = 0
        try:
            while sent < total:
                sent += self.connection.send(BLOCK[:min(len(BLOCK), total - sent)])
        finally:
            with log_lock, open(os.path.join(root, 'sent.log'), 'a') as log:
                log.write('%s %d\n' % (name, sent))

    def send_chunked(self, body, size, cut):
        self.protocol_version = 'HTTP/1.1'
        self.close_connection = True
        self.send_response(200)
        self.send_header('Content-Type', 'application/octet-stream')
        self.send_header('Transfer-Encoding', 'chunked')
        self.send_header('Connection', 'close')
        self.end_headers()
        for start in range(0, len(body), max(1, size)):
            if cut is not None and start >= cut:
                break
            piece = body[start:start + size]
            sent = piece if cut is None else piece[:max(0, cut - start)]
            self.wfile.write(b'%x\r\n' % len(piece) + sent)
            if len(sent) < len(piece):
                break
            self.wfile.write(b'\r\n')
        if cut is None:
            self.wfile.write(b'0\r\n\r\n')
        self.wfile.flush()

    def do_GET(self):
        with log_lock, open(os.path.join(root, 'requests.log'), 'a') as log:
            log.write(self.requestline + '\n')
        url = urllib.parse.urlparse(self.path)
        if (url.path.split('/') + [''])[1] not in MODES:
            try:
                with open(os.path.join(root, 'fault')) as f:
                    url = urllib.parse.urlparse(f.read().strip())
            except OSError:
                pass
        query = dict(urllib.parse.parse_qsl(url.query))
        parts = url.path.split('/') + ['']
        mode = parts[1] if len(parts) > 1 else ''
        name = '/'.join(parts[2:-1])
        body = body_of(name)
        after = int(query.get('after', '0'))
        after = max(0, min(len(body) + after if after < 0 else after, len(body)))
        try:
            if mode == 'ok':
                self.head(200, len(body))
                self.wfile.write(body)
            elif mode == 'status':
                self.head(int(query.get('code', '500')), len(body))
                self.wfile.write(body)
            elif mode in ('reset', 'short', 'stall'):
                self.head(200, len(body))
                self.wfile.write(body[:after])
                self.wfile.flush()
                if mode == 'stall':
                    time.sleep(300)
                elif mode == 'reset':
                    time.sleep(0.2)
                    self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack('ii', 1, 0))
                    self.connection.close()
            elif mode == 'chunked':
                self.send_chunked(body, int(query.get('size', '4096')), after if 'after' in query else None)
            elif mode == 'auth':
                given = self.headers.get('Authorization', '')
                wanted = 'Basic ' + base64.b64encode(('%s:%s' % (query.get('user', ''), query.get('pass', ''))).encode()).decode()
                if given == wanted:
                    self.head(200, len(body))
                    self.wfile.write(body)
                else:
                    message = b'who are you'
                    self.head(401, len(message), [('WWW-Authenticate', 'Negotiate'),
                                                  ('WWW-Authenticate', 'Basic realm="feeds"')])
                    self.wfile.write(message)
            elif mode == 'icy':
                self.wfile.write(b'ICY 200 OK\r\nicy-name: Old Station\r\nContent-Type: audio/mpeg\r\n\r\n' + body)
            elif mode == 'silent':
                time.sleep(300)
            elif mode == 'trickle':
                every = int(query.get('every', '500')) / 1000.0
                chunk = max(1, int(query.get('chunk', '1')))
                self.head(200, len(body))
                for i in range(0, len(body), chunk):
                    self.wfile.write(body[i:i + chunk])
                    self.wfile.flush()
                    time.sleep(every)
            elif mode == 'huge':
                self.send_huge(name, int(query.get('bytes', '0')))
            elif mode == 'loop':
                hop = int(query.get('hop', '0')) + 1
                location = '/loop/%s?hop=%d' % (name, hop)
                if query.get('absolute'):
                    location = '%s://127.0.0.1:%d%s&absolute=1' % (self.server.scheme, self.server.server_address[1],
                                                                  location)
                message = b'moved'
                self.head(302, len(message), [('Location', location)])
                self.wfile.write(message)
            elif mode == 'redirect':
                if 'to' in query:
                    message = b'moved'
                    self.head(302, len(message), [('Location', query['to'])])
                    self.wfile.write(message)
                else:
                    self.head(200, len(body))
                    self.wfile.write(body)
            else:
                self.head(404, 9)
                self.wfile.write(b'not found')
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    scheme = 'http'
    context = None

    def get_request(self):
        connection, address = self.socket.accept()
        if self.context:
            # The handshake runs on the request's own thread, at its first read.
            connection = self.context.wrap_socket(connection, server_side=True, do_handshake_on_connect=False)
        return connection, address

    def handle_error(self, request, client_address):
        pass


def watch_parent(parent):
    while os.getppid() == parent:
        time.sleep(0.5)
    os._exit(0)


plain = Server(('127.0.0.1', 0), Handler)
secure = Server(('127.0.0.1', 0), Handler)
key, cert = os.path.join(root, 'fault-key.pem'), os.path.join(root, 'fault-cert.pem')
subprocess.run(['openssl', 'req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-subj', '/CN=127.0.0.1',
                '-addext', 'subjectAltName=IP:127.0.0.1,DNS:localhost', '-days', '2',
                '-keyout', key, '-out', cert], check=True, capture_output=True)
secure.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
secure.context.load_cert_chain(cert, key)
secure.scheme = 'https'
closed = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
closed.bind(('127.0.0.1', 0))   # bound, never listening: connections are refused
for server in (plain, secure):
    threading.Thread(target=server.serve_forever, daemon=True).start()
threading.Thread(target=watch_parent, args=(os.getppid(),), daemon=True).start()
with open(port_file + '.tmp', 'w') as f:
    f.write('%d %d %d' % (plain.server_address[1], secure.server_address[1], closed.getsockname()[1]))
os.rename(port_file + '.tmp', port_file)
time.sleep(900)
os._exit(0)
