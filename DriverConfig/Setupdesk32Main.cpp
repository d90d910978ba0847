// Setupdesk32: edits the driver-wide settings of the machine hive with the driver's main
// setup dialog (see DriverConfig/TDCProgram.h). The program is only this call: its code is
// the driver library's, which it links.

#include "DriverConfig/TDCProgram.h"

int main()
{
    return QuarventisConfigureDriverWide();
}
