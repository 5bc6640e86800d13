// A small tmpfs mounted on a folder for a test's life: filled to the last byte, or
// made read-only (which stops writes even for root, where file modes do not).
#pragma once
#include "e2e/support/driver.h"
#include "native_process.h"
#include <cstdio>
#include <string>

namespace e2e {

// Mounting needs root: Mounted() says whether it worked, Why() why not.
class SmallDisk {
public:
    SmallDisk(const WString& folder, const std::string& size) : unix_(UnixPath(folder))
    {
        CreateDirectoryW(folder.c_str(), nullptr);
        mounted_ = !unix_.empty() && RunNative({"mount", "-t", "tmpfs", "-o", "size=" + size, "tmpfs", unix_}) == 0;
    }
    ~SmallDisk()
    {
        if (mounted_) RunNative({"umount", "-l", unix_});
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool Mounted() const { return mounted_; }
    std::string Why() const { return "cannot mount a tmpfs on " + unix_ + " (mounting needs root)"; }
    // Whether the disk is full once it returns: a byte more cannot be written. A
    // first fill in pages is topped up a byte at a time, and checked with a probe.
    bool Fill() const
    {
        const std::string filler = "'" + unix_ + "/filler'", probe = "'" + unix_ + "/probe'";
        RunNative({"sh", "-c", "dd if=/dev/zero of=" + filler + " bs=4096 2>/dev/null; dd if=/dev/zero bs=1 count=65536 2>/dev/null >>" + filler + "; sync"});
        bool full = RunNative({"sh", "-c", "printf x >" + probe + " 2>/dev/null"}) != 0;
        remove((unix_ + "/probe").c_str());
        return full;
    }
    // What the disk holds and has left, for a failure's message.
    std::string Usage() const
    {
        std::string out = unix_ + ".usage";
        RunNative({"sh", "-c", "{ df -k '" + unix_ + "'; ls -la '" + unix_ + "'; } >'" + out + "' 2>&1"});
        std::string text = ReadAll(out);
        remove(out.c_str());
        return text;
    }
    void Free() const { remove((unix_ + "/filler").c_str()); }
    // What is on it stays readable; nothing can be written, made or removed.
    bool MakeReadOnly() const { return RunNative({"mount", "-o", "remount,ro", unix_}) == 0; }
    bool MakeWritable() const { return RunNative({"mount", "-o", "remount,rw", unix_}) == 0; }

private:
    std::string unix_;
    bool mounted_ = false;
};

}  // namespace e2e
