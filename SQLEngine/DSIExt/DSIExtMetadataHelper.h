#pragma once

#include "Support/kelvo_wstring.h"

namespace Kelvo::SQLEngine
{
    /// A table or procedure of the data source: catalog, schema and name, any part NULL.
    struct DSIExtIdentifier
    {
        Support::kelvo_wstring m_catalog;
        Support::kelvo_wstring m_schema;
        Support::kelvo_wstring m_name;
    };

    /// What a driver tells the engine's default catalog sources about its tables and
    /// procedures: it enumerates them one at a time, in its own order. A data engine that
    /// answers catalog functions from those sources makes one in CreateMetadataHelper; the
    /// source that receives it owns it.
    class DSIExtMetadataHelper
    {
    public:
        DSIExtMetadataHelper() = default;
        DSIExtMetadataHelper(const DSIExtMetadataHelper&) = delete;
        DSIExtMetadataHelper& operator=(const DSIExtMetadataHelper&) = delete;

        virtual ~DSIExtMetadataHelper();

        /// Fills the identifier with the next stored procedure; false when there is none.
        virtual bool GetNextProcedure(DSIExtIdentifier& out_identifier) = 0;

        /// Fills the identifier with the next table; false when there is none.
        virtual bool GetNextTable(DSIExtIdentifier& out_identifier) = 0;
    };
}
