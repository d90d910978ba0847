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

// TolvaSQLizer: value expressions (COUNT(*), custom functions, literals, booleans, parameters).

namespace Kelvo::Tolva
{
    using namespace Kelvo::SQLEngine;
    using SQLizer::AppendText;
    using SQLizer::SQLizerBase;

    using namespace TolvaSQLizerDetail;

    // Value expressions.

    void TolvaSQLizer::HandleCountStarAggrFunction(AECountStarAggrFunction* /* in_node */, std::string& out_text)
    {
        TOLVA_SQLIZER_ENTRANCE();
        AppendText(out_text, "COUNT(1)");
    }

    void TolvaSQLizer::HandleCustomScalarFn(AECustomScalarFn* in_node, std::string& out_text)
    {
        TOLVA_SQLIZER_ENTRANCE();
        if (nullptr != dynamic_cast<const TolvaServerScalarFunction*>(in_node->GetFunction().Get()))
        {
            // The server has the function under the same name.
            SQLizerBase::HandleCustomScalarFn(in_node, out_text);
            return;
        }
        // The server does not know the driver's own functions: writing nothing would send a
        // statement with a hole where the call was.
        ThrowDialectError(u"TolvaCustomScalarFnNotPushed", {ToUTF8(in_node->GetFunctionName())});
    }

    inline void TolvaSQLizer::WriteNonBooleanLiteral(AELiteral* in_node, std::string& out_text)
    {
        switch (in_node->GetLiteralType())
        {
            case PS_LITERAL_DATE:
                GenerateDateLiteral(ToUTF8(in_node->GetLiteralValue()), out_text);
                return;
            case PS_LITERAL_TIME:
                GenerateTimeLiteral(ToUTF8(in_node->GetLiteralValue()), out_text);
                return;
            case PS_LITERAL_TIMESTAMP:
                GenerateTimestampLiteral(ToUTF8(in_node->GetLiteralValue()), out_text);
                return;
            default:
                SQLizerBase::HandleLiteral(in_node, out_text);
                return;
        }
    }

    void TolvaSQLizer::HandleLiteral(AELiteral* in_node, std::string& out_text)
    {
        TOLVA_SQLIZER_ENTRANCE();
        // Only an insert's value or a SET clause's literal can be a BIT column's keyword: no
        // other literal is asked about.
        const AENode* const parent = in_node->GetParent();
        if ((nullptr != parent) && (m_isInsertValues || (AE_NT_SET_CLAUSE == parent->GetNodeType())) &&
            GenerateBooleanLiteral(in_node, out_text))
        {
            return;
        }
        WriteNonBooleanLiteral(in_node, out_text);
    }

    void TolvaSQLizer::WriteSelectListLiteral(AELiteral* in_node, std::string& out_text)
    {
        WriteNonBooleanLiteral(in_node, out_text);
    }

    bool TolvaSQLizer::GenerateBooleanLiteral(AELiteral* in_node, std::string& io_text)
    {
        const AENode* parent = in_node->GetParent();
        if (nullptr == parent)
        {
            return false;
        }
        bool isBit = false;
        if (m_isInsertValues)
        {
            isBit = (AE_NT_VALUELIST == parent->GetNodeType()) && (m_insertValuePosition < m_insertColumnTypes.size()) &&
                    (SQL_BIT == m_insertColumnTypes[m_insertValuePosition]);
        }
        else if ((SQLizer::SQLIZER_CLAUSE_SET_LIST == GetClauseStack().Top()) && (AE_NT_SET_CLAUSE == parent->GetNodeType()))
        {
            const AEColumn* column = static_cast<const AESetClause*>(parent)->GetColumn();
            isBit = (nullptr != column) && (column != static_cast<const AENode*>(in_node)) &&
                    (SQL_BIT == column->GetMetadata()->GetSqlType());
        }
        // Only a number becomes the keyword. A truth literal is itself (FALSE stays FALSE),
        // and a text goes as written, for the server to read into the column as into any
        // other (it refuses 'false' for a BOOLEAN as it refuses '7' for an INT), rather than
        // every one but a zero becoming TRUE.
        const std::int32_t kind = in_node->GetLiteralType();
        const bool isNumber = (PS_LITERAL_APPROXNUM == kind) || (PS_LITERAL_DECIMAL == kind) || (PS_LITERAL_USINT == kind);
        if (!isBit || !isNumber)
        {
            return false;
        }
        AppendText(io_text, BooleanKeywordOfLiteral(ToUTF8(in_node->GetLiteralValue())));
        return true;
    }

    void TolvaSQLizer::HandleParameter(AEParameter* in_node, std::string& out_text)
    {
        TOLVA_SQLIZER_ENTRANCE();
        const std::uint16_t number = in_node->GetParameterNumber();
        switch (m_parameterMode)
        {
            case ParameterMode::Marker:
                SQLizerBase::HandleParameter(in_node, out_text);
                return;
            case ParameterMode::Refuse:
                ThrowDialectError(u"TolvaParameterValueMissing", {std::to_string(number), "0"});
            case ParameterMode::Template:
                m_templateHitRewrite = m_templateHitRewrite || (0 != m_rewriteDepth);
                AppendText(out_text, '\x01');
                {
                    // A row count is written otherwise than the other values (below): the
                    // mark keeps that it is one, for the sets' texts to write it so.
                    ValueWork& work = GetValueWork();
                    AppendText(out_text, std::to_string(work.m_templateMarks.size()));
                    AppendText(out_text, '\x02');
                    work.m_templateMarks.push_back(number);
                    work.m_templateMarkRowCounts.push_back(SQLIZER_CLAUSE_TOP == GetClauseStack().Top());
                }
                return;
            case ParameterMode::Inline:
                break;
        }
        AppendParameterValue(number, out_text);
    }

    void TolvaSQLizer::AppendParameterValue(std::uint16_t number, std::string& out_text, bool in_isRowCount)
    {
        // The value of a TOP clause is the row count that LIMIT and OFFSET are written with.
        const bool isRowCount = in_isRowCount || (SQLIZER_CLAUSE_TOP == GetClauseStack().Top());
        const TolvaValuePlace place = m_isInsertValues ? TolvaValuePlace::InsertRow
                                      : isRowCount     ? TolvaValuePlace::RowCount
                                                       : TolvaValuePlace::Expression;
        GenerateParameterSourceLiteral(m_paramSources, number, m_paramSet, m_pushedValueReader ? &m_pushedValueReader : nullptr,
                                       place, *m_tolvaSettings, out_text);
    }
}
