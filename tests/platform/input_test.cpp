#include "platform/input.h"

#include <gtest/gtest.h>

namespace kv::platform {
namespace {

// The key table is shared by the whole program; every test starts with nothing held.
class InputTest : public testing::Test {
 protected:
  void SetUp() override { ReleaseAllKeys(); }
  void TearDown() override { ReleaseAllKeys(); }
};

TEST_F(InputTest, UntouchedKeyIsFalse) {
  EXPECT_FALSE(PollKey(GameKey::Space));
  EXPECT_FALSE(PollKey(GameKey::Space));
}

TEST_F(InputTest, HeldKeyIsTrueOnEveryPoll) {
  KeyPressed(GameKey::A);
  for (int poll = 0; poll < 5; ++poll) EXPECT_TRUE(PollKey(GameKey::A)) << poll;
  KeyReleased(GameKey::A);
  EXPECT_FALSE(PollKey(GameKey::A)) << "the press was already reported";
}

// The game polls a key twice in a row; a tap between frames counts for the first poll only.
TEST_F(InputTest, TapBetweenPollsIsTrueOnTheFirstPollOnly) {
  KeyPressed(GameKey::Space);
  KeyReleased(GameKey::Space);
  EXPECT_TRUE(PollKey(GameKey::Space));
  EXPECT_FALSE(PollKey(GameKey::Space));
  EXPECT_FALSE(PollKey(GameKey::Space));
}

TEST_F(InputTest, TwoTapsBetweenPollsAreOneReport) {
  KeyPressed(GameKey::O);
  KeyReleased(GameKey::O);
  KeyPressed(GameKey::O);
  KeyReleased(GameKey::O);
  EXPECT_TRUE(PollKey(GameKey::O));
  EXPECT_FALSE(PollKey(GameKey::O));
}

TEST_F(InputTest, PressReleasedAfterAPollIsNotReportedAgain) {
  KeyPressed(GameKey::S);
  EXPECT_TRUE(PollKey(GameKey::S));
  KeyReleased(GameKey::S);
  EXPECT_FALSE(PollKey(GameKey::S));
}

// Auto-repeat sends more presses while the key stays down; they are not new presses.
TEST_F(InputTest, RepeatWhileDownIsNotANewPress) {
  KeyPressed(GameKey::I);
  EXPECT_TRUE(PollKey(GameKey::I));
  KeyPressed(GameKey::I);  // repeat
  KeyPressed(GameKey::I);  // repeat
  KeyReleased(GameKey::I);
  EXPECT_FALSE(PollKey(GameKey::I));
}

TEST_F(InputTest, PressAfterReleaseIsANewPress) {
  KeyPressed(GameKey::I);
  EXPECT_TRUE(PollKey(GameKey::I));
  KeyReleased(GameKey::I);
  KeyPressed(GameKey::I);
  KeyReleased(GameKey::I);
  EXPECT_TRUE(PollKey(GameKey::I));
  EXPECT_FALSE(PollKey(GameKey::I));
}

TEST_F(InputTest, ReleaseAllKeysClearsHeldKeysAndPendingPresses) {
  KeyPressed(GameKey::Escape);  // held
  KeyPressed(GameKey::Space);   // tapped, not yet polled
  KeyReleased(GameKey::Space);
  KeyPressed(GameKey::A);  // held and already reported
  EXPECT_TRUE(PollKey(GameKey::A));
  ReleaseAllKeys();
  EXPECT_FALSE(PollKey(GameKey::Escape));
  EXPECT_FALSE(PollKey(GameKey::Space));
  EXPECT_FALSE(PollKey(GameKey::A));
  // A key held through the focus change counts as up: its next press is a fresh one.
  KeyPressed(GameKey::A);
  KeyReleased(GameKey::A);
  EXPECT_TRUE(PollKey(GameKey::A));
}

TEST_F(InputTest, ForgetPressesDropsPendingPressesAndKeepsHeldKeysDown) {
  KeyPressed(GameKey::Space);  // tapped, not yet polled
  KeyReleased(GameKey::Space);
  KeyPressed(GameKey::I);  // held, its press not yet polled
  ForgetPresses();
  EXPECT_FALSE(PollKey(GameKey::Space));
  EXPECT_TRUE(PollKey(GameKey::I));
  EXPECT_TRUE(PollKey(GameKey::I));
  // Still down, so its release and a new press are a fresh report.
  KeyReleased(GameKey::I);
  EXPECT_FALSE(PollKey(GameKey::I));
}

TEST_F(InputTest, KeysAreIndependent) {
  KeyPressed(GameKey::A);
  KeyPressed(GameKey::S);
  KeyReleased(GameKey::S);
  for (GameKey other : {GameKey::Escape, GameKey::Space, GameKey::I, GameKey::O})
    EXPECT_FALSE(PollKey(other)) << static_cast<int>(other);
  // Polling one key does not consume another's press.
  EXPECT_TRUE(PollKey(GameKey::S));
  EXPECT_FALSE(PollKey(GameKey::S));
  EXPECT_TRUE(PollKey(GameKey::A));
  KeyReleased(GameKey::S);  // releasing an up key changes nothing elsewhere
  EXPECT_TRUE(PollKey(GameKey::A));
}

}  // namespace
}  // namespace kv::platform
