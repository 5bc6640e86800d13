#!/usr/bin/env python3
# Writes a corpus of broken media into a folder: for every format the player opens, a
# good one-second tone cut short at several points, emptied, renamed to the wrong
# extension, overwritten with garbage after its header and given huge sizes and counts
# in its header; broken playlists beside them. Prints nothing; writes "corpus.txt":
# one line per item, "NAME<TAB>SECONDS", where SECONDS is the most that item may play.
# Usage: make_broken_media.py FOLDER FIXTURE_FOLDER
import math
import os
import random
import shutil
import struct
import subprocess
import sys

SECONDS = 1.0
RATE = 44100

out = sys.argv[1]
fixtures = sys.argv[2]
rng = random.Random(26)
items = []   # (name, seconds)


def put(name, data, seconds=SECONDS):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
    items.append((name, seconds))


def ffmpeg(name, *codec):
    path = os.path.join(out, "good-" + name)
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    "sine=frequency=440:sample_rate=%d:duration=%g" % (RATE, SECONDS), "-af", "volume=0.5",
                    "-ac", "2", "-map_metadata", "-1", "-fflags", "+bitexact", *codec, path], check=True)
    with open(path, "rb") as f:
        data = f.read()
    os.remove(path)
    return data


def smf(tracks=1, division=96, length=None):
    # One A4 note held for a second (192 ticks at 120 beats a minute).
    events = bytes([0x00, 0xC0, 19, 0x00, 0x90, 69, 100, 0x81, 0x40, 0x80, 69, 0, 0x00, 0xFF, 0x2F, 0x00])
    head = b"MThd" + struct.pack(">IHHH", 6, 0, tracks, division)
    return head + b"MTrk" + struct.pack(">I", len(events) if length is None else length) + events


_dsd_cache = {}


def dsd_bits(count):
    # `count` bytes of a 1-bit stream (MSB first) that averages to a 440 Hz tone at half
    # scale: a first-order modulator.
    if count not in _dsd_cache:
        rate = 2822400
        step = 2 * math.pi * 440 / rate
        acc = 0.0
        block = bytearray(count)
        for i in range(count):
            byte = 0
            for b in range(8):
                x = 0.5 * math.sin(step * (i * 8 + b))
                bit = acc < x
                acc += (1.0 if bit else -1.0) - x
                byte = (byte << 1) | bit
            block[i] = byte
        _dsd_cache[count] = bytes(block)
    return _dsd_cache[count]


DSD_SECONDS = 0.25   # a shorter DSD tone: 1-bit samples are many


def dsf(sample_count=None, channels=2, chunk=None, data_size=None):
    samples = int(2822400 * DSD_SECONDS)
    per_channel = samples // 8
    block = 4096
    blocks = (per_channel + block - 1) // block
    body = bytearray()
    lsb_first = dsd_bits(per_channel).translate(REVERSED)
    channel_data = [lsb_first, lsb_first]
    for k in range(blocks):
        for ch in range(2):
            piece = channel_data[ch][k * block:(k + 1) * block]
            body += piece + bytes(block - len(piece))
    fmt = b"fmt " + struct.pack("<QIIIIIIQI", 52, 1, 0, 2 if channels == 2 else 7, channels, 2822400, 1,
                                samples if sample_count is None else sample_count, block) + bytes(4)
    data = b"data" + struct.pack("<Q", 12 + len(body) if data_size is None else data_size) + body
    total = 28 + len(fmt) + len(data)
    head = b"DSD " + struct.pack("<QQQ", 28 if chunk is None else chunk, total, 0)
    return head + fmt + data


REVERSED = bytes(int("{:08b}".format(b)[::-1], 2) for b in range(256))


def dff(frame_size=None, channels=2, dsd_size=None):
    per_channel = int(2822400 * DSD_SECONDS) // 8
    mono = dsd_bits(per_channel)
    body = bytes(x for b in mono for x in (b, b))
    fs = b"FS  " + struct.pack(">QI", 4, 2822400)
    chnl = b"CHNL" + struct.pack(">QH", 2 + 4 * 2, channels) + b"SLFTSRGT"
    name = b"\x0enot compressed\x00"
    cmpr = b"CMPR" + struct.pack(">Q", 4 + len(name)) + b"DSD " + name
    prop_body = b"SND " + fs + chnl + cmpr
    prop = b"PROP" + struct.pack(">Q", len(prop_body)) + prop_body
    fver = b"FVER" + struct.pack(">QI", 4, 0x01050000)
    dsd = b"DSD " + struct.pack(">Q", len(body) if dsd_size is None else dsd_size) + body
    form = b"DSD " + fver + prop + dsd
    return b"FRM8" + struct.pack(">Q", len(form) if frame_size is None else frame_size) + form


def patched(data, offset, value):
    data = bytearray(data)
    data[offset:offset + len(value)] = value
    return bytes(data)


def after(data, marker, skip, value):
    at = data.find(marker)
    return patched(data, at + skip, value) if at >= 0 else None


def garbage(n):
    return bytes(rng.getrandbits(8) for _ in range(n))


# The good file of each extension, and its own ways of stating a huge size or count.
goods = {
    "mp3": ffmpeg("x.mp3", "-c:a", "libmp3lame", "-b:a", "128k", "-id3v2_version", "0"),
    "wav": ffmpeg("x.wav", "-c:a", "pcm_s16le"),
    "ogg": ffmpeg("x.ogg", "-c:a", "libvorbis"),
    "oga": ffmpeg("x.oga", "-c:a", "flac", "-f", "ogg"),
    "flac": ffmpeg("x.flac", "-c:a", "flac"),
    "m4a": ffmpeg("x.m4a", "-c:a", "aac", "-f", "mp4"),
    "m4b": ffmpeg("x.m4b", "-c:a", "alac", "-f", "ipod"),
    "wma": ffmpeg("x.wma", "-c:a", "wmav2", "-f", "asf"),
    "aac": ffmpeg("x.aac", "-c:a", "aac", "-f", "adts"),
    "opus": ffmpeg("x.opus", "-c:a", "libopus", "-f", "opus"),
    "aiff": ffmpeg("x.aiff", "-c:a", "pcm_s16be", "-f", "aiff"),
    "ape": open(os.path.join(fixtures, "tone.ape"), "rb").read(),
    "wv": ffmpeg("x.wv", "-c:a", "wavpack", "-f", "wv"),
    "mid": smf(),
    "midi": smf(),
    "dsf": dsf(),
    "dff": dff(),
}
length = {ext: (DSD_SECONDS if ext in ("dsf", "dff") else SECONDS) for ext in goods}

FF32 = b"\xff\xff\xff\xff"
huge = {
    "mp3": [b"ID3\x03\x00\x00\x7f\x7f\x7f\x7f" + goods["mp3"]],
    "wav": [patched(patched(goods["wav"], 4, FF32), 40, FF32), patched(goods["wav"], 22, b"\xff\xff"),
            goods["wav"] + b"LIST" + struct.pack("<I", 0xF0000000) + b"INFOIXYZ" + struct.pack("<I", 0x7FFFFF00)],
    "ogg": [patched(goods["ogg"], 26, b"\xff")],
    "oga": [patched(goods["oga"], 6, b"\xff" * 7 + b"\x7f")],
    "flac": [patched(goods["flac"], 18 + 3, b"\xff\xff\xff\xff\xff"), patched(goods["flac"], 5, b"\xff\xff\xff")],
    "m4a": [after(goods["m4a"], b"stsz", 12, b"\x7f\xff\xff\xff"), after(goods["m4a"], b"stco", 8, FF32)],
    "m4b": [after(goods["m4b"], b"mvhd", 20, b"\x7f\xff\xff\xff"), after(goods["m4b"], b"stsc", 8, FF32)],
    "wma": [patched(goods["wma"], 16, b"\xff" * 7 + b"\x7f"), after(goods["wma"], b"\xa1\xdc\xab\x8c", 56, b"\xff" * 8)],
    "aac": [patched(goods["aac"], 3, bytes([goods["aac"][3] | 0x03, 0xff, 0xff | goods["aac"][5]]))],
    "opus": [patched(goods["opus"], 26, b"\xff")],
    "aiff": [after(goods["aiff"], b"COMM", 8, b"\xff\xff\xff\xff\xff\xff"), after(goods["aiff"], b"SSND", 4, FF32)],
    "ape": [patched(goods["ape"], 64, FF32), patched(goods["ape"], 16, b"\xff\xff\xff\x7f")],
    "wv": [patched(goods["wv"], 4, FF32), patched(goods["wv"], 12, b"\xfe\xff\xff\xff")],
    "mid": [smf(tracks=0xFFFF), smf(length=0xFFFFFFFF)],
    "midi": [smf(division=0), smf(tracks=0x7FFF, length=0x7FFFFFFF)],
    "dsf": [dsf(sample_count=(1 << 62) - 1), dsf(channels=0xFFFFFFFF), dsf(chunk=1 << 60, data_size=1 << 62)],
    "dff": [dff(frame_size=(1 << 63) - 1), dff(channels=0xFFFF), dff(dsd_size=(1 << 62))],
}

exts = list(goods)
for i, ext in enumerate(exts):
    good = goods[ext]
    most = length[ext]
    put("empty." + ext, b"", 0)
    for label, cut in (("8", 8), ("third", len(good) // 3), ("most", len(good) - 1)):
        put("cut-%s.%s" % (label, ext), good[:cut], most)
    head = 64 if len(good) > 256 else 14
    put("garbage." + ext, good[:head] + garbage(len(good) - head), most)
    other = exts[(i + 1) % len(exts)]
    put("other-%s.%s" % (other, ext), goods[other], length[other])
    put("text." + ext, b"This is a note about music, not music.\r\n" * 20, 0)
    for n, data in enumerate(huge[ext]):
        if data is not None:
            put("huge%d.%s" % (n + 1, ext), data, most)

# Whole files beyond what the tempo stream takes: twenty channels, and DSD128.
def many_channels(channels):
    frames = int(RATE * SECONDS)
    tone = [int(16000 * math.sin(2 * math.pi * 440 * i / RATE)) for i in range(frames)]
    data = b"".join(struct.pack("<h", v) * channels for v in tone)
    fmt = struct.pack("<HHIIHH", 1, channels, RATE, RATE * channels * 2, channels * 2, 16)
    return b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVEfmt " + \
        struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data


put("channels20.wav", many_channels(20))
put("channels32.wav", many_channels(32))

# Playlists: broken files themselves, and items inside them that are broken.
put("empty.m3u", b"", 0)
put("garbage.m3u8", garbage(4000), 0)
put("longline.m3u", b"#EXTM3U\r\n" + b"a" * 200000 + b".mp3\r\n", 0)
put("garbage.pls", b"[playlist]\r\n" + garbage(3000), 0)
put("huge.pls", b"[playlist]\r\nNumberOfEntries=2147483647\r\nFile1=cut-8.wav\r\nFile999999=empty.mp3\r\n", 0)
put("self.m3u8", b"#EXTM3U\r\n#EXT-X-TARGETDURATION:1\r\n#EXTINF:1,\r\nself.m3u8\r\n#EXT-X-ENDLIST\r\n", 0)
# A list whose one item is a playlist that refers to itself in a stream's terms.
put("nested.m3u", b"self.m3u8\r\n", 0)

with open(os.path.join(out, "corpus.txt"), "w") as f:
    for name, seconds in items:
        f.write("%s\t%g\n" % (name, seconds))
