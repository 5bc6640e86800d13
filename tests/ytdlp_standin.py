#!/usr/bin/python3
# Stand-in for the native yt-dlp in the tests, for the runs that need the internet: it
# answers searches and playlist listings from fixtures and hands every other run to the
# real tool ($YTDLP_STANDIN_REAL, else yt-dlp on the PATH) with its arguments as they
# came. It first appends its arguments (a JSON array) to $YTDLP_STANDIN_LOG.
#   --dump-json "ytsearchN:q"  prints the first N lines of $YTDLP_STANDIN_RESULTS (after
#                              $YTDLP_STANDIN_SEARCH_PAUSE seconds, when it is set)
#   --dump-json <other URL>    prints $YTDLP_STANDIN_PLAYLIST; a line "--pause--" in it
#                              waits $YTDLP_STANDIN_PAUSE seconds (the rest comes later)
# $YTDLP_STANDIN_MODE, for tests of the bridge and the runner:
#   "argv"     prints the arguments as JSON       "cwd"      prints the working folder
#   "hang"     starts a child that sleeps, writes its own pid and the child's to
#              $YTDLP_STANDIN_PID, prints a line and sleeps
#   "big"      prints 200000 bytes, then a line on standard error
#   "exit:N"   prints a line and exits with N
#   "drip:N:MS"    prints N lines, MS milliseconds apart
#   "closed:S"     closes its output, then after S seconds writes "done" to $YTDLP_STANDIN_PID
# With $YTDLP_STANDIN_VERSION_DELAY set, "--version" waits that many seconds (a tool slow
# to start) and prints a version line ending in CR LF and blanks. With
# $YTDLP_STANDIN_RUN_PAUSE set, a run handed to the real tool waits that many seconds first.
import json, os, shutil, subprocess, sys, time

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
if mode == "cwd":
    out.write(os.getcwd().encode("utf-8") + b"\n")
    sys.exit(0)
if mode == "hang":
    child = subprocess.Popen(["sleep", "600"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    with open(os.environ["YTDLP_STANDIN_PID"], "w") as f:
        f.write("%d %d" % (os.getpid(), child.pid))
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
if mode.startswith("drip:"):
    count, ms = (int(v) for v in mode[5:].split(":"))
    for i in range(count):
        out.write(b"line %d\n" % i)
        out.flush()
        time.sleep(ms / 1000.0)
    sys.exit(0)
if mode.startswith("closed:"):
    out.write(b"closing\n")
    out.flush()
    os.close(1)
    os.close(2)
    time.sleep(float(mode[7:]))
    with open(os.environ["YTDLP_STANDIN_PID"], "w") as f:
        f.write("done")
    os._exit(0)
if args == ["--version"] and os.environ.get("YTDLP_STANDIN_VERSION_DELAY"):
    time.sleep(float(os.environ["YTDLP_STANDIN_VERSION_DELAY"]))
    out.write(b"2099.01.02\r\n  ")
    sys.exit(0)

if "--dump-json" in args:
    target = args[-1]
    if target.startswith("ytsearch"):
        count = int(target[len("ytsearch"):target.index(":")])
        time.sleep(float(os.environ.get("YTDLP_STANDIN_SEARCH_PAUSE", "0")))
        with open(os.environ["YTDLP_STANDIN_RESULTS"], encoding="utf-8") as f:
            lines = f.read().splitlines(True)
        out.write("".join(lines[:count]).encode("utf-8"))
    else:
        with open(os.environ["YTDLP_STANDIN_PLAYLIST"], encoding="utf-8") as f:
            for line in f.read().splitlines(True):
                if line.rstrip("\r\n") == "--pause--":
                    out.flush()
                    time.sleep(float(os.environ.get("YTDLP_STANDIN_PAUSE", "0")))
                else:
                    out.write(line.encode("utf-8"))
    sys.exit(0)

real = os.environ.get("YTDLP_STANDIN_REAL") or shutil.which("yt-dlp")
if not real:
    out.write(b"ERROR: the real yt-dlp is not installed\n")
    sys.exit(2)
time.sleep(float(os.environ.get("YTDLP_STANDIN_RUN_PAUSE", "0")))
sys.stdout.flush()
os.execv(real, [real] + args)
