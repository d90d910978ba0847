/*
 * Builds the table description statement through the shared text generator and files column
 * remarks in a nested map owned by the caller.
 */
#include "HiveClient/TolvaSQLGenerationServices.h"

#include "Utils/TolvaSQLStatementTexts.h"

namespace Kelvo::Tolva
{
    // The settings parameter is unnamed because it has no influence on the text.
    std::string TolvaSQLGenerationServices::BuildDescTableQuery(const std::string& in_schema,
                                                                const std::string& in_table,
                                                                const TolvaSettings&)
    {
        return GenerateDescribeTable(in_schema, in_table, true);
    }

    // Indexing creates the levels that do not exist yet, and a later remark for the same four
    // names replaces the earlier one.
    void TolvaSQLGenerationServices::AddColumnRemarks(TolvaColumnRemarksMap* io_remarks,
                                                      const std::string& in_catalog,
                                                      const std::string& in_schema,
                                                      const std::string& in_table,
                                                      const std::string& in_column,
                                                      const Support::kelvo_wstring& in_remark)
    {
        if (nullptr == io_remarks)
        {
            return;
        }
        (*io_remarks)[in_catalog][in_schema][in_table][in_column] = in_remark;
    }
}
