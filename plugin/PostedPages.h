// The page addresses that the follower hands to the player: a folder's page, or any other, escaped,
// each kept until the player has handled its message.
#pragma once

#include <stddef.h>

#include "FolderPageName.h"

const char AddressPrefix[] = "file:///";
const size_t AddressPrefixLength = sizeof AddressPrefix - 1;
const size_t FolderPageNameLength = sizeof FolderPageName - 1;

// Whether an entry of exactly that path exists and is no folder.
bool IsExistingFile(const char* path);

// Posts the escaped form of the `length` bytes of `address`; false when memory ran out first.
bool PostEscapedAddress(const char* address, size_t length);

// Posts the folder page that the follower remembers, LastPageAddress, escaped.
bool PostFolderPage();
