#include "DataEngine/SQLizer/TolvaSQLizer.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include <sqlext.h>
#include <unicode/unistr.h>

#include "DriverCommon/TolvaSettings.h"
#include "DSI/IColumn.h"
#include "DSI/IParameterSet.h"
#include "DSI/IParameterSetIter.h"
#include "DSI/IParameterSource.h"
#include "DataEngine/SQLizer/TolvaAETreeAnalyzer.h"
#include "DataEngine/SQLizer/TolvaDialectForms.h"
#include "DataEngine/SQLizer/TolvaInsertValuesWriter.h"
#include "DataEngine/SQLizer/TolvaSQLizerDetail.h"
#include "DataEngine/SQLizer/TolvaPlainName.h"
#include "DataEngine/TolvaMetadataCache.h"
#include "DataEngine/TolvaServerScalarFunction.h"
#include "DataEngine/TolvaTable.h"
#include "DataEngine/TolvaTableColumnsStore.h"
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETScalarFnFactory.h"
#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/PSParseTypes.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "SQLEngine/Parser/PSRootParseNode.h"
#include "SQLizer/SQLizerAliasManager.h"
#include "SQLizer/SQLizerNodes.h"
#include "SQLizer/SQLizerOptions.h"
#include "SQLizer/SQLizerQueryScopeManager.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/KelvoStringUtils.h"
#include "Support/LocalizableString.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Utils/TolvaSQLStatementTexts.h"

// TolvaSQLizer: INSERT, its VALUES rows written from the parameters and their template.

namespace Kelvo::Tolva
{
    using namespace Kelvo::SQLEngine;
    using SQLizer::AppendText;
    using SQLizer::SQLizerBase;

    using namespace TolvaSQLizerDetail;

    // Statements.

    void TolvaSQLizer::HandleInsert(AEInsert* in_node, std::string& out_text)
    {
        TOLVA_SQLIZER_ENTRANCE();
        if (IsInsertValuesStatement(in_node))
        {
            // One statement: the rows come from the application's own text.
            const std::vector<std::string> statements =
                WriteInsertValues(in_node, nullptr, std::numeric_limits<std::size_t>::max());
            AppendText(out_text, statements.empty() ? std::string() : statements.front());
            return;
        }
        AEValueList* columns = in_node->GetInsertColumns();
        auto* target = dynamic_cast<AETable*>(in_node->GetTargetTable());
        if (nullptr == target)
        {
            DefaultHandle(in_node, out_text);
        }
        std::string text = "INSERT INTO TABLE ";
        {
            SQLizer::SQLizerClauseGuard clause(GetClauseStack(), SQLizer::SQLIZER_CLAUSE_TARGET);
            HandleTable(target, text);
        }
        if ((nullptr != columns) && (0 != columns->GetChildCount()))
        {
            // Without the list the server fills the table's columns in order: the list may be
            // left out only when it names them all in that order.
            bool isTableOrder = (target->GetColumnCount() == columns->GetChildCount());
            std::string list;
            for (std::uint32_t i = 0; i < columns->GetChildCount(); ++i)
            {
                const auto* column = static_cast<const AEColumn*>(columns->GetChild(i));
                isTableOrder = isTableOrder && (i == column->GetColumnNum());
                std::string name = ToUTF8(column->GetName());
                QuoteIdentifier(name);
                list += (0 == i) ? " (" : ", ";
                list += name;
            }
            if (!isTableOrder)
            {
                if (!TolvaInsertValuesWriter::SendsColumnList(*m_tolvaSettings))
                {
                    ThrowDialectError(u"TolvaInsertColumnListNotSupported");
                }
                text += list + ")";
            }
        }
        text += ' ';
        AppendNode(in_node->GetChild(1), text);
        AppendText(out_text, text);
    }

    std::vector<std::string> TolvaSQLizer::GenerateInsertValues(DSI::IParameterSetIter* in_parameterSets)
    {
        TOLVA_SQLIZER_ENTRANCE();
        if (!m_isInsertValues)
        {
            Refuse(m_root);
        }
        auto* insert = static_cast<AEInsert*>(static_cast<AENode*>(m_root));
        const bool hasSets = (nullptr != in_parameterSets) && !in_parameterSets->IsEmpty() &&
                             (0 != in_parameterSets->GetParameterSetCount());
        const std::size_t maxBytes = TolvaInsertValuesWriter::MaxStatementBytes(*m_tolvaSettings);
        if (hasSets && (std::make_tuple(maxBytes, m_tolvaSettings->m_isSupportsInsertValues,
                                        TolvaInsertValuesWriter::SendsColumnList(*m_tolvaSettings)) != GetValueWork().m_insertWriterKey))
        {
            m_insertTemplateState = TemplateState::Unknown;
        }
        if (hasSets && (TemplateState::Unknown == m_insertTemplateState))
        {
            BuildInsertTemplate(insert, maxBytes);
        }
        std::vector<std::string> statements;
        if (hasSets && (TemplateState::Ready == m_insertTemplateState))
        {
            // Only the values differ from execution to execution: the walk of the statement,
            // its head and the values' constant parts were made once.
            ParameterScope parameters(*this, ParameterMode::Inline);
            statements = WriteInsertValuesFromTemplate(in_parameterSets);
        }
        else
        {
            ParameterScope parameters(*this, ParameterMode::Refuse);
            ResetWalk();
            statements = WriteInsertValues(insert, hasSets ? in_parameterSets : nullptr, maxBytes);
        }
        for (const std::string& statement : statements)
        {
            LogTransformedText(statement, hasSets, [this, insert]() {
                ParameterScope parameters(*this, ParameterMode::Marker);
                ResetWalk();
                const std::vector<std::string> marker = WriteInsertValues(insert, nullptr, std::numeric_limits<std::size_t>::max());
                return marker.empty() ? std::string() : marker.front();
            });
        }
        return statements;
    }

    std::vector<std::string> TolvaSQLizer::WriteInsertValues(AEInsert* in_insert,
                                                             DSI::IParameterSetIter* in_parameterSets,
                                                             std::size_t in_maxStatementBytes)
    {
        auto* rows = static_cast<AEInsertionTable*>(in_insert->GetChild(1));
        TolvaInsertValuesWriter writer(InsertTargetOf(in_insert), m_tolvaSettings->m_isSupportsInsertValues,
                                       TolvaInsertValuesWriter::SendsColumnList(*m_tolvaSettings), in_maxStatementBytes);
        std::vector<std::string> values;
        const auto writeRows = [&]() {
            for (std::uint32_t r = 0; r < rows->GetChildCount(); ++r)
            {
                WriteInsertionRow(InsertionRowOf(rows, r), values);
                writer.AddRow(values);
            }
        };
        if (nullptr == in_parameterSets)
        {
            writeRows();
        }
        else
        {
            while (NextSetSources(in_parameterSets))
            {
                m_parameterMode = ParameterMode::Inline;
                writeRows();
            }
        }
        m_insertColumnTypes.clear();
        m_insertValuePosition = 0;
        return writer.TakeStatements();
    }

    bool TolvaSQLizer::NextSetSources(DSI::IParameterSetIter* in_parameterSets)
    {
        if (!in_parameterSets->Next())
        {
            return false;
        }
        DSI::IParameterSet* set = in_parameterSets->GetParameterSet();
        m_paramSources.clear();
        m_paramSet = in_parameterSets->GetCurrentParameterSetNumber();
        if (nullptr != set)
        {
            set->GetParameters(m_paramSources);
        }
        return true;
    }

    TolvaInsertValuesWriter::Target TolvaSQLizer::InsertTargetOf(AEInsert* in_insert)
    {
        auto* target = dynamic_cast<AETable*>(in_insert->GetTargetTable());
        if (nullptr == target)
        {
            Refuse(in_insert);
        }
        TolvaInsertValuesWriter::Target writerTarget;
        {
            SQLizer::SQLizerClauseGuard clause(GetClauseStack(), SQLizer::SQLIZER_CLAUSE_TARGET);
            HandleTable(target, writerTarget.m_table);
        }
        std::vector<std::int16_t> tableTypes;
        for (std::uint16_t i = 0; i < target->GetColumnCount(); ++i)
        {
            const DSI::IColumn* column = target->GetColumn(i);
            std::string name = ToUTF8(column->GetName());
            QuoteIdentifier(name);
            writerTarget.m_columns.push_back(std::move(name));
            tableTypes.push_back(column->GetMetadata()->GetSqlType());
        }
        m_insertColumnTypes.clear();
        if (AEValueList* columns = in_insert->GetInsertColumns(); (nullptr != columns) && (0 != columns->GetChildCount()))
        {
            std::vector<std::size_t> positions;
            for (std::uint32_t i = 0; i < columns->GetChildCount(); ++i)
            {
                const std::size_t position = static_cast<const AEColumn*>(columns->GetChild(i))->GetColumnNum();
                positions.push_back(position);
                m_insertColumnTypes.push_back((position < tableTypes.size()) ? tableTypes[position] : 0);
            }
            writerTarget.m_columnPositions = std::move(positions);
        }
        else
        {
            m_insertColumnTypes = tableTypes;
        }
        const Support::kelvo_wstring& correlation = target->GetCorrelationName();
        if (correlation.IsNull() || (0 == correlation.GetLength()))
        {
            Support::kelvo_wstring table;
            target->GetTableName(table);
            writerTarget.m_correlationName = ToUTF8(table);
        }
        else
        {
            writerTarget.m_correlationName = ToUTF8(correlation);
        }
        return writerTarget;
    }

    AEValueList* TolvaSQLizer::InsertionRowOf(AEInsertionTable* in_rows, std::uint32_t in_row)
    {
        AENode* row = in_rows->GetChild(in_row);
        if ((nullptr == row) || (AE_NT_VALUELIST != row->GetNodeType()))
        {
            Refuse(in_rows);
        }
        return static_cast<AEValueList*>(row);
    }

    void TolvaSQLizer::BuildInsertTemplate(AEInsert* in_insert, std::size_t in_maxStatementBytes)
    {
        m_insertTemplateState = TemplateState::Unusable;
        ValueWork& work = GetValueWork();
        work.m_insertWriter.reset();
        work.m_insertRowTemplates.clear();
        const ParameterMode mode = m_parameterMode;
        try
        {
            ResetWalk();
            m_isTableRenamed = false;
            TolvaInsertValuesWriter::Target target = InsertTargetOf(in_insert);
            auto* rows = static_cast<AEInsertionTable*>(in_insert->GetChild(1));
            std::vector<std::vector<InsertValueTemplate>> rowTemplates;
            bool isUsable = !m_isTableRenamed;
            std::vector<std::string> marker;
            std::vector<std::string> marked;
            for (std::uint32_t r = 0; isUsable && (r < rows->GetChildCount()); ++r)
            {
                AEValueList* row = InsertionRowOf(rows, r);
                m_parameterMode = ParameterMode::Marker;
                WriteInsertionRow(row, marker);
                m_parameterMode = ParameterMode::Template;
                work.m_templateMarks.clear();
                work.m_templateMarkRowCounts.clear();
                m_templateHitRewrite = false;
                WriteInsertionRow(row, marked);
                isUsable = !m_templateHitRewrite;
                std::vector<InsertValueTemplate> values(marked.size());
                for (std::size_t j = 0; isUsable && (j < marked.size()); ++j)
                {
                    isUsable = (std::string::npos == marker[j].find_first_of("\x01\x02")) &&
                               SplitAtMarks(marked[j], values[j].m_pieces, values[j].m_parameters);
                }
                rowTemplates.push_back(std::move(values));
            }
            m_parameterMode = mode;
            m_insertColumnTypes.clear();
            m_insertValuePosition = 0;
            if (!isUsable)
            {
                return;
            }
            work.m_insertWriter.emplace(std::move(target), m_tolvaSettings->m_isSupportsInsertValues,
                                        TolvaInsertValuesWriter::SendsColumnList(*m_tolvaSettings), in_maxStatementBytes);
            work.m_insertWriterKey = std::make_tuple(in_maxStatementBytes, m_tolvaSettings->m_isSupportsInsertValues,
                                                     TolvaInsertValuesWriter::SendsColumnList(*m_tolvaSettings));
            work.m_insertRowTemplates = std::move(rowTemplates);
            m_insertTemplateState = TemplateState::Ready;
        }
        catch (...)
        {
            // The full walk of each execution raises the error where it always did.
            m_parameterMode = mode;
            m_insertColumnTypes.clear();
            m_insertValuePosition = 0;
            work.m_insertWriter.reset();
            work.m_insertRowTemplates.clear();
        }
    }

    std::vector<std::string> TolvaSQLizer::WriteInsertValuesFromTemplate(DSI::IParameterSetIter* in_parameterSets)
    {
        ValueWork& work = GetValueWork();
        // Rows a failed execution left in the writer are dropped.
        work.m_insertWriter->TakeStatements();
        while (NextSetSources(in_parameterSets))
        {
            for (const std::vector<InsertValueTemplate>& row : work.m_insertRowTemplates)
            {
                work.m_insertRowValues.resize(row.size());
                for (std::size_t j = 0; j < row.size(); ++j)
                {
                    std::string& text = work.m_insertRowValues[j];
                    text.clear();
                    for (std::size_t i = 0; i < row[j].m_parameters.size(); ++i)
                    {
                        text += row[j].m_pieces[i];
                        AppendParameterValue(row[j].m_parameters[i], text);
                    }
                    text += row[j].m_pieces.back();
                }
                work.m_insertWriter->AddRow(work.m_insertRowValues);
            }
        }
        return work.m_insertWriter->TakeStatements();
    }

    void TolvaSQLizer::WriteInsertionRow(AEValueList* in_row, std::vector<std::string>& io_values)
    {
        io_values.resize(in_row->GetChildCount());
        for (std::uint32_t j = 0; j < in_row->GetChildCount(); ++j)
        {
            m_insertValuePosition = j;
            io_values[j].clear();
            AppendNode(in_row->GetChild(j), io_values[j]);
        }
    }
}
