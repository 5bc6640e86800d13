// Switching the output device in the middle of an item, heard in both test
// devices' WAV files: paused, the item waits on the new device at the same place;
// playing, it goes on there from where it was.
#include "gtest_win.h"
#include "e2e/support/session.h"

using namespace e2e;
using heard::Heard;
using heard::kRate;

TEST(DeviceSwitch, TheItemKeepsItsPlaceAndItsPauseOnTheOtherDevice)
{
    PlaybackSession s("switch");
    WString headphones = s.copy.Path("headphones.wav");
    WString item = s.copy.Path("one.wav");
    ASSERT_TRUE(heard::WriteSweep(item, 40, heard::kTracks[0].base, heard::kSlope));
    s.Start({item}, "2", ";Headphones=" + UnixPath(headphones));
    ASSERT_NE(s.Window(), nullptr) << s.State();

    // Paused after about two seconds on the first device.
    s.Played(s.FirstHeard() + 2 * kRate);
    s.Key({'C', false, false, 213});
    double elapsed = s.Elapsed();
    wav::Audio speakers = s.Played(s.Now() + heard::kSettle);
    size_t last = heard::LastSound(speakers, speakers.Frames());
    ASSERT_GT(last, heard::kWindow);
    Heard end = heard::Measure(speakers, last - heard::kWindow);
    ASSERT_EQ(end.item, 0);
    double pausedAt = end.position + heard::kWindow / 2.0 / kRate;
    EXPECT_NEAR(elapsed, pausedAt, 1.0);

    PostCommand(s.Window(), 5002);
    EXPECT_EQ(s.Said(1), Texts{"Switched to Headphones"});
    EXPECT_EQ(s.copy.ReadIni("Playback", "DeviceName"), "Headphones");
    // Still paused, at the same place; the first device no longer plays.
    size_t written = s.Now();
    EXPECT_TRUE(WaitUntil(5000, [&] { return heard::DeviceFrames(headphones) >= kRate; }));
    wav::Audio quiet = wav::Read(headphones);
    EXPECT_EQ(heard::SoundSeconds(quiet, 0, quiet.Frames()), 0);
    EXPECT_EQ(heard::LastSound(quiet, quiet.Frames()), 0u);
    EXPECT_EQ(s.Now(), written);
    EXPECT_NEAR(s.Elapsed(), elapsed, 0.5);

    // Play: the sound goes on in the second device from where it paused.
    s.Key({'X', false, false, 212});
    s.Elapsed();
    size_t resumed = 0;
    ASSERT_TRUE(WaitUntil(10000, [&] {
        wav::Audio a = wav::Read(headphones);
        resumed = heard::FirstSound(a, 0);
        return a.Frames() >= resumed + kRate;
    }));
    wav::Audio second = wav::Read(headphones);
    Heard start = heard::Measure(second, resumed + kRate / 100);
    EXPECT_EQ(start.item, 0);
    EXPECT_NEAR(start.position, pausedAt + (kRate / 100 + heard::kWindow / 2.0) / kRate, 0.1);
    EXPECT_GT(heard::SoundSeconds(second, resumed, resumed + kRate), 0.98);

    // Switching back while playing: it goes on playing there, from where it was.
    wav::Audio before = wav::Read(headphones);
    Heard was = heard::Measure(before, before.Frames() - heard::kWindow);
    PostCommand(s.Window(), 5001);
    EXPECT_EQ(s.Said(1), Texts{"Switched to Speakers"});
    ASSERT_TRUE(WaitUntil(10000, [&] {
        wav::Audio a = wav::Read(s.wav);
        return a.Frames() >= heard::FirstSound(a, 0) + kRate;
    }));
    wav::Audio again = wav::Read(s.wav);
    size_t first = heard::FirstSound(again, 0);
    Heard now = heard::Measure(again, first + kRate / 100);
    wav::Audio after = wav::Read(headphones);
    size_t stopped = heard::LastSound(after, after.Frames());
    Heard lastHeard = heard::Measure(after, stopped - heard::kWindow);
    EXPECT_EQ(now.item, 0);
    EXPECT_GT(now.position, was.position);
    // Where the first device took over is where the second one left off.
    EXPECT_NEAR(now.position - (kRate / 100 + heard::kWindow / 2.0) / kRate,
                lastHeard.position + heard::kWindow / 2.0 / kRate, 0.15);
    EXPECT_GT(heard::SoundSeconds(again, first, first + kRate), 0.98);
}
