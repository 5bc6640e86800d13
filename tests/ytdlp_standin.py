#!/usr/bin/python3
# Stand-in for the native yt-dlp in the tests. Appends its arguments (a JSON array) to
# $YTDLP_STANDIN_LOG, then acts on them:
#   --version                  prints a version line ending in CR LF and blanks
#   --dump-json "ytsearchN:q"  prints the first N lines of $YTDLP_STANDIN_RESULTS
#   --dump-json <playlist URL> prints $YTDLP_STANDIN_PLAYLIST
#   -J ... <watch URL>         (the video engine's hook) prints one video's JSON whose
#                              "url" is <host of the URL>/media/<id>.m4a (or .mp3)
#   -o TEMPLATE <watch URL>    fetches <host of the URL>/media/<id>.m4a (or .mp3) and
#                              writes it where the template says (%(ext)s, %% as yt-dlp)
# $YTDLP_STANDIN_MODE: "argv" prints the arguments as JSON; "hang" writes its pid to
# $YTDLP_STANDIN_PID and sleeps; "big" prints 200000 bytes; "exit:N" exits with N;
# $YTDLP_STANDIN_DELAY (seconds) delays a download, logging "start"/"end" around it.
import json, os, sys, time, urllib.request

args = sys.argv[1:]
log = os.environ.get("YTDLP_STANDIN_LOG")
if log:
    with open(log, "a", encoding="utf-8") as f:
        f.write(json.dumps(args, ensure_ascii=False) + "\n")
mode = os.environ.get("YTDLP_STANDIN_MODE", "")
out = sys.stdout.buffer

if mode == "argv":
    out.write(json.dumps(args, ensure_ascii=False).encode("utf-8") + b"\n")
    sys.exit(0)
if mode == "hang":
    with open(os.environ["YTDLP_STANDIN_PID"], "w") as f:
        f.write(str(os.getpid()))
    out.write(b"waiting\n")
    out.flush()
    time.sleep(600)
    sys.exit(0)
if mode == "big":
    line = b"x" * 99 + b"\n"
    for _ in range(2000):
        out.write(line)
    sys.stderr.write("tail on stderr\n")
    sys.exit(0)
if mode.startswith("exit:"):
    out.write(b"failing\n")
    sys.exit(int(mode[5:]))

if args == ["--version"]:
    out.write(b"2099.01.02\r\n  ")
    sys.exit(0)


def unix_path(windows):
    drive, rest = windows[0].lower(), windows[2:].replace("\\", "/")
    return os.path.join(os.environ["WINEPREFIX"], "dosdevices", drive + ":") + rest


if "--dump-json" in args:
    target = args[-1]
    if target.startswith("ytsearch"):
        count = int(target[len("ytsearch"):target.index(":")])
        with open(os.environ["YTDLP_STANDIN_RESULTS"], encoding="utf-8") as f:
            lines = f.read().splitlines(True)
        out.write("".join(lines[:count]).encode("utf-8"))
    else:
        with open(os.environ["YTDLP_STANDIN_PLAYLIST"], encoding="utf-8") as f:
            out.write(f.read().encode("utf-8"))
    sys.exit(0)

if "-J" in args:
    url = args[-1]
    video = url.split("v=", 1)[1]
    host = url.split("/watch", 1)[0]
    for ext in ("m4a", "mp3"):
        media = "%s/media/%s.%s" % (host, video, ext)
        try:
            urllib.request.urlopen(media, timeout=10).close()
        except Exception:
            continue
        out.write(json.dumps({"_type": "video", "id": video, "title": video, "url": media, "ext": ext,
                              "protocol": "http", "vcodec": "none", "acodec": ext}).encode("utf-8") + b"\n")
        sys.exit(0)
    out.write(("ERROR: [youtube] %s: Video unavailable\n" % video).encode())
    sys.exit(1)

if "-o" in args:
    template, url = args[args.index("-o") + 1], args[-1]
    video = url.split("v=", 1)[1]
    host = url.split("/watch", 1)[0]
    delay = float(os.environ.get("YTDLP_STANDIN_DELAY", "0"))
    if log and delay:
        with open(log, "a") as f:
            f.write("start %s\n" % video)
        time.sleep(delay)
    for ext in ("m4a", "mp3"):
        try:
            data = urllib.request.urlopen("%s/media/%s.%s" % (host, video, ext), timeout=10).read()
        except Exception:
            continue
        path = unix_path(template.replace("%(ext)s", ext).replace("%%", "%"))
        if not ("--no-overwrites" in args and os.path.exists(path)):
            with open(path, "wb") as f:
                f.write(data)
        break
    else:
        out.write(("ERROR: [youtube] %s: Video unavailable\n" % video).encode())
    if log and delay:
        with open(log, "a") as f:
            f.write("end %s\n" % video)
    sys.exit(0)
out.write(b"ERROR: unknown arguments\n")
sys.exit(2)
