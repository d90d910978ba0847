/*
 * Writes scalar function calls, casts, and date and timestamp literals in the server's dialect,
 * appending the text to the caller's string. HandleScalarFn picks the form by function id and
 * passes ids it does not list to SQLizerBase. A rewritten form opens a RewriteScope, has its
 * operands written as text, usually through ArgumentTexts, and hands those texts to a Generate
 * function with what it needs from the node's types or from m_tolvaSettings. ATAN2, LEFT, RIGHT
 * and CHAR are rewritten only where the settings say the server lacks them.
 */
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

// TolvaSQLizer: scalar functions and their server forms, casts, and the date, time and interval
// forms.

namespace Kelvo::Tolva
{
    using namespace Kelvo::SQLEngine;
    using SQLizer::AppendText;
    using SQLizer::SQLizerBase;

    using namespace TolvaSQLizerDetail;

    // HandleScalarFn writes MOD with an operator and does not ask for this name, so PMOD reaches
    // the text only through a caller that writes the function by its name. Other ids keep the base
    // class's name.
    void TolvaSQLizer::AppendScalarFnName(AEScalarFn* in_node, std::string& io_text)
    {
        if (SE_FN_MOD == in_node->GetScalarFnId())
        {
            AppendText(io_text, "PMOD");
            return;
        }
        SQLizerBase::AppendScalarFnName(in_node, io_text);
    }

    // Forms with a handler of their own open their RewriteScope there and log a second entrance;
    // the short forms are written in the case itself. A new id needs a case here, or it falls
    // through to the base class's form.
    void TolvaSQLizer::HandleScalarFn(AEScalarFn* in_node, std::string& out_text)
    {
        TOLVA_SQLIZER_ENTRANCE();
        switch (in_node->GetScalarFnId())
        {
            case SE_FN_CHAR:
                HandleChar(in_node, out_text);
                return;
            case SE_FN_LEFT:
                HandleLeft(in_node, out_text);
                return;
            case SE_FN_RIGHT:
                HandleRight(in_node, out_text);
                return;
            case SE_FN_ATAN2:
                HandleAtan2(in_node, out_text);
                return;
            case SE_FN_EXTRACT:
                HandleExtract(in_node, out_text);
                return;
            case SE_FN_TIMESTAMPADD:
                HandleTimestampAdd(in_node, out_text);
                return;
            case SE_FN_TIMESTAMPDIFF:
                HandleTimestampDiff(in_node, out_text);
                return;
            case SE_FN_WEEK:
                HandleWeek(in_node, out_text);
                return;
            case SE_FN_INSERT:
            {
                // The scope is made before the operands are turned into text and lives until the
                // return, so the operands and the server form are both written inside it. The
                // braces are needed because C++ does not let a later case label jump over
                // initialized locals.
                const RewriteScope rewrite(*this);
                const std::vector<std::string> arguments = ArgumentTexts(in_node, 4);
                // The fixed indexes rely on ArgumentTexts giving at least the number of texts
                // asked for, here four, in the order of the call.
                GenerateInsertFunction(arguments[0], arguments[1], arguments[2], arguments[3], out_text);
                return;
            }
            case SE_FN_LENGTH:
            {
                const RewriteScope rewrite(*this);
                GenerateLengthFunction(ArgumentTexts(in_node, 1)[0], out_text);
                return;
            }
            case SE_FN_TRUNCATE:
            {
                const RewriteScope rewrite(*this);
                const std::vector<std::string> arguments = ArgumentTexts(in_node, 2);
                const Support::SqlTypeMetadata* type = in_node->GetMetadata();
                // Two types matter here: the approximate test looks at the result of the call, the
                // REAL test at its first operand. Missing metadata on either counts as "no"
                // instead of being dereferenced. The operand is reached without a null check, so
                // this must stay after ArgumentTexts has taken the node's arguments.
                const bool isApproximate = (nullptr != type) && type->IsApproximateNumericType();
                const Support::SqlTypeMetadata* operand = in_node->GetArguments()->GetChild(0)->GetAsValueExpr()->GetMetadata();
                const bool isReal = (nullptr != operand) && (SQL_REAL == operand->GetSqlType());
                GenerateTruncateFunction(arguments[0], arguments[1], isApproximate, isReal, out_text);
                return;
            }
            case SE_FN_DATABASE:
                // The schema the session stands in, as the server names it.
                AppendText(out_text, "current_database()");
                return;
            // Neither of these carries a precision, so the time is asked for with 0; the forms
            // ending in 1 read theirs from the argument.
            case SE_FN_CURTIME:
            case SE_FN_CURRENT_TIME:
                GenerateCurrentTime(0, out_text);
                return;
            case SE_FN_CURRENT_TIME1:
                GenerateCurrentTime(TimePrecisionOf(in_node), out_text);
                return;
            case SE_FN_CURRENT_TIMESTAMP1:
                GenerateCurrentTimestamp(TimePrecisionOf(in_node), out_text);
                return;
            case SE_FN_MOD:
            case SE_FN_DIV:
            {
                const RewriteScope rewrite(*this);
                // ODBC's MOD takes the dividend's sign (MOD(-7, 3) is -1), as the server's %
                // does; its PMOD would give 2. DIV is the server's own operator. The operands
                // are written in place: nothing is put between them but the operator.
                AEValueList* arguments = in_node->GetArguments();
                // Checked before the opening bracket is appended, so a refused call leaves no
                // half-written text. The lines below use both children unchecked and so rely on
                // Refuse not returning.
                if ((nullptr == arguments) || (arguments->GetChildCount() < 2))
                {
                    Refuse(in_node);
                }
                // The brackets keep the operation whole inside a larger expression: 2 * MOD(7, 4)
                // becomes 2 * (7 % 4), which is 6, where 2 * 7 % 4 would be read as 14 % 4, which
                // is 2.
                AppendText(out_text, '(');
                AppendOperand(arguments->GetChild(0), out_text);
                AppendText(out_text, std::string_view((SE_FN_MOD == in_node->GetScalarFnId()) ? " % " : " DIV "));
                AppendOperand(arguments->GetChild(1), out_text);
                AppendText(out_text, ')');
                return;
            }
            case SE_FN_CONVERT:
            case SE_FN_CAST:
                GenerateCast(in_node, out_text);
                return;
            default:
                SQLizerBase::HandleScalarFn(in_node, out_text);
                return;
        }
    }

    // Gathers what the cast needs into one target: the result's type, precision and scale from the
    // node's metadata, and the type name and length as the query spelled them. Child 0 is the
    // value, child 1 the type and child 2 the length.
    void TolvaSQLizer::GenerateCast(AEScalarFn* in_node, std::string& io_text)
    {
        const RewriteScope rewrite(*this);
        AEValueList* arguments = in_node->GetArguments();
        const std::size_t count = (nullptr == arguments) ? 0 : arguments->GetChildCount();
        if (0 == count)
        {
            DefaultHandle(in_node, io_text);
        }
        const Support::SqlTypeMetadata* type = in_node->GetMetadata();
        TolvaCastTarget target;
        target.m_sqlType = type->GetSqlType();
        target.m_precision = type->GetPrecision();
        target.m_scale = type->GetScale();
        target.m_argumentCount = count;
        // Declared outside the if because target keeps only the address: typeName, like length
        // below, must outlive the GenerateCastFunction call that reads it.
        std::string typeName;
        // The node type is tested first, as the static_cast to AELiteral is valid only for a
        // literal node.
        if ((count >= 2) && (AE_NT_VX_LITERAL == arguments->GetChild(1)->GetNodeType()))
        {
            typeName = ToUTF8(static_cast<const AELiteral*>(arguments->GetChild(1))->GetLiteralValue());
            target.m_typeName = &typeName;
        }
        std::string length;
        // A length is taken only from a call of exactly three arguments whose last is an unsigned
        // integer literal. It travels as its digits, so a third argument of 20 gives the text
        // "20".
        if ((3 == count) && (AE_NT_VX_LITERAL == arguments->GetChild(2)->GetNodeType()) &&
            (PS_LITERAL_USINT == static_cast<const AELiteral*>(arguments->GetChild(2))->GetLiteralType()))
        {
            length = ToUTF8(static_cast<const AELiteral*>(arguments->GetChild(2))->GetLiteralValue());
            target.m_length = &length;
        }
        GenerateCastFunction(TextOf(arguments->GetChild(0)), target, *m_tolvaSettings, io_text);
    }

    // Reads the precision of CURRENT_TIME1 and CURRENT_TIMESTAMP1 from their single argument, and
    // refuses the node when that is not one literal holding a whole number.
    std::int32_t TolvaSQLizer::TimePrecisionOf(AEScalarFn* in_node)
    {
        // The builder accepts only an integer literal here.
        AEValueList* arguments = in_node->GetArguments();
        // A missing list, a wrong argument count and an argument that is not a literal all end as
        // null, so one check below refuses them all.
        const auto* literal = ((nullptr == arguments) || (1 != arguments->GetChildCount()))
                                  ? nullptr
                                  : dynamic_cast<const AELiteral*>(arguments->GetChild(0));
        if (nullptr == literal)
        {
            Refuse(in_node);
        }
        // The text needs a name of its own: from_chars returns a pointer into it, which is
        // compared with its end below.
        const std::string digits = ToUTF8(literal->GetLiteralValue());
        std::int32_t precision = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), precision);
        // Both tests are needed. Empty or too large a number sets the error, while "3x" parses as
        // 3 without one and is caught only because parsing stopped before the end.
        if ((std::errc() != error) || (digits.data() + digits.size() != end))
        {
            Refuse(in_node);
        }
        return precision;
    }

    // The scope is opened ahead of the settings test, so the base class's native form is written
    // inside it as well as the rewritten one. HandleLeft, HandleRight and HandleChar keep the same
    // order.
    void TolvaSQLizer::HandleAtan2(AEScalarFn* in_node, std::string& out_text)
    {
        TOLVA_SQLIZER_ENTRANCE();
        const RewriteScope rewrite(*this);
        if (m_tolvaSettings->m_isSupportsAtan2ScalarFuncNatively)
        {
            SQLizerBase::HandleAtan2(in_node, out_text);
            return;
        }
        const std::vector<std::string> arguments = ArgumentTexts(in_node, 2);
        GenerateAtan2Function(arguments[0], arguments[1], out_text);
    }

    void TolvaSQLizer::HandleLeft(AEScalarFn* in_node, std::string& out_text)
    {
        TOLVA_SQLIZER_ENTRANCE();
        const RewriteScope rewrite(*this);
        if (m_tolvaSettings->m_isSupportsLeftScalarFuncNatively)
        {
            SQLizerBase::HandleLeft(in_node, out_text);
            return;
        }
        const std::vector<std::string> arguments = ArgumentTexts(in_node, 2);
        GenerateLeftFunction(arguments[0], arguments[1], out_text);
    }

    void TolvaSQLizer::HandleRight(AEScalarFn* in_node, std::string& out_text)
    {
        TOLVA_SQLIZER_ENTRANCE();
        const RewriteScope rewrite(*this);
        // Each of these functions has its own setting, so RIGHT can be rewritten on a server where
        // LEFT is native.
        if (m_tolvaSettings->m_isSupportsRightScalarFuncNatively)
        {
            SQLizerBase::HandleRight(in_node, out_text);
            return;
        }
        const std::vector<std::string> arguments = ArgumentTexts(in_node, 2);
        GenerateRightFunction(arguments[0], arguments[1], out_text);
    }

    void TolvaSQLizer::HandleChar(AEScalarFn* in_node, std::string& out_text)
    {
        TOLVA_SQLIZER_ENTRANCE();
        const RewriteScope rewrite(*this);
        if (m_tolvaSettings->m_isSupportsCharScalarFuncNatively)
        {
            SQLizerBase::HandleChar(in_node, out_text);
            return;
        }
        const std::vector<std::string> arguments = ArgumentTexts(in_node, 1);
        GenerateCharFunction(arguments[0], out_text);
    }

    // Date, time and interval forms.

    void TolvaSQLizer::HandleTimestampAdd(AEScalarFn* in_node, std::string& out_text)
    {
        TOLVA_SQLIZER_ENTRANCE();
        const RewriteScope rewrite(*this);
        const std::vector<std::string> arguments = ArgumentTexts(in_node, 3);
        // The timestamp is the third argument, after the interval and the count. ArgumentTexts has
        // to run first, since the argument list is used here without a check.
        const auto* timestamp = dynamic_cast<const AEValueExpr*>(in_node->GetArguments()->GetChild(2));
        const Support::SqlTypeMetadata* type = (nullptr == timestamp) ? nullptr : timestamp->GetMetadata();
        // An operand of unknown type is treated as a timestamp. ODBC 2 and ODBC 3 use different
        // codes for that type, so both are accepted below; a DATE operand gives false.
        const std::int16_t sqlType = (nullptr == type) ? SQL_TYPE_TIMESTAMP : type->GetSqlType();
        const bool isTimestamp = (SQL_TYPE_TIMESTAMP == sqlType) || (SQL_TIMESTAMP == sqlType);
        GenerateTimestampAdd(arguments[0], arguments[1], arguments[2], *m_tolvaSettings, out_text, isTimestamp);
    }

    void TolvaSQLizer::HandleTimestampDiff(AEScalarFn* in_node, std::string& out_text)
    {
        TOLVA_SQLIZER_ENTRANCE();
        const RewriteScope rewrite(*this);
        const std::vector<std::string> arguments = ArgumentTexts(in_node, 3);
        // The texts keep ODBC's order of interval, start, end; swapping the last two would turn
        // the sign of the result.
        GenerateTimestampDiff(arguments[0], arguments[1], arguments[2], *m_tolvaSettings, out_text);
    }

    void TolvaSQLizer::HandleWeek(AEScalarFn* in_node, std::string& out_text)
    {
        TOLVA_SQLIZER_ENTRANCE();
        const RewriteScope rewrite(*this);
        const std::vector<std::string> arguments = ArgumentTexts(in_node, 1);
        GenerateWeek(arguments[0], out_text);
    }

    void TolvaSQLizer::GenerateTimestampLiteral(const std::string& in_value, std::string& io_text)
    {
        TOLVA_SQLIZER_ENTRANCE();
        // The Tolva:: qualifier is required: inside the class the plain name finds this
        // two-argument member, which hides the namespace's function.
        Tolva::GenerateTimestampLiteral(in_value, m_isInsertValues, *m_tolvaSettings, io_text);
    }

    void TolvaSQLizer::GenerateDateLiteral(const std::string& in_value, std::string& io_text)
    {
        TOLVA_SQLIZER_ENTRANCE();
        // Below level 3, '2024-01-05' outside INSERT values is written as the timestamp
        // '2024-01-05 00:00:00'. Dates among INSERT values skip this at every level and go to the
        // shared writer, which is told of them by m_isInsertValues.
        if (!m_isInsertValues && (m_tolvaSettings->m_hiveVersionLevel < 3))
        {
            // Older servers have no DATE literal: midnight of the day, through the slot so a
            // derived dialect's timestamp form applies.
            GenerateTimestampLiteral(in_value + " 00:00:00", io_text);
            return;
        }
        Tolva::GenerateDateLiteral(in_value, m_isInsertValues, *m_tolvaSettings, io_text);
    }
}
