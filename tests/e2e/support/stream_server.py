#!/usr/bin/env python3
"""A local server for the playback tests, on 127.0.0.1 only.

Usage: stream_server.py AUDIOFILE PORTFILE [TITLE ...]
  /file  the file as a plain HTTP download with its length
  /live  the same bytes as an ICY stream without a length; with "Icy-MetaData: 1"
         an in-band StreamTitle block follows every 4096 bytes, the first title for
         the first half of the file and the second one after it
The chosen port is written to PORTFILE. The server stops when it is killed."""
import http.server
import socketserver
import sys

data = open(sys.argv[1], 'rb').read()
titles = sys.argv[3:] or ['First title', 'Second title']
METAINT = 4096


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.0'

    def log_message(self, *args):
        pass

    def do_GET(self):
        try:
            if self.path.startswith('/file'):
                self.send_response(200)
                self.send_header('Content-Type', 'audio/mpeg')
                self.send_header('Content-Length', str(len(data)))
                self.end_headers()
                self.wfile.write(data)
            elif self.path.startswith('/live'):
                self.live()
            else:
                self.send_error(404)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def live(self):
        meta = self.headers.get('Icy-MetaData') == '1'
        self.send_response(200)
        self.send_header('Content-Type', 'audio/mpeg')
        self.send_header('icy-name', 'Test Radio')
        self.send_header('icy-br', '128')
        if meta:
            self.send_header('icy-metaint', str(METAINT))
        self.end_headers()
        pos = 0
        while pos < len(data):
            chunk = data[pos:pos + METAINT]
            self.wfile.write(chunk)
            pos += len(chunk)
            if meta and len(chunk) == METAINT:
                title = titles[0] if pos < len(data) // 2 else titles[-1]
                block = ("StreamTitle='%s';" % title).encode()
                blocks = (len(block) + 15) // 16
                self.wfile.write(bytes([blocks]) + block.ljust(blocks * 16, b'\0'))


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


server = Server(('127.0.0.1', 0), Handler)
with open(sys.argv[2], 'w') as f:
    f.write(str(server.server_address[1]))
server.serve_forever()
