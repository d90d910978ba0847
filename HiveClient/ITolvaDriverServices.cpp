/*
 * Cross-casts the process's data-source driver to its services interface; a null driver yields
 * null.
 */
#include "HiveClient/ITolvaDriverServices.h"

#include "DSI/DSIDriverSingleton.h"
#include "DSI/IDriver.h"

namespace Kelvo::Tolva
{
    ITolvaDriverServices* ITolvaDriverServices::Find()
    {
        return dynamic_cast<ITolvaDriverServices*>(DSI::DSIDriverSingleton::GetDSIDriver());
    }
}
