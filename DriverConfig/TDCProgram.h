#pragma once

/// The configuration program Setupdesk32, run from the driver library: shows the driver
/// configuration dialog over the machine hive's driver-wide settings, the user's actions read
/// from standard input. Exit codes: 1 after OK (saved), 0 after Cancel, 2 when the save
/// failed, 3 when the machine hive may not be written by this user. The one name the driver
/// library exports besides the ODBC and setup entry points.
extern "C" int QuarventisConfigureDriverWide();
