// The hosts' statement of the plug-in interface held against the plug-in's own: both headers are
// written apart on purpose, and a change to one that the other does not follow fails here. The
// export's name is held against the DLL's export table itself (LibraryFile).
#include <stddef.h>

#include <gtest/gtest.h>

#include "GenPlugStructures.h"
#include "PluginInterface.h"

TEST(Interface, TheDescriptorHasOneLayoutOnBothSides)
{
    EXPECT_EQ(sizeof(PluginDescriptor), sizeof(GeneralPurposePlugin));
    EXPECT_EQ(offsetof(PluginDescriptor, version), offsetof(GeneralPurposePlugin, version));
    EXPECT_EQ(offsetof(PluginDescriptor, description), offsetof(GeneralPurposePlugin, description));
    EXPECT_EQ(offsetof(PluginDescriptor, init), offsetof(GeneralPurposePlugin, init));
    EXPECT_EQ(offsetof(PluginDescriptor, config), offsetof(GeneralPurposePlugin, config));
    EXPECT_EQ(offsetof(PluginDescriptor, quit), offsetof(GeneralPurposePlugin, quit));
    EXPECT_EQ(offsetof(PluginDescriptor, hostWindow), offsetof(GeneralPurposePlugin, hostWindow));
    EXPECT_EQ(offsetof(PluginDescriptor, moduleInstance), offsetof(GeneralPurposePlugin, moduleInstance));
}

TEST(Interface, TheMessageCodesTimerAndTitlesAreTheSame)
{
    EXPECT_EQ(GetListPosCode, HostMsgGetListPos);
    EXPECT_EQ(GetPlaylistFileCode, HostMsgGetPlaylistFile);
    EXPECT_EQ(OpenMiniBrowserCode, HostMsgOpenMiniBrowser);
    EXPECT_EQ(PluginTimerId, FollowTimerId);
    EXPECT_STREQ(MiniBrowserTitle, MiniBrowserWindowTitle);
}
