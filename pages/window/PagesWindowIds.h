// The page maker's programs: the window's template and control identifiers, for the resource script and the
// code. Plain macros, so that windres can read them too.
#pragma once

#define PAGES_DIALOG_ID 100
// Each program's own icon, the first of its resources, which the shell shows for it.
#define PAGES_ICON_ID 1

#define PAGES_INTRO_ID 1001
#define PAGES_FOLDER_LABEL_ID 1002
#define PAGES_FOLDER_ID 1003
#define PAGES_BROWSE_ID 1004
#define PAGES_MAKE_ID 1005
#define PAGES_REMOVE_ID 1006
#define PAGES_PROGRESS_ID 1007
#define PAGES_STATUS_ID 1008
#define PAGES_COUNTS_ID 1009
#define PAGES_FAILURES_ID 1010
#define PAGES_OPEN_ID 1011
#define PAGES_FAILURES_LABEL_ID 1012
#define PAGES_SHARE_ID 1013
