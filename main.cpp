// Kiuvola 2004: tend the sauna. The window runs the whole game.
#include "window/fgame.h"

int main() { return kv::fGame::Run(); }
