// The background pictures the window's server holds: in play, with throws and swims changing the
// background back and forth, each picture is handed to the server once, however often it comes
// back, and each change after that is put on screen from the server's copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fakes/fake_os.h"
#include "game/harness.h"

namespace kv::test {
namespace {

class HeldPicturesTest : public SaunaTest {};

TEST_F(HeldPicturesTest, EachPictureGoesToTheServerOnceHoweverOftenItComesBack) {
  fake::os.serverPictures = true;
  fake::os.catchUps = 0;
  // A and S held (a swim every level), I held; a short throw every 0.4 s brings the steam.
  Hold(GameKey::A);
  Hold(GameKey::S);
  Hold(GameKey::I);
  for (int i = 0; i < 25 && !HasFatalFailure(); ++i) {
    Hold(GameKey::Space);
    Tick(2);
    Release(GameKey::Space);
    RunFor(380);
  }
  std::vector<platform::Picture> distinct;
  for (const platform::Picture& p : fake::os.newBackgrounds) {
    if (std::find(distinct.begin(), distinct.end(), p) == distinct.end()) distinct.push_back(p);
  }
  // The sauna, the steam and the lake, each many times.
  ASSERT_EQ(distinct.size(), 3u);
  ASSERT_GE(fake::os.newBackgrounds.size(), 12u);
  EXPECT_EQ(fake::os.pictureUploads, 3) << fake::os.newBackgrounds.size() << " changes";
  // Every change but each picture's first came from the server's copy.
  EXPECT_EQ(fake::os.catchUps, static_cast<int>(fake::os.newBackgrounds.size()) - 3);
}

}  // namespace
}  // namespace kv::test
