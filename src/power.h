#pragma once

// Keeps the display on and the system awake from PowerRequestOn until PowerRequestOff, and
// never longer than the process: every mechanism used is released when the process ends.
void PowerRequestOn();
void PowerRequestOff();
