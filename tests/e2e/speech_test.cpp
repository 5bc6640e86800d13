// What the running program says reaches the speech transcript: a key that
// speaks, a posted command, and the stop at exit.
#include "gtest_win.h"
#include "e2e/support/driver.h"

using namespace e2e;

TEST(Speech, ShuffleKeyAndCommandAreSpokenAndExitStopsSpeech)
{
    PortableCopy copy("speech");
    WString transcript = copy.Path("speech.txt");
    StartOptions opt;
    SpeechEnv(opt, transcript);
    App app = Start(copy, opt);
    ASSERT_NE(app.window, nullptr);

    ASSERT_TRUE(PressKeyOn(app.window, 'H'));
    ASSERT_TRUE(WaitForSpeech(transcript, "Shuffle on"));
    // An interrupting announcement stops current speech first.
    EXPECT_EQ(ReadSpeech(transcript), (std::vector<std::string>{"STOP", "SPEAK\t1\tShuffle on"}));

    size_t seen = ReadSpeech(transcript).size();
    PostCommand(app.window, 215);
    ASSERT_TRUE(WaitForSpeech(transcript, "Shuffle off", 5000, seen));

    Close(app.window);
    EXPECT_EQ(WaitForExit(app), 0);
    EXPECT_EQ(ReadSpeech(transcript),
              (std::vector<std::string>{"STOP", "SPEAK\t1\tShuffle on", "STOP", "SPEAK\t1\tShuffle off", "STOP"}));
    EXPECT_EQ(ReadFileBytes(transcript).back(), '\n');
}
