/*
 * Turns an exception into US English text, using either a message source handed in or the one the
 * driver supplies. Both functions try the localized message first and step down to plainer text
 * when no source is at hand.
 */
#include "HiveClient/TolvaMessageText.h"

#include "DSI/DSIDriverSingleton.h"
#include "DSI/DSIMessageSource.h"
#include "DSI/IDriver.h"
#include "Support/ErrorException.h"

namespace Kelvo::Tolva
{
    // A null source skips the lookup and a throwing lookup abandons it; both paths end at the
    // exception's own text.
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

    kelvo_string RenderDriverErrorTextEnUS(const Support::ErrorException& in_exception)
    {
        try
        {
            DSI::IDriver* const driver = DSI::DSIDriverSingleton::GetDSIDriver();
            if (nullptr != driver)
            {
                const Support::SharedPtr<DSI::DSIMessageSource> source = driver->GetMessageSource();
                if (!source.IsNull())
                {
                    return in_exception.GetLocalizedMessage(source.Get(), "en-US").GetAsUTF8();
                }
            }
            // Reached when there is no driver or its message source is null. A preformatted
            // diagnostic already carries its finished text, so that is returned instead of a key.
            const Support::LocalizableDiagnostic& diagnostic = in_exception.GetLocalizableDiagnostic();
            if (diagnostic.IsPreformatted())
            {
                return in_exception.GetMessageText().GetAsUTF8();
            }
            kelvo_string text = diagnostic.GetMessageKey().GetAsUTF8();
            // The colon goes before the first parameter and commas before later ones: key K with
            // parameters 7 and x gives "K: 7, x", and without parameters just "K".
            const char* separator = ": ";
            for (const Support::kelvo_wstring& parameter : in_exception.GetMessageParameters())
            {
                text += separator + parameter.GetAsUTF8();
                separator = ", ";
            }
            return text;
        }
        catch (...)
        {
            // A missing message file must not hide the failure being reported.
        }
        return in_exception.what();
    }
}
