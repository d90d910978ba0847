/*
 * Keeps the column tag that binds a filter to its output column and supplies a Clone that only
 * throws, so a filter kind that is to be copied must override it.
 */
#include "DSI/Client/DSIMetadataFilter.h"

#include <string>

#include "Support/Exceptions/InvalidOperationException.h"
#include "Support/LocalizableString.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    DSIMetadataFilter::DSIMetadataFilter(std::int32_t in_columnTag) : m_columnTag(in_columnTag)
    {
    }

    DSIMetadataFilter::~DSIMetadataFilter() = default;

    std::unique_ptr<DSIMetadataFilter> DSIMetadataFilter::Clone() const
    {
        // The class is abstract and its copying is deleted, so the base has no object it could
        // return.
        KELVO_THROW(Support::InvalidOperationException(
            Support::SupportError(Support::KV_ERR_INVALID_OPR),
            {Support::LocalizableString(kelvo_wstring(u"DSIMetadataFilter::Clone")),
             Support::LocalizableString(kelvo_wstring::CreateFromUTF8(__FILE__)),
             Support::LocalizableString(kelvo_wstring::CreateFromUTF8(std::to_string(__LINE__)))}));
    }
}
