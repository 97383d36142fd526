// The manifest resource that names GDI+ as Windows XP's side-by-side part, for Thumbnails to load it
// by: a plain macro, so that windres can read it too. Not the process's own manifest (1), so that
// a system without the part still starts the program.
#pragma once

#define ThumbnailsGdiplusManifestId 24
