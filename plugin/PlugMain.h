// The descriptor handed to the player, and the routines behind it.
#pragma once

#include "GenPlugStructures.h"

extern GeneralPurposePlugin Plugin;
