#pragma once
// What the table-schema calls need of the driver's SQL generation: the DESC statement of a
// table (written by the shared statement texts) and the column-remarks record.

#include <string>

#include "HiveClient/TolvaCatalogMetadataCache.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Tolva
{
    class TolvaSettings;

    class TolvaSQLGenerationServices
    {
    public:
        /// "DESC " and the schema, a dot and the table ("#temp", any case: the table alone),
        /// each between backticks with inner backticks doubled. No catalog is written.
        static std::string BuildDescTableQuery(const std::string& in_schema,
                                               const std::string& in_table,
                                               const TolvaSettings& in_settings);

        /// Records the remark under catalog, schema, table and column, making each missing
        /// level; nothing without a map.
        static void AddColumnRemarks(TolvaColumnRemarksMap* io_remarks,
                                     const std::string& in_catalog,
                                     const std::string& in_schema,
                                     const std::string& in_table,
                                     const std::string& in_column,
                                     const Support::kelvo_wstring& in_remark);
    };
}
