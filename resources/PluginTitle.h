// The plug-in's title: the start of its description, the section of its settings, the settings
// dialog's caption and the product name of its version resource. A plain macro, so that windres
// can read it too.
#pragma once

#define PLUGIN_TITLE_TEXT "Morvandel Tessaline"
