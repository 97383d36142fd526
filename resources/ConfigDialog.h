// The settings dialog's template and control identifiers, shared by the resource script and the
// code. Plain macros, so that windres can read them too.
#pragma once

#define CONFIG_DIALOG_ID 101

#define APPLY_BUTTON_ID 3
#define ENABLE_PLUG_IN_BOX_ID 1000
#define HOME_PAGE_BUTTON_ID 17700
#define RUN_ON_START_UP_BOX_ID 17701
#define ALBUM_PAGES_BOX_ID 17702
#define CONTACT_LABEL_ID -1
