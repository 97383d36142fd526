// Names shared by the resource script and the code: the plug-in's title and the settings
// dialog's template and control identifiers. Plain macros, so that windres can read them too.
#pragma once

#define PLUGIN_TITLE_TEXT "Morvandel Tessaline"

#define CONFIG_DIALOG_ID 101

#define APPLY_BUTTON_ID 3
#define ENABLE_PLUG_IN_BOX_ID 1000
#define HOME_PAGE_BUTTON_ID 17700
#define RUN_ON_START_UP_BOX_ID 17701
#define CONTACT_LABEL_ID -1
