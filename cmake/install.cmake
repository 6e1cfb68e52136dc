# Installation: the game with its pictures and sounds, a launcher, a desktop entry and icons.
