#include "engine/motor.h"
#include "game/game.h"

namespace kv::mGame {

using namespace kv::mMotor;

void StartGame() {
  // The first picture that cannot be read stops the start here; later ones are not tried.
  LoadSprite("mittarik.bmp", "mittarim.bmp", SlotMeter.Value());
  LoadSprite("taynna.bmp", "sankom.bmp", SlotBucketFull.Value());
  LoadSprite("puolityhja.bmp", "sankom.bmp", SlotBucketHalf.Value());
  LoadSprite("melkeintyhja.bmp", "sankom.bmp", SlotBucketLow.Value());
  LoadSprite("tyhja.bmp", "sankom.bmp", SlotBucketEmpty.Value());
  LoadSprite("vihta.bmp", "vihtam.bmp", SlotWhisk.Value());

  SetBackground("sauna.jpg", 0);

  // Only the paths are kept; a missing sound file goes unnoticed until it would play.
  RegisterSound("loppu_vesi.WAV", SoundWaterOut.Value());
  RegisterSound("tannehan_jaatuu.WAV", SoundTooCold.Value());
  RegisterSound("uimaan.WAV", SoundSwim.Value());
  RegisterSound("liian_kuuma.WAV", SoundTooHot.Value());

  State.Temperature = 90;
  State.Water = 3;
  State.Mode = ModeSauna;
  State.Level = 1;
  State.Playing = True;
}

}  // namespace kv::mGame
