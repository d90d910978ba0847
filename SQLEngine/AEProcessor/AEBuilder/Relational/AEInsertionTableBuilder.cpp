/*
 * Builds the rows of a table value list and joins them with the target columns into one
 * AEInsertionTable. The columns are handed over at construction and pass on to the table, so a
 * builder yields a single table.
 */
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AEInsertionTableBuilder.h"

#include <vector>

#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AETableConstructorListBuilder.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEInsertionTable.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/PSParseTypes.h"
#include "SQLEngine/Parser/PSParserThrow.h"

namespace Kelvo::SQLEngine
{
    using Support::SharedPtr;

    namespace
    {
        constexpr const char* INSERTION_UNIT = "AEInsertionTableBuilder.cpp";
    }

    AEInsertionTableBuilder::AEInsertionTableBuilder(SharedPtr<AEQueryScope> in_scope, std::unique_ptr<DSI::IColumns> in_targetColumns)
        : m_scope(std::move(in_scope)), m_targetColumns(std::move(in_targetColumns))
    {
        // Tests the members, since the parameters have already been moved from.
        if (m_scope.IsNull() || !m_targetColumns)
        {
            PS_THROW_INVALID_ARG(INSERTION_UNIT);
        }
    }

    AERelationalExprPtr AEInsertionTableBuilder::Build(const PSParseNode* in_node)
    {
        if (nullptr == in_node)
        {
            PS_THROW_INVALID_ARG(INSERTION_UNIT);
        }
        // An empty row list is refused here, so the table receives at least one row.
        if ((PS_DT_PARENT != in_node->GetDataType()) || (PS_NT_TABLE_VALUE_LIST != in_node->GetNonTerminalType()) ||
            (0 == in_node->GetChildCount()))
        {
            PS_THROW_INVALID_PT(INSERTION_UNIT);
        }
        if (!m_targetColumns)
        {
            // The columns went to the table of an earlier Build.
            PS_THROW_INVALID_OPR("Build", INSERTION_UNIT);
        }
        std::vector<std::unique_ptr<AEValueList>> rows;
        rows.reserve(in_node->GetChildCount());
        for (std::uint32_t i = 0; i < in_node->GetChildCount(); ++i)
        {
            const PSParseNode* row = in_node->GetChild(i);
            if (nullptr == row)
            {
                PS_THROW_INVALID_ARG(INSERTION_UNIT);
            }
            // Rows are built in written order, all against the same scope; an exception from one
            // abandons the rows built so far.
            rows.push_back(AERowValueListBuilder::Build(*row, m_scope));
        }
        // The columns are given up only after every row is built, so a failing row leaves them
        // with the builder and Build can be called again.
        return std::make_unique<AEInsertionTable>(std::move(m_targetColumns), std::move(rows));
    }
}
