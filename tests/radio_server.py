#!/usr/bin/env python3
"""A local HTTP server for the radio tests, on 127.0.0.1 only.

Usage: radio_server.py ROOT PORTFILE
  Every request is appended to ROOT/requests.log as one JSON line: the request line
  and the headers. ROOT/routes.json (read at each request) maps a path with its query
  (or, failing that, the path alone) to [status, file in ROOT]; other paths give 404.
  /hang        accepts the request and never answers
  /big         a 200 answer with a 20 MB body
  /stream.mp3  ROOT/stream.mp3 as an endless-looking ICY stream (sent once, no length)
The chosen port is written to PORTFILE. The server stops when killed or after ten minutes."""
import http.server
import json
import os
import socketserver
import sys
import threading
import time

root, port_file = sys.argv[1], sys.argv[2]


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
            status, name = route
            body = open(os.path.join(root, name), 'rb').read()
            self.send_response(status)
            self.send_header('Content-Length', str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


server = Server(('127.0.0.1', 0), Handler)
tmp = port_file + '.tmp'
with open(tmp, 'w') as f:
    f.write(str(server.server_address[1]))
os.rename(tmp, port_file)
threading.Timer(600, lambda: os._exit(0)).start()
server.serve_forever()
