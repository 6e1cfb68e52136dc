/*
 * Reduces a shown frame to one 64-bit number. FrameDigest hashes the recorded draw calls through
 * CallsDigest, then carries the same running value on over the background's name or colour. Both
 * fold through Mix, so the order and byte width of each step are part of the result, and changing
 * either invalidates digests stored earlier.
 */
#include "support/digest.h"

#include <cmath>
#include <string_view>

#include "engine/frame.h"
#include "platform/picture.h"

namespace kv::test {

std::uint64_t Mix(std::uint64_t h, std::uint64_t v, int bytes) {
  // bytes must not exceed 8: a ninth would shift a 64-bit value by 64, which is undefined.
  for (int i = 0; i < bytes; ++i) h = (h ^ ((v >> (8 * i)) & 0xFF)) * 0x100000001B3ULL;
  return h;
}

Backgrounds BackgroundsIn(const std::string& pics, std::initializer_list<const char*> files) {
  Backgrounds out;
  for (const char* file : files) out.emplace_back(platform::LoadPicture(pics + "/" + file), file);
  return out;
}

namespace {

// The draw calls: positions to a 1/1024 of a unit, as the last bits of a sine are the maths
// library's, not the rules'.
std::uint64_t CallsDigest(const std::vector<mMotor::DrawCall>& calls) {
  using Kind = mMotor::DrawCall::Kind;
  std::uint64_t h = kHashStart;
  // 1.0001 becomes 1024.1024 and rounds to 1024, the same as 1.0.
  auto fixed = [&h](double v) { h = Mix(h, static_cast<std::uint64_t>(std::llround(v * 1024))); };
  auto text = [&h](std::string_view s) {
    // The length goes first, so that "ab" then "c" differs from "a" then "bc".
    h = Mix(h, s.size());
    for (char c : s) h = Mix(h, static_cast<unsigned char>(c));
  };
  h = Mix(h, calls.size());
  for (const mMotor::DrawCall& c : calls) {
    h = Mix(h, static_cast<std::uint64_t>(c.kind));
    switch (c.kind) {
      case Kind::Sprite:
        for (int v : {c.x, c.y, c.width, c.height, c.slot})
          h = Mix(h, static_cast<std::uint64_t>(v));
        break;
      case Kind::Line:
        for (double v : {c.x1, c.y1, c.x2, c.y2, c.state.scaleX, c.state.scaleY}) fixed(v);
        h = Mix(h, c.colour);
        h = Mix(h, static_cast<std::uint64_t>(c.state.penWidth));
        break;
      case Kind::Text:
        text(c.text);
        text(c.state.fontName);
        for (double v :
             {c.state.fontSize, c.state.currentX, c.state.currentY, c.state.scaleX, c.state.scaleY})
          fixed(v);
        h = Mix(h, static_cast<std::uint64_t>(c.state.fontWeight));
        h = Mix(h, c.state.foreColour);
        break;
    }
  }
  return h;
}

}  // namespace

std::uint64_t FrameDigest(const Backgrounds& backgrounds) {
  const std::vector<mMotor::DrawCall>* calls = mMotor::ShownCalls();
  // An empty list still gives a non-zero hash, so it stays distinct from unknown calls.
  std::uint64_t h = calls ? CallsDigest(*calls) : 0;
  std::string name = std::to_string(mMotor::ShownBackColour());
  for (const auto& [picture, file] : backgrounds)
    if (picture && picture == mMotor::ShownBackground()) name = file;
  for (char c : name) h = Mix(h, static_cast<unsigned char>(c), 1);
  return h;
}

}  // namespace kv::test
