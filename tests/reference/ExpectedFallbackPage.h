// The fallback page as a user's mini-browser must receive it, byte for byte.
#pragma once

#include <string>

#include "ExpectedPrivateFolder.h"
#include "ReferenceRules.h"
#include "MakerAddresses.h"

inline std::string ExpectedFallbackPage()
{
    return std::string("<html><meta http-equiv=\"refresh\" content=\"30;URL=") + PRODUCT_PAGE_ADDRESS_TEXT +
        "\">\r\n"
        "<body link=\"#3399CC\" vlink=\"#3399CC\" alink=\"#3399CC\" bgcolor=\"#000000\"> <p><font color=\"#FFFFFF\">"
        "Possible reasons of appearing this text:<br>\r\n"
        "1. You don't have file 'index.html' in folder with MPEGs<br>2. The name of information file must be "
        "'index.html'<br><br>\r\n"
        "After 30 seconds you will be redirected to Morvandel Home Page<br>\r\n"
        "</font></p></body></html>\r\n";
}

// Where the fallback page lies below the user's temp folder `tempFolder`, which ends in a
// backslash: the user's own folder there.
inline std::string ExpectedFallbackPath(const std::string& tempFolder)
{
    return ExpectedPrivateFolder(tempFolder) + "tessaline-fallback.html";
}

// The address posted for the fallback page, escaped as a folder page's address is.
inline std::string ExpectedFallbackAddress(const std::string& tempFolder)
{
    return "file:///" + ReferenceEscape(ExpectedFallbackPath(tempFolder));
}

// The address of the fallback page in the folder `privateFolder` itself (a short name of it, say).
inline std::string ExpectedFallbackAddressIn(const std::string& privateFolder)
{
    return "file:///" + ReferenceEscape(privateFolder + "tessaline-fallback.html");
}
