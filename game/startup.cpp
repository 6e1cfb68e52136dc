#include "engine/motor.h"
#include "game/game.h"
#include "game/score.h"

namespace kv::mGame {

using namespace kv::mMotor;

namespace {

void SetStartingValues() {
  State.Temperature = 90;
  State.Water = 3;
  State.Mode = ModeSauna;
  State.Level = 1;
  State.Playing = True;
  ResetScore();
}

}  // namespace

void StartGame() {
  // The first picture that cannot be read stops the start here; later ones are not tried.
  LoadSprite("mittarik.bmp", "mittarim.bmp", SlotMeter);
  LoadSprite("taynna.bmp", "sankom.bmp", SlotBucketFull);
  LoadSprite("puolityhja.bmp", "sankom.bmp", SlotBucketHalf);
  LoadSprite("melkeintyhja.bmp", "sankom.bmp", SlotBucketLow);
  LoadSprite("tyhja.bmp", "sankom.bmp", SlotBucketEmpty);
  LoadSprite("vihta.bmp", "vihtam.bmp", SlotWhisk);

  SetBackground("sauna.jpg", 0);

  // Only the paths are kept; a missing sound file goes unnoticed until it would play.
  RegisterSound("loppu_vesi.WAV", SoundWaterOut);
  RegisterSound("tannehan_jaatuu.WAV", SoundTooCold);
  RegisterSound("uimaan.WAV", SoundSwim);
  RegisterSound("liian_kuuma.WAV", SoundTooHot);

  SetStartingValues();
}

void NewGame() {
  State = GameState{};
  SetStartingValues();
  SetBackground("sauna.jpg", 0);
}

}  // namespace kv::mGame
