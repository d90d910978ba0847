#include "HiveClient/TolvaMessageText.h"

#include "DSI/DSIMessageSource.h"
#include "Support/ErrorException.h"

namespace Kelvo::Tolva
{
    kelvo_string RenderErrorTextEnUS(const Support::ErrorException& in_exception, DSI::DSIMessageSource* in_source)
    {
        try
        {
            if (nullptr != in_source)
            {
                return in_exception.GetLocalizedMessage(in_source, "en-US").GetAsUTF8();
            }
        }
        catch (...)
        {
            // A missing message file must not hide the failure being reported.
        }
        return in_exception.what();
    }
}
