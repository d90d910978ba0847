#include "DSI/Client/DSIMetadataRestrictionGenerator.h"

#include <string>

#include "DSI/Client/IDMetadataFilter.h"
#include "DSI/Client/IntegerSetMetadataFilter.h"
#include "DSI/Client/IsNullOrEmptyMetadataFilter.h"
#include "DSI/Client/OAMetadataFilter.h"
#include "DSI/Client/PVMetadataFilter.h"
#include "DSI/Client/SmallIntMetadataFilter.h"
#include "DSI/Client/VLMetadataFilter.h"
#include "DSI/DSIException.h"
#include "Support/Assertions.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    namespace
    {
        void CheckFilter(const DSIMetadataFilter* in_filter)
        {
            if (nullptr == in_filter)
            {
                KELVO_THROW(DSIException(
                    Support::DIAG_GENERAL_ERROR, kelvo_wstring(u"InvalidFilterInMetadataRestrictionGenerator")));
            }
        }
    }

    DSIMetadataRestrictionGenerator::DSIMetadataRestrictionGenerator(
        DSIMetadataRestrictions* io_restrictions,
        bool in_isDriverSideFiltering) :
        m_restrictions(io_restrictions),
        m_isDriverSideFiltering(in_isDriverSideFiltering)
    {
        KELVO_ASSERT(m_restrictions);
    }

    void DSIMetadataRestrictionGenerator::Visit(OAMetadataFilter* in_filter)
    {
        CheckFilter(in_filter);
        kelvo_wstring value = in_filter->GetFilterValue();
        if (!value.IsNull())
        {
            (*m_restrictions)[in_filter->GetColumnTag()] = std::move(value);
        }
    }

    void DSIMetadataRestrictionGenerator::Visit(PVMetadataFilter* in_filter)
    {
        CheckFilter(in_filter);
        kelvo_wstring value = in_filter->GetFilterValue();
        if (!value.IsNull() && !(m_isDriverSideFiltering && in_filter->ContainsPatternCharacters()))
        {
            (*m_restrictions)[in_filter->GetColumnTag()] = std::move(value);
        }
    }

    void DSIMetadataRestrictionGenerator::Visit(IDMetadataFilter* in_filter)
    {
        CheckFilter(in_filter);
        kelvo_wstring value = in_filter->GetFilterValue();
        if (!value.IsNull())
        {
            (*m_restrictions)[in_filter->GetColumnTag()] = std::move(value);
        }
    }

    void DSIMetadataRestrictionGenerator::Visit(VLMetadataFilter* in_filter)
    {
        CheckFilter(in_filter);
        kelvo_wstring value = in_filter->GetFilterValue();
        if (!value.IsNull() && !m_isDriverSideFiltering)
        {
            (*m_restrictions)[in_filter->GetColumnTag()] = std::move(value);
        }
    }

    void DSIMetadataRestrictionGenerator::Visit(SmallIntMetadataFilter* in_filter)
    {
        CheckFilter(in_filter);
        (*m_restrictions)[in_filter->GetColumnTag()] =
            kelvo_wstring::CreateFromUTF8(std::to_string(in_filter->GetFilterValue()));
    }

    void DSIMetadataRestrictionGenerator::Visit(IntegerSetMetadataFilter* in_filter)
    {
        CheckFilter(in_filter);
        (*m_restrictions)[in_filter->GetColumnTag()] = in_filter->GetFilterValue();
    }

    void DSIMetadataRestrictionGenerator::Visit(IsNullOrEmptyMetadataFilter* in_filter)
    {
        CheckFilter(in_filter);
        (*m_restrictions)[in_filter->GetColumnTag()] = kelvo_wstring();
    }
}
