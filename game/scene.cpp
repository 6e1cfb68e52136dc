/*
 * Queues one sauna frame from State, back to front, between the clear that opens it and the
 * present that shows it.
 */
#include <cmath>
#include <string>

#include "engine/motor.h"
#include "game/game.h"

namespace kv::mGame {

using namespace kv::mMotor;

namespace {

constexpr Colour kBlack = 0x000000;
constexpr Colour kWhite = 0xFFFFFF;

std::string Decimal(Int16 value) { return std::to_string(value.Value()); }

}  // namespace

void DrawScene(double needleAngle) {
  ClearBuffer();
  DrawSprite(3, 485, 150, 150, SlotMeter);
  DrawSprite(200, 500, 96, 96, State.Water + 2);  // 2 empty ... 5 full
  if (State.WhiskShown == True) DrawSprite(480, 480, 150, 150, SlotWhisk);

  SetPenWidth(3);
  // The needle's pi is the five-decimal one the gauge was drawn for.
  const double theta = needleAngle * 3.14159 / 180;
  // Heat 90 gives -225 degrees, so the tip lands near (67.7, 502.3), up and right.
  DrawLine(49, 520, static_cast<float>(50 + 25 * std::sin(theta)),
           static_cast<float>(520 + 25 * std::cos(theta)), kBlack);
  // The width stays in the shared drawing state until set again, past this frame.
  SetPenWidth(1);

  DrawText(100, 530, "Lämpö " + Decimal(State.Temperature), "Arial", 10, kWhite);
  DrawText(300, 530, "Pisteet " + Decimal(State.Points), "Arial", 10, kWhite);
  PresentBuffer();
}

}  // namespace kv::mGame
