// The page of an album folder, by the name that the page maker writes it under and the plug-in
// looks for beside the playing file.
#pragma once

const char FolderPageName[] = "index.html";
