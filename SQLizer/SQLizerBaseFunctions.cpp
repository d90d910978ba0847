/*
 * Writes aggregates, scalar function calls, EXTRACT and CASE expressions of the algebra tree as
 * SQL text. Each handler appends to the string it is given and sends child nodes back through
 * AppendNode, so nested expressions are written recursively into the same buffer. Where text must
 * be checked before it is used, as for EXTRACT parts and the CASE rewrites, it goes into a local
 * string first, so a failed check leaves nothing half written in the output. A searched CASE is
 * tried as NULLIF, then as COALESCE, and only then written as a CASE. Node shapes and function
 * codes that a handler does not accept raise an invalid-operation error.
 */
#include "SQLizer/SQLizerBase.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "SQLEngine/AEProcessor/AETree/Boolean/AEComparison.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "SQLizer/SQLizerAETreeAnalyzer.h"
#include "SQLizer/SQLizerAETreeVisitor.h"
#include "SQLizer/SQLizerAliasManager.h"
#include "SQLizer/SQLizerBaseDetail.h"
#include "SQLizer/SQLizerNodes.h"
#include "SQLizer/SQLizerOptions.h"
#include "SQLizer/SQLizerQueryScopeManager.h"
#include "Support/KelvoStringUtils.h"
#include "Support/KelvoTextEscapes.h"
#include "Support/ShortStack.h"
#include "Support/ThreadKept.h"
#include "Support/TypedDataWrapper/AsciiWidening.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

#include <unicode/unistr.h>

// SQLizerBase: set quantifiers, aggregates, scalar functions and their hooks, EXTRACT and CASE.

namespace Kelvo::SQLizer
{
    using namespace Kelvo::SQLEngine;
    using namespace SQLizerBaseDetail;

    namespace
    {
        /// Aggregate function codes to names; an empty entry has no generated form.
        constexpr const char* AGGREGATE_NAMES[] = {"AVG", "COUNT", "", "MAX", "MIN", "", "", "SUM"};

        /// The date parts EXTRACT takes; anything else is refused rather than written into
        /// the text.
        constexpr const char* EXTRACT_PARTS[] = {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND", "WEEK", "QUARTER", "DAYOFWEEK"};
    }

    // Each keyword carries its own trailing space, so the caller can append the operand directly:
    // DISTINCT over x inside COUNT gives COUNT(DISTINCT x). ALL is written out although it is
    // SQL's default, and a quantifier that is neither of the two raises an error instead of being
    // dropped, which would change the result.
    void SQLizerBase::GenerateSetQuantifier(std::int32_t in_quantifier, std::string& io_text)
    {
        switch (in_quantifier)
        {
            case SE_SQ_ALL:
                AppendText(io_text, "ALL ");
                return;
            case SE_SQ_DISTINCT:
                AppendText(io_text, "DISTINCT ");
                return;
            default:
                PS_THROW_INVALID_OPR("SQLizerBase::GenerateSetQuantifier", SQLIZER_BASE_UNIT);
        }
    }

    // The function code is used directly as an index into AGGREGATE_NAMES, so the order of that
    // table must follow the codes: 1 gives COUNT and 7 gives SUM. Only the first child is written
    // as the argument.
    void SQLizerBase::HandleAggrFunction(AEAggrFunction* in_node, std::string& out_text)
    {
        const std::int32_t code = in_node->GetAggrFnId();
        // The range tests have to come before the lookup, since the last test reads the table at
        // that code. Codes 2, 5 and 6 are in range but hold empty names, and are refused like a
        // code of 8 or -1.
        if ((code < 0) || (code >= static_cast<std::int32_t>(std::size(AGGREGATE_NAMES))) || ('\0' == AGGREGATE_NAMES[code][0]))
        {
            PS_THROW_INVALID_OPR("SQLizerBase::HandleAggrFunction", SQLIZER_BASE_UNIT);
        }
        AppendText(out_text, AGGREGATE_NAMES[code]);
        AppendText(out_text, '(');
        GenerateSetQuantifier(in_node->GetSetQuantifier(), out_text);
        AppendNode(in_node->GetChild(0), out_text);
        AppendText(out_text, ')');
    }

    // Has no operand and no quantifier to write, so the node is not read and the text is fixed.
    void SQLizerBase::HandleCountStarAggrFunction(AECountStarAggrFunction* /* in_node */, std::string& out_text)
    {
        AppendText(out_text, "COUNT(*)");
    }

    // HandleScalarFn and HandleExtract both take the name from here, so a change to how it is
    // written reaches both. Custom functions and the hooks with fixed names do not pass through
    // it.
    void SQLizerBase::AppendScalarFnName(AEScalarFn* in_node, std::string& io_text)
    {
        AppendUTF8(in_node->GetFunctionName(), io_text);
    }

    // The parentheses are written even when the list is null or empty, so a function without
    // arguments comes out as NAME().
    void SQLizerBase::AppendArguments(AEValueList* in_arguments, std::string& io_text)
    {
        AppendText(io_text, '(');
        if ((nullptr != in_arguments) && (0 != in_arguments->GetChildCount()))
        {
            AppendOperand(in_arguments, io_text);
        }
        AppendText(io_text, ')');
    }

    void SQLizerBase::HandleScalarFn(AEScalarFn* in_node, std::string& out_text)
    {
        AppendScalarFnName(in_node, out_text);
        AppendArguments(in_node->GetArguments(), out_text);
    }

    void SQLizerBase::HandleCustomScalarFn(AECustomScalarFn* in_node, std::string& out_text)
    {
        AppendUTF8(in_node->GetFunctionName(), out_text);
        AppendArguments(in_node->GetArguments(), out_text);
    }

    // Writes the call under in_name instead of the node's own function name, and only for the
    // exact argument count the hook expects. The text has a space on both sides and no space after
    // the commas: LEFT over a and b becomes " LEFT(a,b) ".
    void SQLizerBase::GenerateFunctionHook(AEScalarFn* in_node, const char* in_name, std::uint32_t in_arguments, std::string& io_text)
    {
        AEValueList* arguments = in_node->GetArguments();
        if ((nullptr == arguments) || (in_arguments != arguments->GetChildCount()))
        {
            DefaultHandle(in_node, io_text);
        }
        AppendText(io_text, ' ');
        AppendText(io_text, in_name);
        AppendText(io_text, '(');
        for (std::uint32_t i = 0; i < in_arguments; ++i)
        {
            AppendText(io_text, (0 == i) ? "" : ",");
            AppendNode(arguments->GetChild(i), io_text);
        }
        AppendText(io_text, ") ");
    }

    void SQLizerBase::HandleAtan2(AEScalarFn* in_node, std::string& out_text)
    {
        GenerateFunctionHook(in_node, "ATAN2", 2, out_text);
    }

    void SQLizerBase::HandleLeft(AEScalarFn* in_node, std::string& out_text)
    {
        GenerateFunctionHook(in_node, "LEFT", 2, out_text);
    }

    void SQLizerBase::HandleRight(AEScalarFn* in_node, std::string& out_text)
    {
        GenerateFunctionHook(in_node, "RIGHT", 2, out_text);
    }

    // The one hook here that takes a single argument; the other three take two.
    void SQLizerBase::HandleChar(AEScalarFn* in_node, std::string& out_text)
    {
        GenerateFunctionHook(in_node, "CHAR", 1, out_text);
    }

    // Turns a two-argument call into the keyword form: the arguments 'day' and d give NAME(DAY
    // FROM d), where NAME is the node's function name. The first argument is the part, the second
    // the value it is taken from.
    void SQLizerBase::HandleExtract(AEScalarFn* in_node, std::string& out_text)
    {
        AEValueList* arguments = in_node->GetArguments();
        if ((nullptr == arguments) || (2 != arguments->GetChildCount()))
        {
            DefaultHandle(in_node, out_text);
        }
        // The part is generated into its own string because it has to be normalised and checked
        // before anything reaches out_text.
        std::string part;
        AppendNode(arguments->GetChild(0), part);
        std::string name;
        for (const char character : part)
        {
            if ('\'' != character)
            {
                // Upper-casing is done by hand for a to z only, so it does not depend on the
                // locale. The entries of EXTRACT_PARTS must therefore stay in upper case, or they
                // would never match.
                name += static_cast<char>(((character >= 'a') && (character <= 'z')) ? (character - 'a' + 'A') : character);
            }
        }
        // The part is written into the text unquoted: only a known part name may pass.
        bool known = false;
        for (const char* candidate : EXTRACT_PARTS)
        {
            known = known || (name == candidate);
        }
        if (!known)
        {
            PS_THROW_INVALID_OPR("SQLizerBase::HandleExtract", SQLIZER_BASE_UNIT);
        }
        AppendScalarFnName(in_node, out_text);
        AppendText(out_text, '(');
        AppendText(out_text, name);
        AppendText(out_text, " FROM ");
        AppendNode(arguments->GetChild(1), out_text);
        AppendText(out_text, ')');
    }

    // Serves both CASE forms: a null in_operand gives the searched form, and a null in_else leaves
    // ELSE out, which in SQL means NULL when no WHEN matches. The spaces before ELSE and END are
    // added here, so the WHEN list need not end in one.
    void SQLizerBase::GenerateCase(std::string& out_text, AENode* in_whenList, AENode* in_else, AENode* in_operand)
    {
        AppendText(out_text, "CASE ");
        if (nullptr != in_operand)
        {
            AppendNode(in_operand, out_text);
            AppendText(out_text, ' ');
        }
        AppendNode(in_whenList, out_text);
        if (nullptr != in_else)
        {
            AppendText(out_text, " ELSE ");
            AppendNode(in_else, out_text);
        }
        AppendText(out_text, " END");
    }

    // Both kinds of WHEN clause keep the condition or compared value in child 0 and the result in
    // child 1, which is why one method can write either.
    void SQLizerBase::GenerateWhenClause(std::string& out_text, AENode* in_clause)
    {
        AppendText(out_text, "WHEN ");
        AppendNode(in_clause->GetChild(0), out_text);
        AppendText(out_text, " THEN ");
        AppendNode(in_clause->GetChild(1), out_text);
    }

    namespace
    {
        /// in_tested (a value or a row of one) is the CASE's own value that the condition
        /// reads: its THEN result, or with in_readsElse its ELSE. That value need not be
        /// written to be compared with the value given.
        bool IsCaseValueRead(const AENode* in_tested, bool in_readsElse)
        {
            // A row of one value means the same as the value, so it is unwrapped before the node
            // type is tested. A longer row is left as it is and does not count as a reference.
            if ((AE_NT_VALUELIST == in_tested->GetNodeType()) && (1 == in_tested->GetChildCount()))
            {
                in_tested = in_tested->GetChild(0);
            }
            return (AE_NT_VX_CASE_VALUE_REF == in_tested->GetNodeType()) &&
                   (in_readsElse == static_cast<const AECaseValueRef*>(in_tested)->ReadsElse());
        }
    }

    // Writes the referenced value out in full at the place of the reference. In the plain CASE
    // form the value therefore appears again in the condition, besides its THEN or ELSE.
    void SQLizerBase::HandleCaseValueRef(AECaseValueRef* in_node, std::string& out_text)
    {
        AEValueExpr* value = in_node->GetValue();
        if (nullptr == value)
        {
            PS_THROW_INVALID_OPR("SQLizerBase::HandleCaseValueRef", SQLIZER_BASE_UNIT);
        }
        AppendNode(value, out_text);
    }

    // Matches a list in which every clause reads WHEN NOT (x IS NULL) THEN x, and collects the x
    // texts in clause order, the order in which COALESCE tries them. Equality is judged on
    // generated text unless the condition refers to the THEN value itself. On false out_texts may
    // hold the clauses matched so far and must not be used; an empty list is no match.
    bool SQLizerBase::IsCoalescePattern(AENode* in_whenList, std::vector<std::string>& out_texts)
    {
        out_texts.clear();
        for (std::uint32_t i = 0; i < in_whenList->GetChildCount(); ++i)
        {
            AENode* clause = in_whenList->GetChild(i);
            AENode* condition = clause->GetChild(0);
            if ((AE_NT_BX_NOT != condition->GetNodeType()) || (AE_NT_BX_NULL != condition->GetChild(0)->GetNodeType()))
            {
                return false;
            }
            std::string result;
            AppendNode(clause->GetChild(1), result);
            if (!IsCaseValueRead(condition->GetChild(0)->GetChild(0), false))
            {
                std::string tested;
                AppendNode(condition->GetChild(0)->GetChild(0), tested);
                if (tested != result)
                {
                    return false;
                }
            }
            out_texts.push_back(std::move(result));
        }
        return !out_texts.empty();
    }

    // Matches WHEN a = b THEN NULL for every clause, with an ELSE that is the same a. The tested
    // value has to be the left operand: WHEN b = a THEN NULL ELSE a does not match and stays a
    // CASE. On true out_first holds a and out_compared the right operands in clause order; on
    // false neither may be used.
    bool SQLizerBase::IsNullIfPattern(AENode* in_whenList, AENode* in_else, std::string& out_first, std::vector<std::string>& out_compared)
    {
        out_compared.clear();
        if ((nullptr == in_else) || (0 == in_whenList->GetChildCount()))
        {
            return false;
        }
        // The shape first, then the texts: writing the ELSE value of every CASE met, the
        // pattern or not, would write a CASE nested in ELSE once per level above it. The
        // server compares NULLIF's text exactly but pads a CHAR value in an equality written
        // out, so a comparison of text becomes NULLIF only where it is exact (NULLIF's own).
        for (std::uint32_t i = 0; i < in_whenList->GetChildCount(); ++i)
        {
            AENode* clause = in_whenList->GetChild(i);
            AENode* condition = clause->GetChild(0);
            if ((AE_NT_BX_COMPARISON != condition->GetNodeType()) || (AE_NT_VX_NULL != clause->GetChild(1)->GetNodeType()))
            {
                return false;
            }
            const AEComparison* comparison = condition->GetAsBooleanExpr()->GetAsComparison();
            const Support::SqlTypeMetadata* type = comparison->GetCoercedMetadata();
            // Missing metadata counts as text, so a comparison of unknown type must also be an
            // exact one before it is rewritten.
            const bool text = (nullptr == type) || type->IsCharacterType() || type->IsWideCharacterType();
            if ((SE_COMP_EQ != comparison->GetComparisonType()) || (text && !comparison->ComparesTextExactly()))
            {
                return false;
            }
        }
        // AppendNode adds to the string it is given, so anything left in out_first would spoil
        // both the result and the comparisons below.
        out_first.clear();
        AppendNode(in_else, out_first);
        for (std::uint32_t i = 0; i < in_whenList->GetChildCount(); ++i)
        {
            AENode* condition = in_whenList->GetChild(i)->GetChild(0);
            // A reference to the ELSE value is equal to it by definition, so its text is neither
            // generated nor compared.
            if (!IsCaseValueRead(condition->GetChild(0), true))
            {
                std::string tested;
                AppendNode(condition->GetChild(0), tested);
                if (tested != out_first)
                {
                    return false;
                }
            }
            std::string compared;
            AppendNode(condition->GetChild(1), compared);
            out_compared.push_back(std::move(compared));
        }
        return true;
    }

    // Child 0 is the WHEN list and child 1, when present, the ELSE. The two rewrites cannot both
    // apply, since NULLIF needs an ELSE and COALESCE must not have one.
    void SQLizerBase::HandleSearchedCase(AESearchedCase* in_node, std::string& out_text)
    {
        AENode* whenList = in_node->GetChild(0);
        AENode* elseExpr = (1 < in_node->GetChildCount()) ? in_node->GetChild(1) : nullptr;
        // CASE WHEN a = b THEN NULL WHEN a = c THEN NULL ELSE a END is NULLIF(NULLIF(a, b), c):
        // the value is written and evaluated once, where the CASE form repeats it per WHEN.
        std::string first;
        std::vector<std::string> compared;
        if (IsNullIfPattern(whenList, elseExpr, first, compared))
        {
            // All the openings come first because the calls nest to the left. With a and the
            // compared values b and c, this loop writes NULLIF(NULLIF( and the one below adds ",
            // b)" and ", c)" after a. Once an inner call yields NULL the outer ones keep it, just
            // as the first matching WHEN would.
            for (std::size_t i = 0; i < compared.size(); ++i)
            {
                AppendText(out_text, "NULLIF(");
            }
            AppendText(out_text, first);
            for (const std::string& text : compared)
            {
                AppendText(out_text, ", ");
                AppendText(out_text, text);
                AppendText(out_text, ')');
            }
            return;
        }
        std::vector<std::string> texts;
        // With an ELSE the CASE form stays: COALESCE would drop the ELSE value.
        if ((nullptr == elseExpr) && IsCoalescePattern(whenList, texts))
        {
            AppendText(out_text, "COALESCE(");
            for (std::size_t i = 0; i < texts.size(); ++i)
            {
                AppendText(out_text, (0 == i) ? "" : ", ");
                AppendText(out_text, texts[i]);
            }
            AppendText(out_text, ')');
            return;
        }
        GenerateCase(out_text, whenList, elseExpr, nullptr);
    }

    // The operand comes first here, so the WHEN list is child 1 and the optional ELSE child 2,
    // each one place later than in a searched CASE. No rewrite is tried for this form.
    void SQLizerBase::HandleSimpleCase(AESimpleCase* in_node, std::string& out_text)
    {
        GenerateCase(out_text, in_node->GetChild(1), (2 < in_node->GetChildCount()) ? in_node->GetChild(2) : nullptr, in_node->GetChild(0));
    }

    void SQLizerBase::HandleSearchedWhenClause(AESearchedWhenClause* in_node, std::string& out_text)
    {
        GenerateWhenClause(out_text, in_node);
    }

    void SQLizerBase::HandleSimpleWhenClause(AESimpleWhenClause* in_node, std::string& out_text)
    {
        GenerateWhenClause(out_text, in_node);
    }
}
