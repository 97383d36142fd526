// The album pages shown for folders without a page of their own: the runs of the page maker beside
// the library, at most two at a time, and what the follower posts when one ends.
#pragma once

#include <stddef.h>

// Whether a run goes, a start waits or a fallback is due: the one test that an unchanged tick pays.
extern bool ShownPagesBusy;
// Set by the hook while the tick that the page maker's nudge brings runs.
extern bool TickIsNudge;

// A change of the follower's address: what an older change waits for is no longer shown.
void NoteFolderChange();

// Asks for the shown page of the folder of the remembered index page (its first `folderLength`
// bytes); false, having started nothing, when the page maker could not be started.
bool AskForShownPage(size_t folderLength);

// On the ticks while ShownPagesBusy: ended runs are taken in, runs past their time ended, a waiting
// run started, and a page that has not come in time replaced by the fallback page.
void LookAfterShownPages();

// At quit: a run still going finishes, or ends at its own time limit; its page is not posted.
void LetShownPageRunsGo();
