// The page maker's own window, for a user who starts it with a double click or from a shortcut:
// the music folder, Make pages and Remove my pages, the progress while it works, and the summary.
#pragma once

// Runs the window until the user closes it; returns the exit status (0, or 1 when a folder failed).
int RunPagesWindow();
