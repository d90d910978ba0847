/*
 * Turns a parse tree back into SQL-92 text by recursion. An entry point picks the writer for a
 * statement's kind; the writer checks its node, appends the construct's words and passes children
 * to VisitChild, which runs them through the one visitor made for this generator and returns the
 * text. Writers that differ only in kind, form and word share a table of rows and the WriteSlot
 * template. An absent part is a node of type PS_DT_NULL, which is not the same as a null pointer.
 * A row limit is written in one of two places, chosen by m_useLimit and the limit's kind.
 */
#include "SQLEngine/Parser/PSSql92Generator.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>

#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Parser/PSIntervalDataTypeParseNode.h"
#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/PSParseTreeSqlVisitor.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "SQLEngine/Parser/PSRootParseNode.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/NumberConverter.h"

// A required child of a definition that the grammar never leaves out; its absence is an
// internal fault, not a user's error.
#define PS_IS_NOT_NULL_TYPE(in_node) (PS_DT_NULL != (in_node)->GetDataType())

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;
    using Support::NumberConverter;

    namespace
    {
        constexpr const char* GENERATOR_UNIT = "PSSql92Generator";

        // The separator the writers append between words; it is kept as characters and becomes a
        // string where it is passed on.
        constexpr const char16_t* BLANK = u" ";

        // An absent optional part is a real node of this type, so a comparison with nullptr would
        // not find it. The pointer is dereferenced unchecked and must not be null.
        bool IsNullNode(const PSParseNode* in_node)
        {
            return PS_DT_NULL == in_node->GetDataType();
        }

        // The data type is tested first because the kind query is refused by leaves that have no
        // kind, and a flag answers it with the kind of the construct it marks. With this order a
        // leaf of either sort is simply not a match.
        bool IsKindNode(const PSParseNode* in_node, std::int32_t in_kind)
        {
            return (PS_DT_PARENT == in_node->GetDataType()) && (in_kind == in_node->GetNonTerminalType());
        }

        // The null node gives false as well, so a caller can ask for an optional NOT flag without
        // first asking whether the child is there.
        bool IsFlagNode(const PSParseNode* in_node, std::int32_t in_flag)
        {
            return (PS_DT_FLAG == in_node->GetDataType()) && (in_flag == in_node->GetFlagValue());
        }

        // Used before an identifier's text is quoted, so that a node of another type in a name's
        // place is refused and not written as a name.
        bool IsIdentifierNode(const PSParseNode* in_node)
        {
            return PS_DT_IDENTIFIER == in_node->GetDataType();
        }

        /// Whether the node has a child at the index that is not the null node.
        bool HasChild(const PSParseNode* in_node, std::uint32_t in_index)
        {
            // The index is compared first, so a node made with fewer children counts as one that
            // leaves the part out, and GetChild is not asked for an index past the end.
            return (in_index < in_node->GetChildCount()) && !IsNullNode(in_node->GetChild(in_index));
        }

        void CheckNotNull(const PSParseNode* in_node)
        {
            if (nullptr == in_node)
            {
                PS_THROW_INVALID_ARG(GENERATOR_UNIT);
            }
        }

        /// A construct operation's own check: a node, of the construct's kind. A leaf that has
        /// no kind refuses the kind query itself (SEInvalidOperationException).
        const PSParseNode* CheckNode(const PSParseNode* in_node, std::int32_t in_kind)
        {
            // This has to come before the kind query, which dereferences the node.
            CheckNotNull(in_node);
            if (in_kind != in_node->GetNonTerminalType())
            {
                PS_THROW_INVALID_ARG(GENERATOR_UNIT);
            }
            // The node is returned so that WriteSlot can check it and take it over in one
            // expression.
            return in_node;
        }

        /// The argument list of a call of the named function with SQL-92 syntax of its own
        /// (CAST, CONVERT, EXTRACT): another name is SEInvalidArgumentException, a missing
        /// list or a count outside the range SEInvalidParseTreeException.
        const PSParseNode* ArgumentsOfCall(
            const PSParseNode* in_node,
            const char16_t* in_name,
            std::uint32_t in_fewest,
            std::uint32_t in_most)
        {
            // The tree of a call has two levels: this node's first child is the function node,
            // whose children are the name and then the argument list. The kind is checked before
            // those children are read.
            CheckNode(in_node, PS_NT_SCALAR_OR_AGGR_FN);
            const PSParseNode* function = in_node->GetChild(0);
            if (kelvo_wstring(in_name) != function->GetChild(0)->ToString())
            {
                PS_THROW_INVALID_ARG(GENERATOR_UNIT);
            }
            // Because the list's kind and its fewest count are checked here, callers may read
            // arguments 0 and 1 without a check of their own, as each of them asks for at least
            // two.
            const PSParseNode* arguments = function->GetChild(1);
            if (!IsKindNode(arguments, PS_NT_PARAMETER_LIST) || (arguments->GetChildCount() < in_fewest) ||
                (arguments->GetChildCount() > in_most))
            {
                PS_THROW_INVALID_PT(GENERATOR_UNIT);
            }
            return arguments;
        }

        // Adds no blanks inside the parentheses; a blank before the closing one comes from the
        // text itself, as with a join that has a condition.
        kelvo_wstring Parenthesized(const kelvo_wstring& in_text)
        {
            return kelvo_wstring(u"(") + in_text + kelvo_wstring(u")");
        }

        void CheckLiteral(const PSParseNode* in_node, std::initializer_list<std::int32_t> in_literalTypes)
        {
            CheckNotNull(in_node);
            // Only plain literals pass. An interval literal has a data type of its own, so it is
            // refused here and checked by GenerateIntervalLiteral instead. The type test also has
            // to come before GetLiteralType, which is asked of literal nodes only.
            if (PS_DT_LITERAL == in_node->GetDataType())
            {
                const std::int32_t type = in_node->GetLiteralType();
                for (const std::int32_t accepted : in_literalTypes)
                {
                    if (accepted == type)
                    {
                        return;
                    }
                }
            }
            PS_THROW_INVALID_ARG(GENERATOR_UNIT);
        }

        /// The name between double quotes, each double quote inside doubled.
        kelvo_wstring QuoteIdentifier(const kelvo_wstring& in_name)
        {
            // A NULL name is treated as an empty one and comes out as two double quotes with
            // nothing between.
            kelvo_wstring inner = in_name.IsNull() ? kelvo_wstring(u"") : in_name;
            // Doubling happens before the outer quotes are added, or those would be doubled too.
            // The name a"b becomes "a""b", which reads back as one name of three characters.
            inner.Replace(kelvo_wstring(u"\""), kelvo_wstring(u"\"\""));
            return kelvo_wstring(u"\"") + inner + kelvo_wstring(u"\"");
        }

        /// The qualifier of an interval type, "L(p)[ TO T[(f)]]" or "SECOND(p, f)": both
        /// precisions always, so that the type reads back the same.
        kelvo_wstring IntervalQualifierText(
            std::int32_t in_intervalType,
            const kelvo_wstring& in_leading,
            const kelvo_wstring& in_fractional)
        {
            // The type is used directly as an index and is not checked here. Callers get it from a
            // search over the table, from a literal type already found in range, or from an
            // interval data type node.
            const PSIntervalTypeInfo& info = PS_INTERVAL_TYPES[in_intervalType];
            kelvo_wstring text = kelvo_wstring(info.m_leadingField) + kelvo_wstring(u"(") + in_leading;
            // A plain SECOND has no TO part that could carry the second precision, so both go into
            // one pair of parentheses: precisions 2 and 6 give SECOND(2, 6).
            if (PS_INTERVAL_SECOND == in_intervalType)
            {
                return text + kelvo_wstring(u", ") + in_fractional + kelvo_wstring(u")");
            }
            // The leading precision closes before the TO part: a DAY TO SECOND type with 2 and 6
            // gives DAY(2) TO SECOND(6). A type that does not end in seconds ignores
            // in_fractional, so callers may pass any text for it.
            text += kelvo_wstring(u")") + kelvo_wstring(info.m_toPart);
            if (IsIntervalTypeEndingInSecond(in_intervalType))
            {
                text += kelvo_wstring(u"(") + in_fractional + kelvo_wstring(u")");
            }
            return text;
        }

        /// The interval type whose name (without precisions) a keyword literal holds, or -1.
        /// The grammar hands the target type of CAST and CONVERT on as such a literal followed
        /// by its precisions.
        std::int32_t IntervalTypeOfKeyword(const PSParseNode* in_node)
        {
            // Both tests are needed before the comparison: without them an identifier or a
            // character literal with the same text could be taken for an interval type.
            if ((PS_DT_LITERAL != in_node->GetDataType()) || (PS_LITERAL_KEYWORD != in_node->GetLiteralType()))
            {
                return -1;
            }
            // The name is put together from the table's own fields, so it matches the literal only
            // while the table spells the words and blanks as the grammar does. The loop needs the
            // interval types to be consecutive numbers from year to second.
            for (std::int32_t type = PS_INTERVAL_YEAR; type <= PS_INTERVAL_SECOND; ++type)
            {
                const PSIntervalTypeInfo& info = PS_INTERVAL_TYPES[type];
                if (kelvo_wstring(u"INTERVAL ") + kelvo_wstring(info.m_leadingField) + kelvo_wstring(info.m_toPart) ==
                    in_node->ToString())
                {
                    return type;
                }
            }
            // -1 is no valid index into PS_INTERVAL_TYPES, so a caller has to test for it before
            // using the result.
            return -1;
        }

        kelvo_wstring DecimalText(std::uint32_t in_value)
        {
            return NumberConverter::ConvertUInt32ToWString(in_value);
        }

        /// "INTERVAL " and the qualifier of an interval data type, from its stored precisions.
        kelvo_wstring IntervalDataTypeText(const PSIntervalDataTypeParseNode& in_node)
        {
            return kelvo_wstring(u"INTERVAL ") + IntervalQualifierText(
                                                     in_node.GetIntervalDataType(),
                                                     DecimalText(in_node.GetLeadingPrecision()),
                                                     DecimalText(in_node.GetFractionalPrecision()));
        }

        /// The target type of CAST or CONVERT: a type name as stored, quoted only when it was
        /// delimited in the input, or an interval type with both its precisions.
        kelvo_wstring GetDataTypeForCastOrConvert(const PSParseNode* in_node)
        {
            CheckNotNull(in_node);
            const PSDataType type = in_node->GetDataType();
            // An interval type is tested first because it is the one target that is not an
            // identifier; the cast below relies on this data type belonging to
            // PSIntervalDataTypeParseNode.
            if (PS_DT_INTERVAL_DATATYPE == type)
            {
                return IntervalDataTypeText(static_cast<const PSIntervalDataTypeParseNode&>(*in_node));
            }
            // A keyword literal ends here too. ProcessCastTarget deals with the interval keywords
            // itself and sends one on only when its precisions are missing, so such a target is
            // refused as a malformed tree.
            if (PS_DT_IDENTIFIER != type)
            {
                PS_THROW_INVALID_PT(GENERATOR_UNIT);
            }
            // Quoting an undelimited type name such as DECIMAL would make a delimited identifier
            // of it, so quotes come back only where the input had them.
            return in_node->IsQuoted() ? QuoteIdentifier(in_node->ToString()) : in_node->ToString();
        }

        /// The statement kinds GenerateSqlFragment writes as statements.
        constexpr std::int32_t FRAGMENT_STATEMENT_KINDS[] = {
            PS_NT_ALTER_TABLE_STATEMENT,
            PS_NT_CREATE_INDEX_STATEMENT,
            PS_NT_CREATE_TABLE_STATEMENT,
            PS_NT_CREATE_TABLE_AS_SELECT_STATEMENT,
            PS_NT_CREATE_VIEW_STATEMENT,
            PS_NT_DELETE_STATEMENT_SEARCHED,
            PS_NT_DROP_INDEX_STATEMENT,
            PS_NT_DROP_TABLE_STATEMENT,
            PS_NT_DROP_VIEW_STATEMENT,
            PS_NT_GRANT_STATEMENT,
            PS_NT_INSERT_STATEMENT,
            PS_NT_MERGE_STATEMENT,
            PS_NT_PROCEDURE_CALL,
            PS_NT_REVOKE_STATEMENT,
            PS_NT_SELECT_STATEMENT,
            PS_NT_SET_CATALOG,
            PS_NT_SET_SCHEMA,
            PS_NT_TOP_LEVEL_SELECT_STATEMENT,
            PS_NT_UPDATE_STATEMENT_SEARCHED,
            PS_NT_UPSERT_STATEMENT_SEARCHED,
            PS_NT_QUERY_SPEC_WITH_WITH_CLAUSE};

        /// The statements that are recognised but not written.
        constexpr std::int32_t UNWRITTEN_STATEMENT_KINDS[] = {
            PS_NT_ALTER_TABLE_STATEMENT,
            PS_NT_CREATE_INDEX_STATEMENT,
            PS_NT_CREATE_TABLE_AS_SELECT_STATEMENT,
            PS_NT_CREATE_VIEW_STATEMENT,
            PS_NT_DELETE_STATEMENT_SEARCHED,
            PS_NT_DROP_INDEX_STATEMENT,
            PS_NT_DROP_TABLE_STATEMENT,
            PS_NT_DROP_VIEW_STATEMENT,
            PS_NT_GRANT_STATEMENT,
            PS_NT_INSERT_STATEMENT,
            PS_NT_MERGE_STATEMENT,
            PS_NT_RETURN_ESCAPE,
            PS_NT_REVOKE_STATEMENT,
            PS_NT_SET_CATALOG,
            PS_NT_SET_SCHEMA,
            PS_NT_UPDATE_STATEMENT_SEARCHED,
            PS_NT_UPSERT_STATEMENT_SEARCHED};

        /// The list kinds ProcessList writes.
        constexpr std::int32_t LIST_KINDS[] = {
            PS_NT_COALESCE_LIST,
            PS_NT_COLUMN_DEFINITION_LIST,
            PS_NT_COLUMN_NAME_LIST,
            PS_NT_DATA_TYPE_ATTRIBUTE_LIST,
            PS_NT_GROUPBY_EXPRESSION_LIST,
            PS_NT_PARAMETER_LIST,
            PS_NT_ROW_VALUE_LIST,
            PS_NT_SELECT_LIST,
            PS_NT_SORT_SPECIFICATION_LIST,
            PS_NT_TABLE_CONSTRAINT_DEFINITION_LIST,
            PS_NT_VALUE_LIST,
            PS_NT_WITH_CLAUSE_LIST};

        // The array's length is deduced, so a kind can be added to one of the lists without
        // changing a count elsewhere.
        template <std::size_t N>
        bool IsOneOf(std::int32_t in_kind, const std::int32_t (&in_kinds)[N])
        {
            return std::end(in_kinds) != std::find(std::begin(in_kinds), std::end(in_kinds), in_kind);
        }

        /// The predicates written without parentheses of their own: where one stands as a
        /// value (a = (1 = 1), (a > 1) + 0) it is put in parentheses, which keep it one value.
        constexpr std::int32_t UNGROUPED_PREDICATE_KINDS[] = {
            PS_NT_EQUALS_OP, PS_NT_NOT_EQUALS_OP, PS_NT_GREATER_THAN_OP, PS_NT_GREATER_THAN_OR_EQUALS_OP,
            PS_NT_LESS_THAN_OP, PS_NT_LESS_THAN_OR_EQUALS_OP, PS_NT_BETWEEN, PS_NT_IN, PS_NT_LIKE, PS_NT_NULL,
            PS_NT_QUANTIFIED_COMPARISON_PREDICATE};

        /// The operators whose operands are values.
        constexpr std::int32_t ARITHMETIC_KINDS[] = {PS_NT_BINARY_PLUS_SIGN, PS_NT_BINARY_MINUS_SIGN, PS_NT_CONCAT_SIGN,
                                                     PS_NT_MULTIPLICATION_SIGN, PS_NT_DIVISION_SIGN};

        // The interior test comes before the kind query: a flag answers that query with the kind
        // of the construct it marks, so the NOT flag of a LIKE could otherwise pass for the
        // predicate itself. A null pointer gives false.
        bool IsUngroupedPredicate(const PSParseNode* in_node)
        {
            return (nullptr != in_node) && in_node->IsInterior() &&
                   IsOneOf(in_node->GetNonTerminalType(), UNGROUPED_PREDICATE_KINDS);
        }

        /// Whether an arithmetic operator has a condition for an operand (out of line: the
        /// writer's frame per nested operator stays as small as it was).
        [[gnu::noinline]] bool IsArithmeticOfConditions(const PSParseNode* in_node)
        {
            // Both children are read without a count check, so ProcessBinary has to make sure
            // there are two before it calls this. The kind is tested first, which leaves the
            // operands of AND, OR and the comparisons unexamined.
            return IsOneOf(in_node->GetNonTerminalType(), ARITHMETIC_KINDS) &&
                   (IsUngroupedPredicate(in_node->GetChild(0)) || IsUngroupedPredicate(in_node->GetChild(1)));
        }

        /// How a slot of PS_SQL92_SHARED_SLOTS writes its node.
        enum class SlotForm : std::uint8_t
        {
            BINARY,                 // ProcessBinary with the row's word
            BINARY_GROUPED,         // the same, in parentheses
            UNARY_GROUPED,          // ProcessUnary with the row's word, in parentheses
            LIST,                   // ProcessList
            LIST_GROUPED,           // the same, in parentheses
            QUALIFIED_JOIN_GROUPED, // ProcessQualifiedJoin, in parentheses
            SET_FUNCTION,           // ProcessSetFunction
            QUALIFIED_NAME,         // ProcessQualifiedName
            PREFIXED_CHILD,         // the word, then the text of the first child
            PREFIXED_TEXT,          // the word, then the first child's stored text
            NODE_TEXT,              // the node's stored text
            CAST_TARGET,            // the target type of CAST or CONVERT
        };

        /// The kind of a row whose slot writes any node it is given.
        constexpr std::int32_t ANY_KIND = -1;

        /// The body of one slot: the kind it checks, its form and the word of the forms that
        /// write one.
        struct SlotRow
        {
            // ANY_KIND turns off the null check along with the kind check, so the function the
            // form calls must then refuse a null node itself, as ProcessList and
            // GetDataTypeForCastOrConvert do.
            std::int32_t m_kind;
            SlotForm m_form;
            // Null for the forms that write no word. For the binary and unary forms the word
            // stands without blanks, since ProcessBinary and ProcessUnary add them. For the
            // prefixed forms nothing is added after it, so a wanted blank belongs to the word, as
            // in "WHERE ".
            const char16_t* m_word;
        };

// The slots that check their node's kind and write it in one of the forms, one row each:
// the slot, the kind it checks (ANY_KIND: none), the form and its word. Each slot keeps its
// virtual entry point; its body is WriteSlot over its row.
// clang-format off
#define PS_SQL92_SHARED_SLOTS(X) \
    X(GenerateSelectList,            PS_NT_SELECT_LIST,               LIST,                   nullptr) \
    X(GenerateWhereClause,           PS_NT_WHERE_CLAUSE,              PREFIXED_CHILD,         u"WHERE ") \
    X(GenerateGroupByClause,         PS_NT_GROUP_BY,                  PREFIXED_CHILD,         u"GROUP BY ") \
    X(GenerateHavingClause,          PS_NT_HAVING,                    PREFIXED_CHILD,         u"HAVING ") \
    X(GenerateOrderByClause,         PS_NT_ORDER_BY,                  PREFIXED_CHILD,         u"ORDER BY ") \
    X(GenerateEqualsOp,              PS_NT_EQUALS_OP,                 BINARY,                 u"=") \
    X(GenerateNotEqualsOp,           PS_NT_NOT_EQUALS_OP,             BINARY,                 u"!=") \
    X(GenerateGreaterThanOp,         PS_NT_GREATER_THAN_OP,           BINARY,                 u">") \
    X(GenerateGreaterThanOrEqualsOp, PS_NT_GREATER_THAN_OR_EQUALS_OP, BINARY,                 u">=") \
    X(GenerateLessThanOp,            PS_NT_LESS_THAN_OP,              BINARY,                 u"<") \
    X(GenerateLessThanOrEqualsOp,    PS_NT_LESS_THAN_OR_EQUALS_OP,    BINARY,                 u"<=") \
    X(GenerateNot,                   PS_NT_NOT,                       UNARY_GROUPED,          u"NOT") \
    X(GenerateExistsPredicate,       PS_NT_EXISTS,                    PREFIXED_CHILD,         u"EXISTS ") \
    X(GenerateValueList,             PS_NT_VALUE_LIST,                LIST_GROUPED,           nullptr) \
    X(GenerateAnd,                   PS_NT_AND,                       BINARY_GROUPED,         u"AND") \
    X(GenerateOr,                    PS_NT_OR,                        BINARY_GROUPED,         u"OR") \
    X(GenerateCrossJoin,             PS_NT_CROSS_JOIN,                BINARY_GROUPED,         u"CROSS JOIN") \
    X(GenerateFullOuterJoin,         PS_NT_FULL_OUTER_JOIN,           QUALIFIED_JOIN_GROUPED, nullptr) \
    X(GenerateInnerJoin,             PS_NT_INNER_JOIN,                QUALIFIED_JOIN_GROUPED, nullptr) \
    X(GenerateLeftOuterJoin,         PS_NT_LEFT_OUTER_JOIN,           QUALIFIED_JOIN_GROUPED, nullptr) \
    X(GenerateRightOuterJoin,        PS_NT_OUTER_JOIN,                QUALIFIED_JOIN_GROUPED, nullptr) \
    X(GenerateExcept,                PS_NT_EXCEPT,                    BINARY,                 u"EXCEPT") \
    X(GenerateExceptAll,             PS_NT_EXCEPT_ALL,                BINARY,                 u"EXCEPT ALL") \
    X(GenerateIntersect,             PS_NT_INTERSECT,                 BINARY,                 u"INTERSECT") \
    X(GenerateIntersectAll,          PS_NT_INTERSECT_ALL,             BINARY,                 u"INTERSECT ALL") \
    X(GenerateUnion,                 PS_NT_UNION,                     BINARY_GROUPED,         u"UNION") \
    X(GenerateUnionAll,              PS_NT_UNION_ALL,                 BINARY_GROUPED,         u"UNION ALL") \
    X(GenerateAvg,                   PS_NT_AVG,                       SET_FUNCTION,           nullptr) \
    X(GenerateCount,                 PS_NT_COUNT,                     SET_FUNCTION,           nullptr) \
    X(GenerateMax,                   PS_NT_MAX,                       SET_FUNCTION,           nullptr) \
    X(GenerateMin,                   PS_NT_MIN,                       SET_FUNCTION,           nullptr) \
    X(GenerateStdDev,                PS_NT_STDDEV,                    SET_FUNCTION,           nullptr) \
    X(GenerateStdDevPop,             PS_NT_STDDEV_POP,                SET_FUNCTION,           nullptr) \
    X(GenerateSum,                   PS_NT_SUM,                       SET_FUNCTION,           nullptr) \
    X(GenerateVariance,              PS_NT_VAR,                       SET_FUNCTION,           nullptr) \
    X(GenerateVariancePop,           PS_NT_VAR_POP,                   SET_FUNCTION,           nullptr) \
    X(GenerateTableName,             PS_NT_TABLE_NAME,                QUALIFIED_NAME,         nullptr) \
    X(GenerateSortSpecificationList, ANY_KIND,                        LIST,                   nullptr) \
    X(GenerateGroupingColumnList,    ANY_KIND,                        LIST,                   nullptr) \
    X(GenerateParameterList,         ANY_KIND,                        LIST,                   nullptr) \
    X(GenerateSetQuantifier,         PS_NT_SET_QUANTIFIER,            NODE_TEXT,              nullptr) \
    X(GenerateProcedureName,         PS_NT_PROCEDURE_NAME,            QUALIFIED_NAME,         nullptr) \
    X(GenerateProcedureParamList,    ANY_KIND,                        LIST_GROUPED,           nullptr) \
    X(GenerateBinaryMinus,           PS_NT_BINARY_MINUS_SIGN,         BINARY_GROUPED,         u"-") \
    X(GenerateBinaryPlus,            PS_NT_BINARY_PLUS_SIGN,          BINARY_GROUPED,         u"+") \
    X(GenerateConcat,                PS_NT_CONCAT_SIGN,               BINARY,                 u"+") \
    X(GenerateDivision,              PS_NT_DIVISION_SIGN,             BINARY_GROUPED,         u"/") \
    X(GenerateMultiplication,        PS_NT_MULTIPLICATION_SIGN,       BINARY_GROUPED,         u"*") \
    X(GenerateUnaryMinus,            PS_NT_UNARY_MINUS_SIGN,          PREFIXED_CHILD,         u"-") \
    X(GenerateUnaryPlus,             PS_NT_UNARY_PLUS_SIGN,           PREFIXED_CHILD,         u"+") \
    X(GenerateDateLiteral,           PS_NT_DATE_LITERAL_STR,          PREFIXED_TEXT,          u"DATE ") \
    X(GenerateTimeLiteral,           PS_NT_TIME_LITERAL,              PREFIXED_TEXT,          u"TIME ") \
    X(GenerateTimestampLiteral,      PS_NT_TIMESTAMP_LITERAL,         PREFIXED_TEXT,          u"TIMESTAMP ") \
    X(GenerateCastDataType,          ANY_KIND,                        CAST_TARGET,            nullptr) \
    X(GenerateConvertDataType,       ANY_KIND,                        CAST_TARGET,            nullptr)
// clang-format on

        enum SharedSlot : std::size_t
        {
// Enumerators and rows are expanded from the same list, so SLOT_GenerateWhereClause is the index
// of the WHERE row in SLOT_ROWS whatever order the list has. Adding or moving a row keeps the two
// in step.
#define PS_SHARED_SLOT_ENUMERATOR(in_slot, in_kind, in_form, in_word) SLOT_##in_slot,
            PS_SQL92_SHARED_SLOTS(PS_SHARED_SLOT_ENUMERATOR)
#undef PS_SHARED_SLOT_ENUMERATOR
        };

        // The table is constexpr so that WriteSlot can read its row as a constant and choose the
        // branch while compiling.
        constexpr SlotRow SLOT_ROWS[] = {
#define PS_SHARED_SLOT_ROW(in_slot, in_kind, in_form, in_word) {in_kind, SlotForm::in_form, in_word},
            PS_SQL92_SHARED_SLOTS(PS_SHARED_SLOT_ROW)
#undef PS_SHARED_SLOT_ROW
        };
    }

    // The visitor is handed a raw pointer to this generator while the generator is still being
    // constructed, so it must not call back before the constructor has finished. in_useLimit
    // chooses LIMIT over TOP for a plain row limit.
    PSSql92Generator::PSSql92Generator(bool in_useLimit)
        : m_root(nullptr), m_visitor(std::make_unique<PSParseTreeSqlVisitor>(this)), m_useLimit(in_useLimit)
    {
    }

    // Defined in this file because destroying the visitor through its unique_ptr needs the
    // visitor's complete type, which the include above supplies.
    PSSql92Generator::~PSSql92Generator() = default;

    // Entry points ----------------------------------------------------------------------

    kelvo_wstring PSSql92Generator::GenerateSqlStatement()
    {
        // Without a SetRootNode call there is no tree to write, which is reported as an invalid
        // argument before the root is dereferenced.
        if (nullptr == m_root)
        {
            PS_THROW_INVALID_ARG(GENERATOR_UNIT);
        }
        return GenerateSqlStatement(m_root->GetRootNode());
    }

    void PSSql92Generator::SetRootNode(PSRootParseNode* in_root)
    {
        KELVO_ASSERT(in_root);
        // The pointer is stored as given, so the tree has to outlive the calls to
        // GenerateSqlStatement that read it. A second call simply replaces the root.
        m_root = in_root;
    }

    kelvo_wstring PSSql92Generator::GenerateSqlFragment(const PSParseNode* in_node)
    {
        CheckNotNull(in_node);
        // A flag reports the kind of the construct it marks; other leaves refuse the query.
        const std::int32_t kind = in_node->GetNonTerminalType();
        // These kinds go to the statement writer instead of the visitor, so a select gets its
        // trailing limit and a kind that is recognised but not written ends in the not-implemented
        // error.
        if (IsOneOf(kind, FRAGMENT_STATEMENT_KINDS))
        {
            return GenerateSqlStatement(in_node);
        }
        if (PS_NT_SORTED_SELECT_STATEMENT == kind)
        {
            // Such a node holds the select and its ORDER BY as two children, the same pair a
            // top-level select has, so both share one writer.
            return ProcessSortedSelect(in_node->GetChild(0), in_node->GetChild(1));
        }
        return VisitChild(in_node);
    }

    kelvo_wstring PSSql92Generator::GenerateSqlStatement(const PSParseNode* in_node)
    {
        CheckNotNull(in_node);
        // The kind is asked of the node itself, so a leaf without a kind is refused by that query
        // before the switch is reached.
        const std::int32_t kind = in_node->GetNonTerminalType();
        switch (kind)
        {
            case PS_NT_SELECT_STATEMENT:
                return ProcessSelectWithLimit(in_node);
            case PS_NT_TOP_LEVEL_SELECT_STATEMENT:
            {
                const PSParseNode* query = in_node->GetChild(0);
                const PSParseNode* orderBy = in_node->GetChild(1);
                // A plain select has to be taken apart here because its LIMIT belongs after the
                // ORDER BY. The recursive call below would append the limit to the select, in
                // front of the ORDER BY.
                if (IsKindNode(query, PS_NT_SELECT_STATEMENT))
                {
                    return ProcessSortedSelect(query, orderBy);
                }
                // For a set operation the recursion writes the whole operation first: a UNION
                // comes back in its own parentheses, and the ORDER BY after them applies to the
                // combined result. The second child must be an ORDER BY node, since the slot
                // checks the kind.
                return GenerateSqlStatement(query) + BLANK + GenerateOrderByClause(orderBy);
            }
            case PS_NT_QUERY_SPEC_WITH_WITH_CLAUSE:
                return GenerateQuerySpecificationWithWithClause(in_node);
            case PS_NT_CREATE_TABLE_STATEMENT:
                return GenerateCreateTable(in_node);
            case PS_NT_PROCEDURE_CALL:
                return GenerateProcedureCall(in_node);
            case PS_NT_EXCEPT:
                return GenerateExcept(in_node);
            case PS_NT_EXCEPT_ALL:
                return GenerateExceptAll(in_node);
            case PS_NT_INTERSECT:
                return GenerateIntersect(in_node);
            case PS_NT_INTERSECT_ALL:
                return GenerateIntersectAll(in_node);
            case PS_NT_UNION:
                return GenerateUnion(in_node);
            case PS_NT_UNION_ALL:
                return GenerateUnionAll(in_node);
            default:
                // The default leaves the switch, so that the two refusals below can tell a known
                // statement from something that is not one.
                break;
        }
        if (IsOneOf(kind, UNWRITTEN_STATEMENT_KINDS))
        {
            // A statement the grammar reads but this generator does not write is reported as an
            // optional feature that is not implemented, an SQL error and not an internal one.
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_OPT_FEAT_NOT_IMPL));
        }
        // Reached for kinds in neither the switch nor the list. A new statement kind needs a case
        // above or an entry in UNWRITTEN_STATEMENT_KINDS, or it ends here as an invalid operation.
        PS_THROW_INVALID_OPR("GenerateSqlStatement", GENERATOR_UNIT);
    }

    // The slots of PS_SQL92_SHARED_SLOTS ------------------------------------------------

    // Every branch but the row's is discarded at compile time and the function is inlined into
    // its slot, so each slot compiles to what its own body was: no frame is added to the
    // recursion, whose depth the parser's nesting limit bounds on the caller's stack.
    template <std::size_t SLOT>
    kelvo_wstring PSSql92Generator::WriteSlot(const PSParseNode* in_node)
    {
        // For GenerateWhereClause the row is PS_NT_WHERE_CLAUSE, PREFIXED_CHILD and "WHERE ": the
        // node's kind is checked, then the word and the text of the first child are joined.
        constexpr SlotRow row = SLOT_ROWS[SLOT];
        // A slot of any kind leaves the null check to the function it hands the node to.
        const PSParseNode* node = in_node;
        if constexpr (ANY_KIND != row.m_kind)
        {
            node = CheckNode(in_node, row.m_kind);
        }
        if constexpr (SlotForm::BINARY == row.m_form)
        {
            return ProcessBinary(node, kelvo_wstring(row.m_word));
        }
        else if constexpr (SlotForm::BINARY_GROUPED == row.m_form)
        {
            // The parentheses keep the tree's grouping without any table of precedences: an
            // addition under a multiplication comes out as ((1 + 2) * 3), with one pair for each
            // operator.
            return Parenthesized(ProcessBinary(node, kelvo_wstring(row.m_word)));
        }
        else if constexpr (SlotForm::UNARY_GROUPED == row.m_form)
        {
            return Parenthesized(ProcessUnary(node, kelvo_wstring(row.m_word)));
        }
        else if constexpr (SlotForm::LIST == row.m_form)
        {
            return ProcessList(node);
        }
        else if constexpr (SlotForm::LIST_GROUPED == row.m_form)
        {
            // The list brings the parentheses itself, so writers that visit a value list, as
            // GenerateInPredicate does, must not add a pair.
            return Parenthesized(ProcessList(node));
        }
        else if constexpr (SlotForm::QUALIFIED_JOIN_GROUPED == row.m_form)
        {
            // The pair is added here and not in ProcessQualifiedJoin, because the outer join
            // escape calls that function directly and puts braces around the text instead.
            return Parenthesized(ProcessQualifiedJoin(node));
        }
        else if constexpr (SlotForm::SET_FUNCTION == row.m_form)
        {
            return ProcessSetFunction(node);
        }
        else if constexpr (SlotForm::QUALIFIED_NAME == row.m_form)
        {
            return ProcessQualifiedName(node);
        }
        else if constexpr (SlotForm::PREFIXED_CHILD == row.m_form)
        {
            // Nothing is put between the word and the child's text, so the word has to bring the
            // blank where one is needed.
            return kelvo_wstring(row.m_word) + VisitChild(node->GetChild(0));
        }
        else if constexpr (SlotForm::PREFIXED_TEXT == row.m_form)
        {
            // The stored text is taken without a visit, so it is written as it stands and no quote
            // or backslash in it is doubled.
            return kelvo_wstring(row.m_word) + node->GetChild(0)->ToString();
        }
        else if constexpr (SlotForm::NODE_TEXT == row.m_form)
        {
            return node->ToString();
        }
        else
        {
            // A form added to SlotForm without a branch above fails to compile here, where it
            // would otherwise be written as a cast target.
            static_assert(SlotForm::CAST_TARGET == row.m_form);
            return GetDataTypeForCastOrConvert(node);
        }
    }

// The member takes the slot's name and only forwards its index. The other columns are ignored
// here, as they have already gone into SLOT_ROWS.
#define PS_SHARED_SLOT_DEFINITION(in_slot, in_kind, in_form, in_word)              \
    kelvo_wstring PSSql92Generator::in_slot(const PSParseNode* in_node)             \
    {                                                                                \
        return WriteSlot<SLOT_##in_slot>(in_node);                                   \
    }
    // Expands to one member definition per row, so a slot listed in the table must not be defined
    // by hand as well.
    PS_SQL92_SHARED_SLOTS(PS_SHARED_SLOT_DEFINITION)
#undef PS_SHARED_SLOT_DEFINITION
#undef PS_SQL92_SHARED_SLOTS

    // Queries and clauses ---------------------------------------------------------------

    kelvo_wstring PSSql92Generator::GenerateSelectStmt(const PSParseNode* in_node)
    {
        // The children are read by fixed position: quantifier, limit, select list, FROM, WHERE,
        // GROUP BY, HAVING. Only the select list has to be there; the others may be the null node.
        CheckNode(in_node, PS_NT_SELECT_STATEMENT);
        kelvo_wstring text(u"");
        AddWordWithSpace(text, kelvo_wstring(u"SELECT"));
        const PSParseNode* quantifier = in_node->GetChild(0);
        if (!IsNullNode(quantifier))
        {
            // The quantifier's text is written before the limit, so both together read SELECT
            // DISTINCT TOP 5.
            AddWordWithSpace(text, quantifier->ToString());
        }
        const PSParseNode* limit = in_node->GetChild(1);
        // Only a limit written as TOP belongs here. A trailing one is left out of this text
        // altogether, and ProcessSelectWithLimit or ProcessSortedSelect appends it; a caller that
        // uses this method alone gets the select without it.
        if (!IsNullNode(limit) && !HasTrailingLimit(limit))
        {
            AddWordWithSpace(text, GenerateSelectLimit(limit));
        }
        AddWord(text, GenerateSelectList(in_node->GetChild(2)));
        const PSParseNode* from = in_node->GetChild(3);
        if (!IsNullNode(from))
        {
            // Each optional clause brings the blank in front of it, so a select that stops after
            // any clause ends without a trailing blank and the callers can append one of their
            // own.
            AddWord(text, BLANK);
            AddWordWithSpace(text, kelvo_wstring(u"FROM"));
            // A list of several tables comes back as a chain of cross joins, not separated by
            // commas.
            AddWord(text, GenerateTableRefList(from));
        }
        const PSParseNode* where = in_node->GetChild(4);
        if (!IsNullNode(where))
        {
            AddWord(text, BLANK);
            AddWord(text, GenerateWhereClause(where));
        }
        const PSParseNode* groupBy = in_node->GetChild(5);
        if (!IsNullNode(groupBy))
        {
            AddWord(text, BLANK);
            AddWord(text, GenerateGroupByClause(groupBy));
        }
        const PSParseNode* having = in_node->GetChild(6);
        if (!IsNullNode(having))
        {
            AddWord(text, BLANK);
            AddWord(text, GenerateHavingClause(having));
        }
        return text;
    }

    kelvo_wstring PSSql92Generator::GenerateQuerySpecificationWithWithClause(const PSParseNode* in_node)
    {
        CheckNode(in_node, PS_NT_QUERY_SPEC_WITH_WITH_CLAUSE);
        // The children are the WITH list, the query and the RECURSIVE flag or the null node. The
        // count is checked before any of them is read.
        if (3 != in_node->GetChildCount())
        {
            PS_THROW_INVALID_PT(GENERATOR_UNIT);
        }
        const PSParseNode* withList = in_node->GetChild(0);
        const PSParseNode* recursive = in_node->GetChild(2);
        // An empty list must be refused here because ProcessList would write it as nothing,
        // leaving WITH directly before the query. A third child other than the RECURSIVE flag or
        // the null node is also a malformed tree.
        if (!IsKindNode(withList, PS_NT_WITH_CLAUSE_LIST) || (0 == withList->GetChildCount()) ||
            !(IsNullNode(recursive) || IsFlagNode(recursive, PS_FLAG_RECURSIVE)))
        {
            PS_THROW_INVALID_PT(GENERATOR_UNIT);
        }
        kelvo_wstring text(u"");
        AddWordWithSpace(text, kelvo_wstring(u"WITH"));
        if (!IsNullNode(recursive))
        {
            AddWordWithSpace(text, kelvo_wstring(u"RECURSIVE"));
        }
        // The expressions are separated by commas, each written when the list visits its child.
        AddWordWithSpace(text, ProcessList(withList));
        const PSParseNode* query = in_node->GetChild(1);
        if (IsKindNode(query, PS_NT_TOP_LEVEL_SELECT_STATEMENT))
        {
            // A query with ORDER BY after the WITH list: in parentheses, as a select is.
            AddWord(text, kelvo_wstring(u"("));
            // The statement writer is used so that ORDER BY and a trailing limit come in the right
            // order inside the parentheses.
            AddWord(text, GenerateSqlStatement(query));
            AddWord(text, kelvo_wstring(u")"));
            return text;
        }
        AddWord(text, VisitChild(query));
        return text;
    }

    kelvo_wstring PSSql92Generator::GenerateCommonTableExpression(const PSParseNode* in_node)
    {
        CheckNode(in_node, PS_NT_COMMON_TABLE_EXPRESSION);
        // The order of the children is not that of the text: the query is child 0, the name child
        // 1, the column list child 2 and the search or cycle part child 3.
        if ((4 != in_node->GetChildCount()) || !IsIdentifierNode(in_node->GetChild(1)))
        {
            PS_THROW_INVALID_PT(GENERATOR_UNIT);
        }
        kelvo_wstring text = GenerateIdentifier(in_node->GetChild(1));
        const PSParseNode* columns = in_node->GetChild(2);
        if (IsNullNode(columns))
        {
            // Without a column list only the blank before AS is needed. With one, the parenthesis
            // follows the name directly and the closing one brings the blank: "t"("a", "b") AS.
            AddWord(text, BLANK);
        }
        else
        {
            if (!IsKindNode(columns, PS_NT_COLUMN_NAME_LIST))
            {
                PS_THROW_INVALID_PT(GENERATOR_UNIT);
            }
            AddWord(text, kelvo_wstring(u"("));
            AddWord(text, ProcessList(columns));
            AddWordWithSpace(text, kelvo_wstring(u")"));
        }
        AddWordWithSpace(text, kelvo_wstring(u"AS"));
        // The query comes first in the tree but is written here, after the name and its columns.
        AddWord(text, VisitChild(in_node->GetChild(0)));

        const PSParseNode* searchOrCycle = in_node->GetChild(3);
        if (IsNullNode(searchOrCycle))
        {
            return text;
        }
        // One node carries both parts in fixed places, search first and cycle second, each of
        // which may be the null node.
        if (!IsKindNode(searchOrCycle, PS_NT_SEARCH_OR_CYCLE_CLAUSE) || (2 != searchOrCycle->GetChildCount()))
        {
            PS_THROW_INVALID_PT(GENERATOR_UNIT);
        }
        const PSParseNode* search = searchOrCycle->GetChild(0);
        const PSParseNode* cycle = searchOrCycle->GetChild(1);
        // The node exists only to hold one of the two, so finding both absent means the tree is
        // malformed and not that the clause is empty.
        if (IsNullNode(search) && IsNullNode(cycle))
        {
            PS_THROW_INVALID_PT(GENERATOR_UNIT);
        }
        if (!IsNullNode(search))
        {
            if (!IsKindNode(search, PS_NT_SEARCH_CLAUSE) || (3 != search->GetChildCount()))
            {
                PS_THROW_INVALID_PT(GENERATOR_UNIT);
            }
            const PSParseNode* order = search->GetChild(0);
            const PSParseNode* sortList = search->GetChild(1);
            const PSParseNode* setColumn = search->GetChild(2);
            // Everything is checked before the first word of the clause is appended. Because only
            // these two order flags pass, the choice further down can treat anything that is not
            // breadth first as depth first.
            if (!(IsFlagNode(order, PS_FLAG_BREADTH_FIRST) || IsFlagNode(order, PS_FLAG_DEPTH_FIRST)) ||
                !IsKindNode(sortList, PS_NT_SORT_SPECIFICATION_LIST) || !IsIdentifierNode(setColumn))
            {
                PS_THROW_INVALID_PT(GENERATOR_UNIT);
            }
            // The text so far ends with the query and has no blank after it, so the clause starts
            // with one. A complete clause reads SEARCH BREADTH FIRST BY "a" SET "o".
            AddWord(text, BLANK);
            AddWordWithSpace(text, kelvo_wstring(u"SEARCH"));
            AddWordWithSpace(
                text, IsFlagNode(order, PS_FLAG_BREADTH_FIRST) ? kelvo_wstring(u"BREADTH FIRST")
                                                               : kelvo_wstring(u"DEPTH FIRST"));
            AddWordWithSpace(text, kelvo_wstring(u"BY"));
            AddWordWithSpace(text, ProcessList(sortList));
            AddWordWithSpace(text, kelvo_wstring(u"SET"));
            AddWord(text, GenerateIdentifier(setColumn));
        }
        // Tested apart from the search part and written after it, so an expression may carry one
        // of the two or both.
        if (!IsNullNode(cycle))
        {
            // The five children are the column list, the mark column, the mark value, the default
            // value and the path column. The three names are checked here, counting the list as
            // one, while the two values may be any expression.
            if (!IsKindNode(cycle, PS_NT_CYCLE_CLAUSE) || (5 != cycle->GetChildCount()) ||
                !IsKindNode(cycle->GetChild(0), PS_NT_COLUMN_NAME_LIST) || !IsIdentifierNode(cycle->GetChild(1)) ||
                !IsIdentifierNode(cycle->GetChild(4)))
            {
                PS_THROW_INVALID_PT(GENERATOR_UNIT);
            }
            // A complete clause reads CYCLE "a" SET "m" TO '1' DEFAULT '0' USING "p".
            AddWord(text, BLANK);
            AddWordWithSpace(text, kelvo_wstring(u"CYCLE"));
            AddWordWithSpace(text, ProcessList(cycle->GetChild(0)));
            AddWordWithSpace(text, kelvo_wstring(u"SET"));
            AddWordWithSpace(text, GenerateIdentifier(cycle->GetChild(1)));
            AddWordWithSpace(text, kelvo_wstring(u"TO"));
            AddWordWithSpace(text, VisitChild(cycle->GetChild(2)));
            AddWordWithSpace(text, kelvo_wstring(u"DEFAULT"));
            AddWordWithSpace(text, VisitChild(cycle->GetChild(3)));
            AddWordWithSpace(text, kelvo_wstring(u"USING"));
            AddWord(text, GenerateIdentifier(cycle->GetChild(4)));
        }
        return text;
    }

    kelvo_wstring PSSql92Generator::GenerateSelectLimit(const PSParseNode* in_node)
    {
        CheckNotNull(in_node);
        kelvo_wstring text(u"");
        // This kind is written the same way whatever m_useLimit says, because its two values have
        // no TOP form here. Children 10 and 5 give LIMIT 10, 5.
        if (PS_NT_SELECT_LIMIT_SKIP == in_node->GetNonTerminalType())
        {
            AddWordWithSpace(text, kelvo_wstring(u"LIMIT"));
            AddWordWithComma(text, VisitChild(in_node->GetChild(0)));
            AddWord(text, VisitChild(in_node->GetChild(1)));
            return text;
        }
        // Checked only now because two kinds are accepted: after the two-value form has returned,
        // anything but the plain limit is refused.
        CheckNode(in_node, PS_NT_SELECT_LIMIT);
        // The same node gives LIMIT 5 or TOP 5. The place matches the word, since HasTrailingLimit
        // moves the limit to the end of the statement when m_useLimit is set.
        AddWordWithSpace(text, m_useLimit ? kelvo_wstring(u"LIMIT") : kelvo_wstring(u"TOP"));
        AddWord(text, VisitChild(in_node->GetChild(0)));
        // LIMIT has no percent form: with LIMIT the percent flag is dropped.
        if (!m_useLimit && HasChild(in_node, 1))
        {
            AddWord(text, BLANK);
            AddWord(text, kelvo_wstring(u"PERCENT"));
        }
        return text;
    }

    kelvo_wstring PSSql92Generator::GenerateTableRefList(const PSParseNode* in_node)
    {
        CheckNode(in_node, PS_NT_TABLE_REFERENCE_LIST);
        kelvo_wstring text(u"");
        const std::uint32_t count = in_node->GetChildCount();
        for (std::uint32_t i = 0; i < count; ++i)
        {
            // The items of a FROM list stand for their cross product, so the comma can be written
            // as an explicit join: FROM a, b becomes "a" CROSS JOIN "b". A join among the items is
            // written by a grouped slot and keeps its own parentheses, so this operator does not
            // regroup it.
            if (0 != i)
            {
                AddWord(text, BLANK);
                AddWordWithSpace(text, kelvo_wstring(u"CROSS JOIN"));
            }
            AddWord(text, VisitChild(in_node->GetChild(i)));
        }
        return text;
    }

    // Predicates and boolean operators --------------------------------------------------

    kelvo_wstring PSSql92Generator::GenerateBetweenPredicate(const PSParseNode* in_node)
    {
        CheckNode(in_node, PS_NT_BETWEEN);
        const PSParseNode* range = in_node->GetChild(2);
        // The two bounds arrive as an AND node with two children, which serves as a pair and not
        // as a condition.
        if (!IsKindNode(range, PS_NT_AND) || (2 != range->GetChildCount()))
        {
            PS_THROW_INVALID_PT(GENERATOR_UNIT);
        }
        kelvo_wstring text(u"");
        AddWordWithSpace(text, VisitChild(in_node->GetChild(0)));
        // The flag is compared, not just tested for presence, so the null node of the positive
        // form and any other child leave NOT out.
        if (IsFlagNode(in_node->GetChild(1), PS_FLAG_NOT))
        {
            AddWordWithSpace(text, kelvo_wstring(u"NOT"));
        }
        AddWordWithSpace(text, kelvo_wstring(u"BETWEEN"));
        // The bounds are visited one by one. Visiting the AND node itself would go through the
        // grouped slot and put parentheses around both, as in BETWEEN (1 AND 5), which is not a
        // range.
        AddWordWithSpace(text, VisitChild(range->GetChild(0)));
        AddWordWithSpace(text, kelvo_wstring(u"AND"));
        AddWord(text, VisitChild(range->GetChild(1)));
        return text;
    }

    kelvo_wstring PSSql92Generator::GenerateInPredicate(const PSParseNode* in_node)
    {
        CheckNode(in_node, PS_NT_IN);
        kelvo_wstring text(u"");
        AddWordWithSpace(text, VisitChild(in_node->GetChild(0)));
        if (IsFlagNode(in_node->GetChild(1), PS_FLAG_NOT))
        {
            AddWordWithSpace(text, kelvo_wstring(u"NOT"));
        }
        AddWordWithSpace(text, kelvo_wstring(u"IN"));
        // No parentheses are added: a value list is written in its own by the grouped slot, so the
        // values 1 and 2 give IN (1, 2).
        AddWord(text, VisitChild(in_node->GetChild(2)));
        return text;
    }

    kelvo_wstring PSSql92Generator::GenerateLikePredicate(const PSParseNode* in_node)
    {
        CheckNode(in_node, PS_NT_LIKE);
        kelvo_wstring text(u"");
        AddWordWithSpace(text, VisitChild(in_node->GetChild(0)));
        // The negation stands between the value and the word LIKE, which is why it is kept as a
        // flag of this node and not written by the NOT slot, whose form is (NOT ...).
        if (IsFlagNode(in_node->GetChild(1), PS_FLAG_NOT))
        {
            AddWordWithSpace(text, kelvo_wstring(u"NOT"));
        }
        AddWordWithSpace(text, kelvo_wstring(u"LIKE"));
        AddWord(text, VisitChild(in_node->GetChild(2)));
        // The ODBC LIKE escape clause comes back as the SQL-92 ESCAPE part.
        if (HasChild(in_node, 3))
        {
            AddWord(text, BLANK);
            AddWordWithSpace(text, kelvo_wstring(u"ESCAPE"));
            AddWord(text, VisitChild(in_node->GetChild(3)));
        }
        return text;
    }

    kelvo_wstring PSSql92Generator::GenerateNullPredicate(const PSParseNode* in_node)
    {
        CheckNode(in_node, PS_NT_NULL);
        kelvo_wstring text(u"");
        AddWordWithSpace(text, VisitChild(in_node->GetChild(0)));
        // Two forms are possible and the flag picks one: PS_FLAG_IS gives IS NULL, and any other
        // flag value gives IS NOT NULL. The second child must therefore be a flag; it cannot be
        // left out as it can in LIKE or IN.
        AddWordWithSpace(text, kelvo_wstring(u"IS"));
        AddWord(
            text,
            (PS_FLAG_IS == in_node->GetChild(1)->GetFlagValue()) ? kelvo_wstring(u"NULL") : kelvo_wstring(u"NOT NULL"));
        return text;
    }

    kelvo_wstring PSSql92Generator::GenerateQuantifiedComparisonPredicate(const PSParseNode* in_node)
    {
        CheckNode(in_node, PS_NT_QUANTIFIED_COMPARISON_PREDICATE);
        // The tree nests the comparison inside this node and keeps the quantifier beside it, while
        // SQL wants the quantifier between the operator and the right operand.
        const PSParseNode* comparison = in_node->GetChild(0);
        kelvo_wstring text(u"");
        AddWordWithSpace(text, VisitChild(comparison->GetChild(0)));
        // The comparison is taken apart instead of visited, since a visit would write both
        // operands side by side and leave no place for the quantifier. A comparison of a with a
        // subquery under ALL gives "a" > ALL, then the subquery.
        AddWordWithSpace(text, comparison->ToString());
        AddWordWithSpace(text, VisitChild(in_node->GetChild(1)));
        AddWord(text, VisitChild(comparison->GetChild(1)));
        return text;
    }

    // Joins and set operations ----------------------------------------------------------

    kelvo_wstring PSSql92Generator::GenerateOuterJoinEscapeSequence(const PSParseNode* in_node)
    {
        CheckNode(in_node, PS_NT_OUTER_JOIN_VT);
        // The join is written by the helper and not by its slot, so the braces replace the
        // parentheses. With a condition, the blank after it ends up before the closing brace.
        return kelvo_wstring(u"{OJ ") + ProcessQualifiedJoin(in_node->GetChild(0)) + kelvo_wstring(u"}");
    }

    // Names and references --------------------------------------------------------------

    kelvo_wstring PSSql92Generator::GenerateColumnReference(const PSParseNode* in_node)
    {
        CheckNode(in_node, PS_NT_COLUMN_REFERENCE);
        kelvo_wstring text(u"");
        const PSParseNode* catalog = in_node->GetChild(0);
        // The four children are catalog, schema, table and column or star. The catalog stands
        // apart from the loop below because nothing can precede it, so leaving it out writes
        // nothing.
        if (!IsNullNode(catalog))
        {
            if (!IsIdentifierNode(catalog))
            {
                PS_THROW_INVALID_ARG(GENERATOR_UNIT);
            }
            AddWordWithPeriod(text, GenerateIdentifier(catalog));
        }
        // A level left out between written ones keeps its period: "c".."t"."a".
        for (std::uint32_t level = 1; level <= 2; ++level)
        {
            const PSParseNode* qualifier = in_node->GetChild(level);
            // A missing level leaves a period only when something stands before it. With just a
            // table, "t"."a" comes out without leading periods; with a catalog and a table but no
            // schema, the empty level gives "c".."t"."a".
            if (!IsNullNode(qualifier))
            {
                if (!IsIdentifierNode(qualifier))
                {
                    PS_THROW_INVALID_ARG(GENERATOR_UNIT);
                }
                AddWordWithPeriod(text, GenerateIdentifier(qualifier));
            }
            else if (0 != text.GetLength())
            {
                // The default-constructed string is NULL, which AddWordWithPeriod takes as a name
                // left out and answers with the period alone.
                AddWordWithPeriod(text, kelvo_wstring());
            }
        }
        const PSParseNode* column = in_node->GetChild(3);
        // The star is a flag, not a name. It has to be written as its bare text, since quoting it
        // would ask for a column of that name.
        if (IsFlagNode(column, PS_FLAG_STAR))
        {
            AddWord(text, column->ToString());
        }
        else if (IsIdentifierNode(column))
        {
            AddWord(text, GenerateIdentifier(column));
        }
        else
        {
            PS_THROW_INVALID_ARG(GENERATOR_UNIT);
        }
        return text;
    }

    kelvo_wstring PSSql92Generator::GenerateDerivedColumn(const PSParseNode* in_node)
    {
        CheckNode(in_node, PS_NT_DERIVED_COLUMN);
        kelvo_wstring text = VisitChild(in_node->GetChild(0));
        // Both a missing second child and the null node mean that the column has no alias.
        if (HasChild(in_node, 1))
        {
            const PSParseNode* alias = in_node->GetChild(1);
            if (!IsIdentifierNode(alias))
            {
                PS_THROW_INVALID_ARG(GENERATOR_UNIT);
            }
            AddWord(text, BLANK);
            AddWordWithSpace(text, kelvo_wstring(u"AS"));
            AddWord(text, GenerateIdentifier(alias));
        }
        return text;
    }

    kelvo_wstring PSSql92Generator::GenerateTableReference(const PSParseNode* in_node)
    {
        CheckNode(in_node, PS_NT_TABLE_REFERENCE);
        kelvo_wstring text = VisitChild(in_node->GetChild(0));
        if (HasChild(in_node, 1))
        {
            AddWord(text, BLANK);
            AddWordWithSpace(text, kelvo_wstring(u"AS"));
            AddWord(text, GenerateIdentifier(in_node->GetChild(1)));
            // Column names are looked at only under an alias, because SQL allows the list only
            // after a correlation name: "t" AS "x"("a", "b").
            if (HasChild(in_node, 2))
            {
                AddWord(text, kelvo_wstring(u"("));
                AddWord(text, ProcessList(in_node->GetChild(2)));
                AddWord(text, kelvo_wstring(u")"));
            }
        }
        return text;
    }

    kelvo_wstring PSSql92Generator::GenerateSortSpecification(const PSParseNode* in_node)
    {
        CheckNode(in_node, PS_NT_SORT_SPECIFICATION);
        // The count is checked because both children are read by index: the sort key and the
        // direction. The direction may be the null node, but it may not be missing.
        if (2 != in_node->GetChildCount())
        {
            PS_THROW_INVALID_PT(GENERATOR_UNIT);
        }
        // The key is any expression the visitor can write, not just a column name.
        kelvo_wstring text = VisitChild(in_node->GetChild(0));
        if (!IsNullNode(in_node->GetChild(1)))
        {
            AddWord(text, BLANK);
            AddWord(text, VisitChild(in_node->GetChild(1)));
        }
        return text;
    }

    // Functions -------------------------------------------------------------------------

    kelvo_wstring PSSql92Generator::GenerateScalarFn(const PSParseNode* in_node)
    {
        CheckNode(in_node, PS_NT_SCALAR_OR_AGGR_FN);
        const PSParseNode* function = in_node->GetChild(0);
        // The name as parsed: the generator keeps no table of function names.
        kelvo_wstring text = function->GetChild(0)->ToString();
        AddWord(text, kelvo_wstring(u"("));
        // A custom aggregate has one child more than other functions, a quantifier between the
        // name and the parameters, so its parameter list is child 2 and not child 1.
        if (IsKindNode(function, PS_NT_CUSTOM_AGGR))
        {
            if (!IsNullNode(function->GetChild(1)))
            {
                AddWordWithSpace(text, function->GetChild(1)->ToString());
            }
            AddWord(text, GenerateParameterList(function->GetChild(2)));
        }
        else if (HasChild(function, 1))
        {
            AddWord(text, GenerateParameterList(function->GetChild(1)));
        }
        AddWord(text, kelvo_wstring(u")"));
        return text;
    }

    kelvo_wstring PSSql92Generator::GenerateCastScalarFn(const PSParseNode* in_node)
    {
        // The upper bound is open because the target's precisions and type parameters follow it as
        // further arguments: CAST of x to DECIMAL(10, 2) arrives with x, DECIMAL, 10 and 2.
        const PSParseNode* arguments = ArgumentsOfCall(in_node, u"CAST", 2, UINT32_MAX);
        // A FORMAT string is the last argument; a plain character literal there is a type
        // parameter.
        const std::uint32_t count = arguments->GetChildCount();
        // The list has at least two entries here, so the last index cannot wrap around.
        const PSParseNode* last = arguments->GetChild(count - 1);
        const bool hasFormat =
            (count > 2) && (PS_DT_LITERAL == last->GetDataType()) && (PS_LITERAL_FORMATSTR == last->GetLiteralType());

        kelvo_wstring text(u"CAST(");
        AddWordWithSpace(text, VisitChild(arguments->GetChild(0)));
        AddWordWithSpace(text, kelvo_wstring(u"AS"));
        // When a format is present the end is moved in front of it, which keeps the string from
        // being written as a type parameter. With x, DATE and a format string, count is 3 and the
        // end is 2, so DATE gets no parentheses and the string follows the word FORMAT.
        AddWord(text, ProcessCastTarget(arguments, hasFormat ? count - 1 : count, true));
        if (hasFormat)
        {
            AddWord(text, BLANK);
            AddWordWithSpace(text, kelvo_wstring(u"FORMAT"));
            AddWord(text, VisitChild(last));
        }
        AddWord(text, kelvo_wstring(u")"));
        return text;
    }

    kelvo_wstring PSSql92Generator::GenerateConvertScalarFn(const PSParseNode* in_node)
    {
        const PSParseNode* arguments = ArgumentsOfCall(in_node, u"CONVERT", 2, UINT32_MAX);
        kelvo_wstring text(u"CONVERT(");
        // The value comes first and the type second, as in the ODBC function, separated by a comma
        // where CAST has the word AS.
        AddWordWithComma(text, VisitChild(arguments->GetChild(0)));
        // The end is the full count, since CONVERT has no format part and all arguments after the
        // type belong to it.
        AddWord(text, ProcessCastTarget(arguments, arguments->GetChildCount(), false));
        AddWord(text, kelvo_wstring(u")"));
        return text;
    }

    kelvo_wstring PSSql92Generator::GenerateExtractScalarFn(const PSParseNode* in_node)
    {
        // Exactly two arguments are accepted, the field and the source. They stand in the list
        // like any arguments, and the word FROM takes the place of the comma.
        const PSParseNode* arguments = ArgumentsOfCall(in_node, u"EXTRACT", 2, 2);
        kelvo_wstring text(u"EXTRACT (");
        AddWordWithSpace(text, VisitChild(arguments->GetChild(0)));
        AddWordWithSpace(text, kelvo_wstring(u"FROM"));
        AddWord(text, VisitChild(arguments->GetChild(1)));
        AddWord(text, kelvo_wstring(u")"));
        return text;
    }

    kelvo_wstring PSSql92Generator::GenerateRowValueConstructor(const PSParseNode* in_node)
    {
        CheckNotNull(in_node);
        // Only a row of several values needs parentheses as a row: 1 and 2 give (1, 2). A list
        // without entries comes out as an empty text.
        if (in_node->GetChildCount() < 2)
        {
            // A single value is written bare unless it is a comparison or a similar predicate.
            // Such a predicate is put in parentheses so that it stays one value: in a = (1 = 1)
            // the right side must not run into the first equals sign.
            if ((1 == in_node->GetChildCount()) && IsUngroupedPredicate(in_node->GetChild(0)))
            {
                return Parenthesized(ProcessList(in_node));
            }
            return ProcessList(in_node);
        }
        return Parenthesized(ProcessList(in_node));
    }

    // Procedure calls -------------------------------------------------------------------

    kelvo_wstring PSSql92Generator::GenerateProcedureCall(const PSParseNode* in_node)
    {
        CheckNode(in_node, PS_NT_PROCEDURE_CALL);
        // The second child holds the procedure's name and, where parameters were given, their
        // list. The first child only tells whether a return value is asked for.
        const PSParseNode* procedure = in_node->GetChild(1);
        kelvo_wstring text(u"{");
        if (!IsNullNode(in_node->GetChild(0)))
        {
            // The return marker's text ends in a blank of its own: two blanks before CALL.
            AddWordWithSpace(text, kelvo_wstring(u"? = "));
        }
        AddWordWithSpace(text, kelvo_wstring(u"CALL"));
        AddWordWithSpace(text, GenerateProcedureName(procedure->GetChild(0)));
        // Without a list no parentheses are written. A call of p with 1 and 2 gives {CALL "p" (1,
        // 2) } and one without gives {CALL "p" }, each with the blank of the last piece before the
        // brace.
        if (HasChild(procedure, 1))
        {
            AddWordWithSpace(text, GenerateProcedureParamList(procedure->GetChild(1)));
        }
        AddWord(text, kelvo_wstring(u"}"));
        return text;
    }

    // Definitions -----------------------------------------------------------------------

    kelvo_wstring PSSql92Generator::GenerateColumnDefinition(const PSParseNode* in_node)
    {
        CheckNode(in_node, PS_NT_COLUMN_DEFINITION);
        const PSParseNode* child0 = in_node->GetChild(0);
        const PSParseNode* child1 = in_node->GetChild(1);
        // The asserted children are the column's name and its type. Only the third, what follows
        // the type, may be absent.
        KELVO_ASSERT(PS_IS_NOT_NULL_TYPE(child0));
        KELVO_ASSERT(PS_IS_NOT_NULL_TYPE(child1));
        // Every piece is followed by a blank, the last one too.
        kelvo_wstring text(u"");
        AddWordWithSpace(text, VisitChild(child0));
        AddWordWithSpace(text, VisitChild(child1));
        if (HasChild(in_node, 2))
        {
            AddWordWithSpace(text, VisitChild(in_node->GetChild(2)));
        }
        return text;
    }

    kelvo_wstring PSSql92Generator::GenerateCreateTable(const PSParseNode* in_node)
    {
        CheckNode(in_node, PS_NT_CREATE_TABLE_STATEMENT);
        kelvo_wstring text(u"CREATE TABLE ");
        // The children are the table's name, the column list and an optional constraint list. The
        // first two are used without a test for the null node.
        AddWordWithSpace(text, VisitChild(in_node->GetChild(0)));
        AddWord(text, kelvo_wstring(u"("));
        // Column definitions end in a blank, so it shows before each comma and before the closing
        // parenthesis: ("id" INTEGER , "n" INTEGER ).
        AddWord(text, ProcessList(in_node->GetChild(1)));
        if (HasChild(in_node, 2))
        {
            // The empty word makes this append only the comma and blank, since the columns are
            // already in the text. Constraints share the parentheses with the columns.
            AddWordWithComma(text, kelvo_wstring(u""));
            AddWord(text, ProcessList(in_node->GetChild(2)));
        }
        AddWord(text, kelvo_wstring(u")"));
        return text;
    }

    kelvo_wstring PSSql92Generator::GenerateDataType(const PSParseNode* in_node)
    {
        CheckNode(in_node, PS_NT_DATA_TYPE);
        const PSParseNode* child0 = in_node->GetChild(0);
        KELVO_ASSERT(PS_IS_NOT_NULL_TYPE(child0));
        // Type names are written bare, though they pass through the identifier text.
        kelvo_wstring text = VisitChild(child0);
        const std::int32_t length = text.GetLength();
        // Only a name with something between its quotes is unwrapped. INTEGER comes back from the
        // identifier slot as nine characters with its quotes, and Substr(1, 7) leaves the bare
        // word. A text of just two quotes is kept.
        if ((length > 2) && text.StartsWith(kelvo_wstring(u"\"")) && text.EndsWith(kelvo_wstring(u"\"")))
        {
            text = text.Substr(1, length - 2);
        }
        // The type's own attributes follow without a blank, so 10 and 2 give DECIMAL(10, 2).
        if (HasChild(in_node, 1))
        {
            AddWord(text, kelvo_wstring(u"("));
            AddWord(text, ProcessList(in_node->GetChild(1)));
            AddWord(text, kelvo_wstring(u")"));
        }
        return text;
    }

    kelvo_wstring PSSql92Generator::GenerateTableConstraintDefinition(const PSParseNode* in_node)
    {
        CheckNode(in_node, PS_NT_TABLE_CONSTRAINT_DEFINITION);
        const PSParseNode* child0 = in_node->GetChild(0);
        const PSParseNode* child1 = in_node->GetChild(1);
        KELVO_ASSERT(PS_IS_NOT_NULL_TYPE(child0));
        KELVO_ASSERT(PS_IS_NOT_NULL_TYPE(child1));
        kelvo_wstring text(u"");
        // The constraint's words are the first child and its columns the second, which is written
        // in parentheses added here because ProcessList adds none.
        AddWordWithSpace(text, VisitChild(child0));
        AddWord(text, kelvo_wstring(u"("));
        AddWord(text, ProcessList(child1));
        // The blank after the parenthesis is part of this text and ends up before the comma or the
        // closing parenthesis of the table definition.
        AddWordWithSpace(text, kelvo_wstring(u")"));
        return text;
    }

    kelvo_wstring PSSql92Generator::GenerateColumnConstraintDefinition(const PSParseNode* in_node)
    {
        CheckNode(in_node, PS_NT_COLUMN_CONSTRAINT_DEFINITION);
        const PSParseNode* child0 = in_node->GetChild(0);
        KELVO_ASSERT(PS_IS_NOT_NULL_TYPE(child0));
        // The node only wraps the constraint, so its text is that of the one child, with nothing
        // added.
        return VisitChild(child0);
    }

    kelvo_wstring PSSql92Generator::GenerateIdentifier(const PSParseNode* in_node)
    {
        CheckNotNull(in_node);
        // The name is quoted whether or not it was delimited in the input, unlike a cast target,
        // which looks at IsQuoted first. A reserved word used as a name therefore needs no special
        // case.
        return QuoteIdentifier(in_node->ToString());
    }

    // Literals --------------------------------------------------------------------------

    kelvo_wstring PSSql92Generator::GenerateArithmeticLiteral(const PSParseNode* in_node)
    {
        // The number's text is kept as stored and not converted, so no digits are lost or rounded.
        CheckLiteral(in_node, {PS_LITERAL_APPROXNUM, PS_LITERAL_DECIMAL, PS_LITERAL_USINT});
        return in_node->ToString();
    }

    kelvo_wstring PSSql92Generator::GenerateCharacterLiteral(const PSParseNode* in_node)
    {
        CheckLiteral(in_node, {PS_LITERAL_CHARSTR, PS_LITERAL_FORMATSTR});
        // The stored value keeps its enclosing quotes and holds each inner quote and backslash
        // once; a backslash escapes the character after it where the text is read again.
        const kelvo_wstring& value = in_node->ToString();
        const std::int32_t length = value.GetLength();
        const kelvo_wstring quote(u"'");
        // The length test is needed besides the quote tests: a single quote character both starts
        // and ends with a quote, and the Substr below would get a length of -1.
        if ((length < 2) || !value.StartsWith(quote) || !value.EndsWith(quote))
        {
            PS_THROW_INVALID_ARG(GENERATOR_UNIT);
        }
        // The enclosing quotes are taken off first, so that the doubling below touches only the
        // characters inside.
        kelvo_wstring inner = value.Substr(1, length - 2);
        // Either order of the two replacements gives the same text, since neither inserts a
        // character the other looks for. The stored value 'it's a\b' becomes 'it''s a\\b'.
        inner.Replace(kelvo_wstring(u"\\"), kelvo_wstring(u"\\\\"));
        inner.Replace(quote, kelvo_wstring(u"''"));
        return quote + inner + quote;
    }

    kelvo_wstring PSSql92Generator::GenerateCoalesce(const PSParseNode* in_node)
    {
        CheckNode(in_node, PS_NT_COALESCE);
        const PSParseNode* list = in_node->GetChild(0);
        // The arguments sit in a list of their own below this node, and only that list kind is
        // accepted although ProcessList would write others as well.
        if (!IsKindNode(list, PS_NT_COALESCE_LIST))
        {
            PS_THROW_INVALID_ARG(GENERATOR_UNIT);
        }
        return kelvo_wstring(u"COALESCE(") + ProcessList(list) + kelvo_wstring(u")");
    }

    kelvo_wstring PSSql92Generator::GenerateDataTypeLiteral(const PSParseNode* in_node)
    {
        // Only keyword literals pass, so a character string cannot be written as a bare type name
        // by this way.
        CheckLiteral(in_node, {PS_LITERAL_KEYWORD});
        return in_node->ToString();
    }

    kelvo_wstring PSSql92Generator::GenerateIf(const PSParseNode* in_node)
    {
        CheckNode(in_node, PS_NT_IF);
        // The function form has no counterpart in SQL-92, so the three children become the
        // condition, the THEN value and the ELSE value of a searched CASE: IF(c, 1, 2) gives CASE
        // WHEN c THEN 1 ELSE 2 END.
        kelvo_wstring text(u"CASE WHEN ");
        AddWordWithSpace(text, VisitChild(in_node->GetChild(0)));
        AddWordWithSpace(text, kelvo_wstring(u"THEN"));
        AddWordWithSpace(text, VisitChild(in_node->GetChild(1)));
        AddWordWithSpace(text, kelvo_wstring(u"ELSE"));
        AddWordWithSpace(text, VisitChild(in_node->GetChild(2)));
        AddWord(text, kelvo_wstring(u"END"));
        return text;
    }

    kelvo_wstring PSSql92Generator::GenerateIntervalLiteral(const PSParseNode* in_node)
    {
        CheckNotNull(in_node);
        // The data type has to be checked before the cast below, which assumes the node's class
        // from it.
        if (PS_DT_INTERVAL_LITERAL != in_node->GetDataType())
        {
            PS_THROW_INVALID_ARG(GENERATOR_UNIT);
        }
        const auto& interval = static_cast<const PSIntervalLiteralParseNode&>(*in_node);
        const std::int32_t literalType = interval.GetLiteralType();
        // Keeps the index formed further down inside PS_INTERVAL_TYPES. Year minus year gives 0,
        // so the interval types must start at zero with year as well as follow the same order.
        if (!IsIntervalLiteralType(literalType))
        {
            PS_THROW_INVALID_OPR("GenerateIntervalLiteral", GENERATOR_UNIT);
        }
        kelvo_wstring text(u"INTERVAL '");
        // The stored value has no quotes of its own, so they are added around it. A value of 5
        // days with leading precision 2 gives INTERVAL '5' DAY(2); the fractional precision is
        // passed along but not written for such a type.
        AddWord(text, interval.ToString());
        AddWordWithSpace(text, kelvo_wstring(u"'"));
        // The literal types run in the order of the interval types. The precisions are
        // always written, with the stored values.
        AddWord(
            text, IntervalQualifierText(
                      literalType - PS_LITERAL_INTERVAL_YEAR, DecimalText(interval.GetLeadingPrecision()),
                      DecimalText(interval.GetFractionalPrecision())));
        return text;
    }

    kelvo_wstring PSSql92Generator::GenerateNullIf(const PSParseNode* in_node)
    {
        CheckNode(in_node, PS_NT_NULLIF);
        kelvo_wstring text(u"NULLIF(");
        // Both arguments are direct children of this node, so there is no list in between as there
        // is for COALESCE.
        AddWordWithComma(text, VisitChild(in_node->GetChild(0)));
        AddWord(text, VisitChild(in_node->GetChild(1)));
        AddWord(text, kelvo_wstring(u")"));
        return text;
    }

    kelvo_wstring PSSql92Generator::GenerateNullLiteral(const PSParseNode* in_node)
    {
        CheckLiteral(in_node, {PS_LITERAL_NULL});
        // The word is fixed and not read from the node, so the spelling in the input does not
        // matter.
        return kelvo_wstring(u"NULL");
    }

    kelvo_wstring PSSql92Generator::GenerateSearchedCase(const PSParseNode* in_node)
    {
        CheckNode(in_node, PS_NT_SEARCHED_CASE);
        kelvo_wstring text(u"");
        AddWordWithSpace(text, kelvo_wstring(u"CASE"));
        // The clause list is the first child, since this form has no operand; ELSE is then looked
        // for at index 1.
        AddWord(text, ProcessCaseClauses(in_node, 0, PS_NT_SEARCHED_WHEN_CLAUSE_LIST, PS_NT_SEARCHED_WHEN_CLAUSE));
        return text;
    }

    kelvo_wstring PSSql92Generator::GenerateSimpleCase(const PSParseNode* in_node)
    {
        CheckNode(in_node, PS_NT_SIMPLE_CASE);
        kelvo_wstring text(u"");
        AddWordWithSpace(text, kelvo_wstring(u"CASE"));
        // The operand is written once, before the first WHEN, and takes index 0. The clause list
        // moves to index 1 and ELSE to index 2.
        AddWordWithSpace(text, VisitChild(in_node->GetChild(0)));
        AddWord(text, ProcessCaseClauses(in_node, 1, PS_NT_SIMPLE_WHEN_CLAUSE_LIST, PS_NT_SIMPLE_WHEN_CLAUSE));
        return text;
    }

    kelvo_wstring PSSql92Generator::GenerateHexLiteral(const PSParseNode* in_node)
    {
        CheckLiteral(in_node, {PS_LITERAL_HEXSTR});
        // The stored text is written as it is, so it must already carry the literal's full
        // notation.
        return in_node->ToString();
    }

    kelvo_wstring PSSql92Generator::GenerateBooleanLiteral(const PSParseNode* in_node)
    {
        CheckLiteral(in_node, {PS_LITERAL_BOOLEAN});
        return in_node->ToString();
    }

    kelvo_wstring PSSql92Generator::GenerateGuidLiteral(const PSParseNode* in_node)
    {
        CheckNode(in_node, PS_NT_GUID_LITERAL);
        // The child's stored text is placed between the ODBC escape's opening and closing parts
        // without a visit, so the quotes have to be part of that text.
        return kelvo_wstring(u"{guid ") + in_node->GetChild(0)->ToString() + kelvo_wstring(u"}");
    }

    kelvo_wstring PSSql92Generator::GenerateIntervalDataType(const PSParseNode* in_node)
    {
        CheckNotNull(in_node);
        // Checked before the cast, as for an interval literal: the cast itself would not notice a
        // node of another class.
        if (PS_DT_INTERVAL_DATATYPE != in_node->GetDataType())
        {
            PS_THROW_INVALID_ARG(GENERATOR_UNIT);
        }
        return IntervalDataTypeText(static_cast<const PSIntervalDataTypeParseNode&>(*in_node));
    }

    // Shared helpers --------------------------------------------------------------------

    void PSSql92Generator::AddWord(kelvo_wstring& io_target, const kelvo_wstring& in_word)
    {
        // A default-constructed string is NULL and is refused as a target, which is why the
        // writers start from an empty literal instead. A visited child whose text is NULL is
        // caught here too when a writer goes on appending to it.
        if (io_target.IsNull())
        {
            PS_THROW_INVALID_ARG(GENERATOR_UNIT);
        }
        io_target += in_word;
    }

    void PSSql92Generator::AddWordWithSpace(kelvo_wstring& io_target, const kelvo_wstring& in_word)
    {
        // The NULL check in AddWord runs first, so the blank below is appended only to a valid
        // target. An empty word still adds its blank.
        AddWord(io_target, in_word);
        io_target += BLANK;
    }

    void PSSql92Generator::AddWordWithPeriod(kelvo_wstring& io_target, const kelvo_wstring& in_word)
    {
        // The target is checked here directly because AddWord is not called when the name is left
        // out.
        if (io_target.IsNull())
        {
            PS_THROW_INVALID_ARG(GENERATOR_UNIT);
        }
        // A NULL word means a level of the name that is absent and leaves just the period. An
        // empty but non-NULL word is appended as usual and gives the same text.
        if (!in_word.IsNull())
        {
            io_target += in_word;
        }
        io_target += kelvo_wstring(u".");
    }

    void PSSql92Generator::AddWordWithComma(kelvo_wstring& io_target, const kelvo_wstring& in_word)
    {
        AddWord(io_target, in_word);
        // The separator is a comma and one blank. Callers that need it before an item, and not
        // after one, pass an empty word.
        io_target += kelvo_wstring(u", ");
    }

    kelvo_wstring PSSql92Generator::ProcessList(const PSParseNode* in_node)
    {
        CheckNotNull(in_node);
        // The kind query comes after the null check and before any child is read. A list kind
        // missing from LIST_KINDS is refused even where its children could be written, so a new
        // kind has to be added there.
        if (!IsOneOf(in_node->GetNonTerminalType(), LIST_KINDS))
        {
            PS_THROW_INVALID_ARG(GENERATOR_UNIT);
        }
        kelvo_wstring text(u"");
        const std::uint32_t count = in_node->GetChildCount();
        for (std::uint32_t i = 0; i < count; ++i)
        {
            // The separator goes in front of each item but the first, so the text has no comma at
            // its end and an empty list gives an empty text.
            if (0 != i)
            {
                AddWordWithComma(text, kelvo_wstring(u""));
            }
            AddWord(text, VisitChild(in_node->GetChild(i)));
        }
        return text;
    }

    kelvo_wstring PSSql92Generator::ProcessBinary(const PSParseNode* in_node, const kelvo_wstring& in_operator)
    {
        CheckNotNull(in_node);
        // This check covers the reads of children 0 and 1 below and also those in
        // IsArithmeticOfConditions, so it has to stay in front of that call.
        if (2 != in_node->GetChildCount())
        {
            PS_THROW_INVALID_ARG(GENERATOR_UNIT);
        }
        // Only arithmetic with a predicate as an operand takes the other way. For AND and OR a
        // predicate is the usual operand and needs no parentheses of its own: ("a" = 1 AND "b" =
        // 2).
        if (IsArithmeticOfConditions(in_node))
        {
            return ProcessArithmeticOfConditions(in_node, in_operator);
        }
        kelvo_wstring text(u"");
        // Blanks are put on both sides of the operator, so that words such as AND and EXCEPT ALL
        // do not run into the operands.
        AddWordWithSpace(text, VisitChild(in_node->GetChild(0)));
        AddWordWithSpace(text, in_operator);
        AddWord(text, VisitChild(in_node->GetChild(1)));
        return text;
    }

    kelvo_wstring PSSql92Generator::ProcessArithmeticOfConditions(const PSParseNode* in_node, const kelvo_wstring& in_operator)
    {
        // Each operand is decided separately, so only the predicate gets parentheses. For (a > 1)
        // + 0 this gives ("a" > 1) + 0, and the grouped slot of the plus sign then adds the outer
        // pair.
        const auto operand = [this](const PSParseNode* in_child) {
            return IsUngroupedPredicate(in_child) ? Parenthesized(VisitChild(in_child)) : VisitChild(in_child);
        };
        // C++ does not fix which operand is evaluated first. That does not change the text,
        // because each VisitChild call visits its node and takes the result before it returns.
        return operand(in_node->GetChild(0)) + BLANK + in_operator + BLANK + operand(in_node->GetChild(1));
    }

    kelvo_wstring PSSql92Generator::ProcessUnary(const PSParseNode* in_node, const kelvo_wstring& in_operator)
    {
        CheckNotNull(in_node);
        // An operator with two operands would lose the second one here, so a different count is
        // refused instead.
        if (1 != in_node->GetChildCount())
        {
            PS_THROW_INVALID_ARG(GENERATOR_UNIT);
        }
        kelvo_wstring text(u"");
        AddWordWithSpace(text, in_operator);
        AddWord(text, VisitChild(in_node->GetChild(0)));
        return text;
    }

    kelvo_wstring PSSql92Generator::ProcessQualifiedJoin(const PSParseNode* in_node)
    {
        CheckNotNull(in_node);
        // The children are the left side, the right side and the condition. The condition may be
        // the null node, but its place must exist.
        if (3 != in_node->GetChildCount())
        {
            PS_THROW_INVALID_ARG(GENERATOR_UNIT);
        }
        kelvo_wstring text(u"");
        AddWordWithSpace(text, VisitChild(in_node->GetChild(0)));
        // The node's own text supplies the words of the join, so one function serves the inner,
        // left, right and full joins and no row of the slot table carries a word for them.
        AddWordWithSpace(text, in_node->ToString());
        AddWord(text, VisitChild(in_node->GetChild(1)));
        const PSParseNode* condition = in_node->GetChild(2);
        if (!IsNullNode(condition))
        {
            // The condition is followed by a blank, before the caller's ")" or "}".
            AddWord(text, BLANK);
            AddWordWithSpace(text, kelvo_wstring(u"ON"));
            AddWordWithSpace(text, VisitChild(condition));
        }
        return text;
    }

    kelvo_wstring PSSql92Generator::ProcessQualifiedName(const PSParseNode* in_node)
    {
        CheckNotNull(in_node);
        kelvo_wstring text(u"");
        const PSParseNode* qualifier = in_node->GetChild(0);
        // The qualifier is a node with catalog and schema as its two children. When it is absent
        // the name stands alone, and neither of them is read.
        if (!IsNullNode(qualifier))
        {
            const PSParseNode* catalog = qualifier->GetChild(0);
            const PSParseNode* schema = qualifier->GetChild(1);
            if (!IsNullNode(catalog))
            {
                if (!IsIdentifierNode(catalog))
                {
                    PS_THROW_INVALID_ARG(GENERATOR_UNIT);
                }
                AddWordWithPeriod(text, QuoteIdentifier(catalog->ToString()));
            }
            if (!IsNullNode(schema))
            {
                if (!IsIdentifierNode(schema))
                {
                    PS_THROW_INVALID_ARG(GENERATOR_UNIT);
                }
                // With both levels present the result is "c"."s"."t", and with the schema alone it
                // is "s"."t".
                AddWordWithPeriod(text, QuoteIdentifier(schema->ToString()));
            }
            else if (0 != text.GetLength())
            {
                // A catalog without a schema: "c".."t".
                AddWordWithPeriod(text, kelvo_wstring());
            }
        }
        const PSParseNode* name = in_node->GetChild(1);
        // The name itself is required: the null node is not an identifier, so it is refused here.
        if (!IsIdentifierNode(name))
        {
            PS_THROW_INVALID_ARG(GENERATOR_UNIT);
        }
        // The names in this function go straight to QuoteIdentifier and not through the
        // GenerateIdentifier slot, so another version of that slot does not change table and
        // procedure names.
        AddWord(text, QuoteIdentifier(name->ToString()));
        return text;
    }

    kelvo_wstring PSSql92Generator::ProcessSetFunction(const PSParseNode* in_node)
    {
        CheckNotNull(in_node);
        // The function's name is the node's own text, which lets all set functions share this
        // writer.
        kelvo_wstring text = in_node->ToString();
        AddWord(text, kelvo_wstring(u"("));
        // The first child is written as its text with a blank after it, as in COUNT(DISTINCT "a").
        // Where it is the null node the argument follows the parenthesis directly.
        if (!IsNullNode(in_node->GetChild(0)))
        {
            AddWordWithSpace(text, in_node->GetChild(0)->ToString());
        }
        // The argument may be missing as a child, so the count is tested before it is read.
        if (in_node->GetChildCount() >= 2)
        {
            AddWord(text, VisitChild(in_node->GetChild(1)));
        }
        AddWord(text, kelvo_wstring(u")"));
        return text;
    }

    kelvo_wstring PSSql92Generator::VisitChild(const PSParseNode* in_node)
    {
        // The check is needed before the call below, which dereferences the node.
        CheckNotNull(in_node);
        // The visitor interface hands nodes out as mutable; the generator only reads them.
        const_cast<PSParseNode*>(in_node)->AcceptVisitor(m_visitor.get());
        // One visitor serves the whole recursion, so its result is read as soon as the node has
        // been visited and before another child is. A caller that visited two children and then
        // read the result twice would not get both texts.
        return m_visitor->GetResult();
    }

    bool PSSql92Generator::HasTrailingLimit(const PSParseNode* in_limit) const
    {
        // Decides between the two places of a limit. With m_useLimit set, both kinds go to the
        // end. With it clear, the plain limit is written as TOP after SELECT, and only the
        // two-value form goes to the end. The null node is tested first, so a select without a
        // limit never gets one.
        return !IsNullNode(in_limit) && (m_useLimit || IsKindNode(in_limit, PS_NT_SELECT_LIMIT_SKIP));
    }

    kelvo_wstring PSSql92Generator::ProcessSelectWithLimit(const PSParseNode* in_select)
    {
        // The select's text already holds a TOP limit, if there is one. The same test that kept a
        // trailing limit out of it now appends that limit, so it is written once and not twice.
        kelvo_wstring text = GenerateSelectStmt(in_select);
        const PSParseNode* limit = in_select->GetChild(1);
        if (HasTrailingLimit(limit))
        {
            AddWord(text, BLANK);
            AddWord(text, GenerateSelectLimit(limit));
        }
        return text;
    }

    kelvo_wstring PSSql92Generator::ProcessSortedSelect(const PSParseNode* in_select, const PSParseNode* in_orderBy)
    {
        // Assembled as select, ORDER BY, limit. Appending the result of ProcessSelectWithLimit
        // instead would put LIMIT 5 before ORDER BY, where it does not belong.
        kelvo_wstring text = GenerateSelectStmt(in_select);
        AddWord(text, BLANK);
        // The second part must be an ORDER BY node. The null node is not tested for, so a select
        // without sorting belongs in ProcessSelectWithLimit.
        AddWord(text, GenerateOrderByClause(in_orderBy));
        const PSParseNode* limit = in_select->GetChild(1);
        // The limit is read from the select, not from the node above it, since it is stored as the
        // select's second child even when an ORDER BY follows.
        if (HasTrailingLimit(limit))
        {
            AddWord(text, BLANK);
            AddWord(text, GenerateSelectLimit(limit));
        }
        return text;
    }

    kelvo_wstring PSSql92Generator::ProcessCaseClauses(
        const PSParseNode* in_case,
        std::uint32_t in_listIndex,
        std::int32_t in_listKind,
        std::int32_t in_clauseKind)
    {
        const PSParseNode* clauses = in_case->GetChild(in_listIndex);
        // The caller names the list kind, which keeps the clauses of a simple CASE from being
        // written in a searched one. A CASE without any WHEN is refused, as it would have no valid
        // text.
        if (!IsKindNode(clauses, in_listKind) || (0 == clauses->GetChildCount()))
        {
            PS_THROW_INVALID_ARG(GENERATOR_UNIT);
        }
        kelvo_wstring text(u"");
        for (std::uint32_t i = 0; i < clauses->GetChildCount(); ++i)
        {
            const PSParseNode* clause = clauses->GetChild(i);
            // Each clause is checked too, so the two children read below are known to be the WHEN
            // part and the THEN value.
            if (!IsKindNode(clause, in_clauseKind))
            {
                PS_THROW_INVALID_ARG(GENERATOR_UNIT);
            }
            // Every piece ends in a blank, so clauses can follow one another and END needs none in
            // front: WHEN "a" = 1 THEN 2 ELSE 3 END.
            AddWordWithSpace(text, kelvo_wstring(u"WHEN"));
            AddWordWithSpace(text, VisitChild(clause->GetChild(0)));
            AddWordWithSpace(text, kelvo_wstring(u"THEN"));
            AddWordWithSpace(text, VisitChild(clause->GetChild(1)));
        }
        // The ELSE part follows the clause list; a CASE without it ends right after the blank
        // that follows the last THEN value.
        if (HasChild(in_case, in_listIndex + 1))
        {
            const PSParseNode* elseClause = in_case->GetChild(in_listIndex + 1);
            // Presence alone is not enough: any other kind in this place means a malformed tree
            // and must not be written as the ELSE value.
            if (!IsKindNode(elseClause, PS_NT_ELSE_CLAUSE))
            {
                PS_THROW_INVALID_ARG(GENERATOR_UNIT);
            }
            AddWordWithSpace(text, kelvo_wstring(u"ELSE"));
            AddWordWithSpace(text, VisitChild(elseClause->GetChild(0)));
        }
        AddWord(text, kelvo_wstring(u"END"));
        return text;
    }

    kelvo_wstring PSSql92Generator::ProcessCastTarget(
        const PSParseNode* in_arguments,
        std::uint32_t in_end,
        bool in_isCast)
    {
        // The argument list starts with the value to convert, so the target is at index 1 and
        // everything from index 2 up to in_end belongs to it. Callers have checked that there are
        // at least two arguments.
        const PSParseNode* target = in_arguments->GetChild(1);
        std::uint32_t next = 2;
        kelvo_wstring text(u"");
        // The grammar hands an interval target on as its name and its precisions; the
        // precisions go back inside the type, where the grammar reads them.
        const std::int32_t intervalType = IntervalTypeOfKeyword(target);
        // A type that ends in seconds brings two precisions, any other interval type one. For a
        // target that is no interval keyword the type is -1 and this count goes unused, because
        // the test below asks for the type first.
        const std::uint32_t precisions = IsIntervalTypeEndingInSecond(intervalType) ? 2 : 1;
        // The precisions must lie before in_end, so a format string is not taken for one. An
        // interval keyword without enough of them goes to the other branch, where the slots of
        // this class refuse a keyword literal as a target.
        if ((intervalType >= 0) && (next + precisions <= in_end))
        {
            // For a DAY TO SECOND target followed by 2 and 6, the two texts are read from indexes
            // 2 and 3 and the type becomes INTERVAL DAY(2) TO SECOND(6).
            const kelvo_wstring leading = in_arguments->GetChild(next)->ToString();
            const kelvo_wstring fractional =
                (2 == precisions) ? in_arguments->GetChild(next + 1)->ToString() : kelvo_wstring(u"");
            text = kelvo_wstring(u"INTERVAL ") + IntervalQualifierText(intervalType, leading, fractional);
            // The precisions are now part of the type, so they are stepped over; the loop below
            // would otherwise write them a second time in parentheses.
            next += precisions;
        }
        else
        {
            // The two functions have a slot each, so the notation of a CONVERT target can be
            // changed without touching CAST. In this class both slots write the same text.
            text = in_isCast ? GenerateCastDataType(target) : GenerateConvertDataType(target);
        }
        bool first = true;
        for (std::uint32_t i = next; i < in_end; ++i)
        {
            const PSParseNode* parameter = in_arguments->GetChild(i);
            // A parameter left out is skipped without a separator, so the ones around it stay
            // correctly separated.
            if (IsNullNode(parameter))
            {
                continue;
            }
            // The first parameter that is written opens the parenthesis and later ones bring the
            // comma: DECIMAL with 10 and 2 gives DECIMAL(10, 2).
            AddWord(text, first ? kelvo_wstring(u"(") : kelvo_wstring(u", "));
            AddWord(text, parameter->ToString());
            first = false;
        }
        // Closes the parenthesis only if the loop opened one. A type with no parameters, or with
        // only null nodes for them, stays without an empty pair.
        if (!first)
        {
            AddWord(text, kelvo_wstring(u")"));
        }
        return text;
    }
}
