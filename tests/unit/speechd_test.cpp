// The speech-dispatcher client against a small SSIP server run by the test, which
// answers like speech-dispatcher and records what it receives: text, interrupt
// (cancel before speak), stop, no server, and a server that goes away and comes
// back; and against speech-dispatcher itself, with its dummy output module.
#include "gtest_win.h"
#include "platform/speech/speechd_client.h"
#include "native_process.h"
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records "say:<text>", "cancel" and "stop" for each command it gets, on a Unix socket.
class FakeSpeechServer {
public:
    // Any socket file left at the path is unlinked first, or bind would fail on an existing name.
    // When bind or listen fails, listener_ is -1 and no thread starts, so Listening() reports
    // false and Stop() returns at once.
    explicit FakeSpeechServer(const std::string& path) : path_(path)
    {
        unlink(path_.c_str());
        listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr = {};
        addr.sun_family = AF_UNIX;
        snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path_.c_str());
        if (bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listener_, 4) != 0) {
            close(listener_);
            listener_ = -1;
            return;
        }
        thread_ = std::thread([this] { Run(); });
    }
    ~FakeSpeechServer() { Stop(); }
    bool Listening() const { return listener_ >= 0; }

    // Closes the listening socket and every connection, as a server that dies.
    void Stop()
    {
        // thread_ is joinable only after a successful start and before the first join, so Stop()
        // from both the test and the destructor joins once.
        if (!thread_.joinable()) return;
        // Run checks this flag after each poll, whose timeout is 20 ms, so the join waits about
        // one round; Run then closes the listener and every connection.
        stopping_ = true;
        thread_.join();
        // Unlinked only after the join, so once Stop returns nothing listens at the path and a
        // client's connect there fails.
        unlink(path_.c_str());
    }

    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return events_;
    }
    int Connections()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return connections_;
    }

private:
    void Record(const std::string& event)
    {
        std::lock_guard<std::mutex> hold(lock_);
        events_.push_back(event);
    }

    static void Send(int fd, const std::string& text) { (void)!send(fd, text.data(), text.size(), MSG_NOSIGNAL); }

    void Answer(int fd, const std::string& line, bool& inData, std::string& data)
    {
        if (inData) {
            if (line == ".") {
                inData = false;
                Record("say:" + data);
                data.clear();
                Send(fd, "225-1\r\n225 OK MESSAGE QUEUED\r\n");
            } else {
                if (!data.empty()) data += "\n";
                data += line.compare(0, 2, "..") == 0 ? line.substr(1) : line;
            }
            return;
        }
        // Only the upper-cased copy is compared, so "speak" and "SPEAK" both match. SPEAK must
        // match exactly, CANCEL and STOP only as prefixes, so arguments after them still match.
        // CLIENT_NAME matches anywhere in the line, and any other command gets a plain 200.
        std::string command = line;   // commands are not case-sensitive
        for (char& c : command) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        if (command == "SPEAK") {
            inData = true;
            Send(fd, "230 OK RECEIVING DATA\r\n");
        } else if (command.compare(0, 6, "CANCEL") == 0) {
            Record("cancel");
            Send(fd, "210 OK CANCELED\r\n");
        } else if (command.compare(0, 4, "STOP") == 0) {
            Record("stop");
            Send(fd, "210 OK STOPPED\r\n");
        } else if (command.find("CLIENT_NAME") != std::string::npos) {
            Send(fd, "208 OK CLIENT NAME SET\r\n");
        } else if (command == "QUIT") {
            Send(fd, "231 HAPPY HACKING\r\n");
        } else {
            Send(fd, "200 OK\r\n");
        }
    }

    void Run()
    {
        // fds[0] is the listener; every index i above 0 names the same connection in fds, pending,
        // data and inData, so the four vectors are always grown and erased together.
        std::vector<pollfd> fds = {{listener_, POLLIN, 0}};
        std::vector<std::string> pending(1), data(1);
        // vector<char> rather than vector<bool>, whose elements cannot bind to Answer's bool&; the
        // value is copied through d below.
        std::vector<char> inData(1, 0);
        while (!stopping_) {
            // A timeout or a poll error just starts the next round, which also rechecks stopping_.
            if (poll(fds.data(), fds.size(), 20) <= 0) continue;
            if (fds[0].revents & POLLIN) {
                int c = accept(listener_, nullptr, nullptr);
                if (c >= 0) {
                    fds.push_back({c, POLLIN, 0});
                    pending.emplace_back();
                    data.emplace_back();
                    inData.push_back(0);
                    std::lock_guard<std::mutex> hold(lock_);
                    ++connections_;
                }
            }
            for (size_t i = 1; i < fds.size(); ++i) {
                // POLLHUP and POLLERR also lead to recv, which then returns 0 or -1 and removes
                // the connection.
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                char buf[4096];
                ssize_t n = recv(fds[i].fd, buf, sizeof buf, 0);
                if (n <= 0) {
                    close(fds[i].fd);
                    fds.erase(fds.begin() + static_cast<long>(i));
                    pending.erase(pending.begin() + static_cast<long>(i));
                    data.erase(data.begin() + static_cast<long>(i));
                    inData.erase(inData.begin() + static_cast<long>(i));
                    // The entry that moved into slot i is read in this same round, with the
                    // revents from this poll.
                    --i;
                    continue;
                }
                pending[i].append(buf, static_cast<size_t>(n));
                size_t eol;
                // One recv can hold part of a line or several lines; the part after the last CRLF
                // waits in pending for the next read.
                while ((eol = pending[i].find("\r\n")) != std::string::npos) {
                    std::string line = pending[i].substr(0, eol);
                    pending[i].erase(0, eol + 2);
                    bool d = inData[i] != 0;
                    Answer(fds[i].fd, line, d, data[i]);
                    inData[i] = d;
                }
            }
        }
        // fds[0] is the listener, so it is closed here too and Listening() turns false.
        for (const pollfd& p : fds) close(p.fd);
        listener_ = -1;
    }

    std::string path_;
    int listener_ = -1;
    std::thread thread_;
    volatile bool stopping_ = false;
    std::mutex lock_;
    std::vector<std::string> events_;
    // Counts every accepted connection and never goes down, so it shows how often the client
    // connected.
    int connections_ = 0;
};

class SpeechdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int counter = 0;
        // The pid and a per-process counter give each test its own socket path, so a file left by
        // an earlier test or run does not clash.
        path_ = "/tmp/qspd-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + ".sock";
        setenv("SPEECHD_ADDRESS", ("unix_socket:" + path_).c_str(), 1);
        SpeechdDisconnect();
    }
    void TearDown() override
    {
        SpeechdDisconnect();
        unlink(path_.c_str());
    }
    std::string path_;
};

// Waits until the server has recorded `count` events (it answers before it records).
std::vector<std::string> EventsWhenCount(FakeSpeechServer& server, size_t count)
{
    // At most 100 waits of 10 ms, about one second; afterwards whatever has arrived is returned,
    // so a missing event fails the comparison instead of hanging.
    for (int i = 0; i < 100 && server.Events().size() < count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return server.Events();
}

}  // namespace

TEST_F(SpeechdTest, SpeaksTextCancelsBeforeAnInterruptAndStops)
{
    FakeSpeechServer server(path_);
    ASSERT_TRUE(server.Listening());
    EXPECT_TRUE(SpeechdSpeak("Shuffle on", false));
    EXPECT_TRUE(SpeechdSpeak("Caf\xC3\xA9 \xE2\x98\x95, \xF0\x9F\x8E\xB5", true));
    EXPECT_TRUE(SpeechdStop());
    EXPECT_TRUE(SpeechdSpeak(".starts with a dot\nsecond line", false));
    // SpeechdStop is expected to reach the server as a CANCEL: the list holds a second "cancel"
    // and no "stop". The dot-led text comes out whole only if the client doubled the leading dot,
    // which the server removes again.
    std::vector<std::string> expected = {"say:Shuffle on", "cancel", "say:Caf\xC3\xA9 \xE2\x98\x95, \xF0\x9F\x8E\xB5",
                                         "cancel", "say:.starts with a dot\nsecond line"};
    EXPECT_EQ(EventsWhenCount(server, expected.size()), expected);
    EXPECT_EQ(server.Connections(), 1);   // one connection, made on first use
}

TEST_F(SpeechdTest, NoServerIsSilentAndQuick)
{
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) {
        // Alternates interrupting and plain calls, so both paths must fail without a server.
        EXPECT_FALSE(SpeechdSpeak("nobody listens", i % 2 == 0));
        EXPECT_FALSE(SpeechdStop());
    }
    // Each failed attempt is a refused local connection, not a wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(SpeechdTest, ServerThatDiesAndComesBackIsReachedAgain)
{
    {
        FakeSpeechServer first(path_);
        ASSERT_TRUE(first.Listening());
        EXPECT_TRUE(SpeechdSpeak("one", false));
        EXPECT_EQ(EventsWhenCount(first, 1), std::vector<std::string>{"say:one"});
    }
    // Gone: the calls fail without harm (no broken-pipe signal ends the process).
    EXPECT_FALSE(SpeechdSpeak("lost", true));
    EXPECT_FALSE(SpeechdStop());
    {
        FakeSpeechServer second(path_);
        ASSERT_TRUE(second.Listening());
        EXPECT_TRUE(SpeechdSpeak("two", false));
        EXPECT_EQ(EventsWhenCount(second, 1), std::vector<std::string>{"say:two"});
    }
    // Restarted between two calls: the call that finds the old connection dead
    // connects again and is still spoken.
    FakeSpeechServer third(path_);
    ASSERT_TRUE(third.Listening());
    EXPECT_TRUE(SpeechdSpeak("three", true));
    // Even on a connection made anew inside the call, the interrupt sends the cancel before the
    // text.
    EXPECT_EQ(EventsWhenCount(third, 2), (std::vector<std::string>{"cancel", "say:three"}));
}

namespace {

void WriteText(const std::string& path, const std::string& text)
{
    FILE* f = fopen(path.c_str(), "w");
    if (!f) return;
    fputs(text.c_str(), f);
    fclose(f);
}
}  // namespace

TEST_F(SpeechdTest, RealSpeechDispatcherTakesTextAndStop)
{
    const char* server = "/usr/bin/speech-dispatcher";
    // Skips the test on machines without speech-dispatcher instead of failing it.
    if (access(server, X_OK) != 0) GTEST_SKIP() << "speech-dispatcher is not installed";
    // Its own configuration: the dummy output module only, no user settings.
    std::string dir = path_ + ".d";
    mkdir(dir.c_str(), 0700);
    mkdir((dir + "/modules").c_str(), 0700);
    WriteText(dir + "/speechd.conf", "AudioOutputMethod \"alsa\"\nAddModule \"dummy\" \"sd_dummy\" \"\"\n"
                                     "DefaultModule dummy\n");
    WriteText(dir + "/modules/dummy.conf", "");
    // The loop below waits for a file to appear at path_, the same path SPEECHD_ADDRESS names for
    // the client.
    std::vector<std::string> args = {server, "-s", "-S", path_, "-C", dir, "-L", dir, "-P", dir + "/pid", "-t", "30"};
    std::vector<char*> argv;
    // &a[0] gives the mutable char* that posix_spawn's argv takes; args must stay alive,
    // unchanged, until the spawn.
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, server, nullptr, nullptr, argv.data(), environ), 0);
    bool up = false;
    // Up to 200 checks 25 ms apart, about five seconds, for the socket file to appear.
    for (int i = 0; i < 200 && !up; ++i) {
        up = access(path_.c_str(), F_OK) == 0;
        if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    if (up) {
        EXPECT_TRUE(SpeechdSpeak("Shuffle on", false));
        EXPECT_TRUE(SpeechdSpeak("Caf\xC3\xA9, interrupting", true));
        EXPECT_TRUE(SpeechdStop());
    }
    // Disconnect, kill, reap and removal of the directory all run before the ASSERT, because a
    // failed ASSERT returns from the test and would leave the process running.
    SpeechdDisconnect();
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    RunNative({"rm", "-rf", dir});
    ASSERT_TRUE(up) << "speech-dispatcher did not open its socket";
}
