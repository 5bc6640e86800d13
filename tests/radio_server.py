#!/usr/bin/env python3
"""A local HTTP server for the radio tests, on 127.0.0.1 only.

Usage: radio_server.py ROOT PORTFILE
  Every request is appended to ROOT/requests.log as one JSON line: the request line
  and the headers. ROOT/routes.json (read at each request) maps a path with its query
  (or, failing that, the path alone) to [status, file in ROOT]; other paths give 404.
  /hang        accepts the request and never answers
  /big         a 200 answer with a 20 MB body
  /stream.mp3  ROOT/stream.mp3 as an endless-looking ICY stream (sent once, no length)
  /bytes/NAME?size=N&delay=MS  N bytes with their length, in 64 KB blocks with MS
               milliseconds between blocks; the most connections open on /bytes at
               once is kept in ROOT/max_concurrent
  /reset/NAME?size=N  announces 2N bytes, sends N, then resets the connection
The chosen port is written to PORTFILE. The server stops when killed or after ten minutes."""
import http.server
import json
import os
import socketserver
import sys
import threading
import socket
import struct
import time
import urllib.parse

root, port_file = sys.argv[1], sys.argv[2]


lock = threading.Lock()
open_now = 0
open_most = 0


def pattern(size):
    block = bytes(range(256)) * 256
    return (block * (size // len(block) + 1))[:size]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.0'

    def log_message(self, *args):
        pass

    def do_GET(self):
        with open(os.path.join(root, 'requests.log'), 'a') as log:
            log.write(json.dumps({'line': self.requestline, 'headers': dict(self.headers.items())}) + '\n')
        try:
            path = self.path
            if path == '/hang':
                time.sleep(60)
                return
            if path == '/big':
                self.send_response(200)
                self.send_header('Content-Type', 'application/json')
                self.end_headers()
                chunk = b'{"name":"' + b'x' * 65536
                for _ in range(20 * 1024 * 1024 // len(chunk) + 1):
                    self.wfile.write(chunk)
                return
            parsed = urllib.parse.urlparse(path)
            query = dict(urllib.parse.parse_qsl(parsed.query))
            if parsed.path.startswith('/bytes/'):
                self.send_bytes(int(query.get('size', '0')), int(query.get('delay', '0')))
                return
            if parsed.path.startswith('/reset/'):
                size = int(query.get('size', '0'))
                self.send_response(200)
                self.send_header('Content-Length', str(2 * size))
                self.end_headers()
                self.wfile.write(pattern(size))
                self.wfile.flush()
                time.sleep(0.2)
                self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack('ii', 1, 0))
                self.connection.close()
                return
            if path.split('?')[0] == '/stream.mp3':
                data = open(os.path.join(root, 'stream.mp3'), 'rb').read()
                self.send_response(200)
                self.send_header('Content-Type', 'audio/mpeg')
                self.send_header('icy-name', 'Local Test Radio')
                self.end_headers()
                self.wfile.write(data)
                return
            try:
                routes = json.load(open(os.path.join(root, 'routes.json')))
            except (OSError, ValueError):
                routes = {}
            route = routes.get(path) or routes.get(path.split('?')[0])
            if not route:
                self.send_error(404)
                return
            status, name = route[0], route[1]
            headers = route[2] if len(route) > 2 else {}
            options = route[3] if len(route) > 3 else {}
            body = open(os.path.join(root, name), 'rb').read()
            self.send_response(status)
            if not options.get('nolength'):
                self.send_header('Content-Length', str(len(body)))
            for key, value in headers.items():
                self.send_header(key, value)
            self.end_headers()
            pause_at = min(options.get('pause_at', len(body)), len(body))
            view = memoryview(body)
            self.wfile.write(view[:pause_at])
            if pause_at < len(body):
                self.wfile.flush()
                time.sleep(options.get('pause_ms', 0) / 1000.0)
            for start in range(pause_at, len(body), 1 << 20):
                self.wfile.write(view[start:start + (1 << 20)])
        except (BrokenPipeError, ConnectionResetError):
            pass


    def send_bytes(self, size, delay):
        global open_now, open_most
        with lock:
            open_now += 1
            open_most = max(open_most, open_now)
            with open(os.path.join(root, 'max_concurrent'), 'w') as f:
                f.write(str(open_most))
        # A connection counts as open until its last block goes out: the client cannot
        # have finished (and started another) before that.
        counted = True
        try:
            self.send_response(200)
            self.send_header('Content-Type', 'audio/mpeg')
            self.send_header('Content-Length', str(size))
            self.end_headers()
            data = pattern(size)
            for at in range(0, size, 65536):
                if at + 65536 >= size:
                    with lock:
                        open_now -= 1
                    counted = False
                self.wfile.write(data[at:at + 65536])
                if delay:
                    self.wfile.flush()
                    time.sleep(delay / 1000.0)
        finally:
            if counted:
                with lock:
                    open_now -= 1


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


server = Server(('127.0.0.1', 0), Handler)
tmp = port_file + '.tmp'
with open(tmp, 'w') as f:
    f.write(str(server.server_address[1]))
os.rename(tmp, port_file)
threading.Timer(600, lambda: os._exit(0)).start()
server.serve_forever()
