// The descriptor that the export hands to the player; PlugMain.cpp defines it beside the routines
// behind it (init, config, quit), the window hook, the follower and the settings.
#pragma once

#include "GenPlugStructures.h"

extern GeneralPurposePlugin Plugin;
