#pragma once

// The operations the grammar's actions call. Every operation that makes or joins nodes
// returns the node to pass up, or null when the parse must stop (a node could not be made,
// a value was missing, or an error was reported through pserror). Errors of the limit
// checker and of the builder pass through as exceptions.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

struct PSLTYPE;

namespace Kelvo::SQLEngine
{
    class PSAbstractParseTreeBuilder;
    class PSParseNode;

    using PSBuilder = PSAbstractParseTreeBuilder;

    /// The deepest parse tree a statement may make. Later stages walk trees recursively, so
    /// an accepted statement deeper than this is refused (42000) and goes to the data source
    /// as it stands.
    inline constexpr std::uint32_t PS_MAX_PARSE_TREE_DEPTH = 1000;

    /// The pending nodes a walk of a parse tree makes room for at the start.
    inline constexpr std::size_t PS_TREE_WALK_RESERVE = 40;

    /// The depth of a tree (a leaf has depth 1), measured without recursion; stops counting
    /// once in_stopAbove is passed.
    std::uint32_t PSParseTreeDepth(const PSParseNode* in_top, std::uint32_t in_stopAbove);

    PSParseNode* PSGNull(PSBuilder* in_builder);
    PSParseNode* PSGFlag(PSBuilder* in_builder, std::int32_t in_ntType, std::int32_t in_flag);

    /// A non-terminal of the kind with the children in order; null children stop the parse.
    PSParseNode* PSGBuild(PSBuilder* in_builder, std::int32_t in_ntType, std::initializer_list<PSParseNode*> in_children);

    /// A non-terminal with the children, the positions given as null filled by null nodes.
    PSParseNode* PSGBuildOpt(PSBuilder* in_builder, std::int32_t in_ntType, std::initializer_list<PSParseNode*> in_children);

    /// Adds the children to an existing node (a list, or an operator built earlier).
    PSParseNode* PSGAppend(PSBuilder* in_builder, PSParseNode* io_parent, std::initializer_list<PSParseNode*> in_children);

    /// Traces the missing value and answers null.
    PSParseNode* PSGPassFailed();

    /// Passes a value up; a missing one stops the parse. Inline: most reductions only hand
    /// a value up.
    inline PSParseNode* PSGPass(PSParseNode* in_value)
    {
        return (nullptr == in_value) ? PSGPassFailed() : in_value;
    }

    /// Stores the statement as the builder's root.
    PSParseNode* PSGSetRoot(PSBuilder* in_builder, PSParseNode* in_statement);

    PSParseNode* PSGIdentifier(PSBuilder* in_builder, const char* in_text, bool in_isQuoted);
    PSParseNode* PSGLiteral(PSBuilder* in_builder, const char* in_text, std::int32_t in_literalType);
    PSParseNode* PSGNullLiteral(PSBuilder* in_builder);
    PSParseNode* PSGParameter(PSBuilder* in_builder);

    /// PS_NT_FUNC(function name node, parameters).
    PSParseNode* PSGFunction(PSBuilder* in_builder, const char* in_name, PSParseNode* in_params);
    PSParseNode* PSGCustomAggregate(PSBuilder* in_builder, const char* in_name, PSParseNode* in_quantifier, PSParseNode* in_argument);
    /// a % b: the call MOD(a, b), as the server reads the operator.
    PSParseNode* PSGRemainder(PSBuilder* in_builder, PSParseNode* in_dividend, PSParseNode* in_divisor);
    /// a DIV b: the call DIV(a, b), the server's integral division.
    PSParseNode* PSGIntegralQuotient(PSBuilder* in_builder, PSParseNode* in_dividend, PSParseNode* in_divisor);
    /// PS_NT_SCALAR_OR_AGGR_FN(function) of a call written as {fn ...}, its name marked so.
    PSParseNode* PSGEscapedFunction(PSBuilder* in_builder, PSParseNode* in_function);
    PSParseNode* PSGKeywordFunction(PSBuilder* in_builder, const char* in_name, const char* in_keyword, PSParseNode* in_first, PSParseNode* in_second);
    PSParseNode* PSGCastParams(PSBuilder* in_builder, PSParseNode* in_value, PSParseNode* in_dataType, PSParseNode* in_format);

    // Queries.
    PSParseNode* PSGMergeSortedQueryLimit(PSBuilder* in_builder, PSParseNode* in_query, PSParseNode* in_orderBy, PSParseNode* in_limit, PSLTYPE* io_location);
    PSParseNode* PSGMergeSimpleTableLimit(PSBuilder* in_builder, PSParseNode* in_table, PSParseNode* in_limit, PSLTYPE* io_location);
    PSParseNode* PSGTopLevelRewrite(PSBuilder* in_builder, PSParseNode* in_query);
    PSParseNode* PSGLimit(PSBuilder* in_builder, PSParseNode* in_count, PSParseNode* in_skip, PSLTYPE* io_location);
    PSParseNode* PSGSelectLimit(PSBuilder* in_builder, PSParseNode* in_count, PSLTYPE* io_location);
    PSParseNode* PSGSortSpecification(PSBuilder* in_builder, PSParseNode* in_key, PSParseNode* in_ordering);
    PSParseNode* PSGExplicitTable(PSBuilder* in_builder, PSParseNode* in_tableName);
    /// A select-list column of a value and its alias (null: none), counted as one.
    PSParseNode* PSGDerivedColumn(PSBuilder* in_builder, PSParseNode* in_value, PSParseNode* in_alias);
    PSParseNode* PSGStar(PSBuilder* in_builder, PSParseNode* in_catalog, PSParseNode* in_schema, PSParseNode* in_table);
    PSParseNode* PSGTableReference(PSBuilder* in_builder, PSParseNode* in_table, PSParseNode* in_correlation, PSParseNode* in_columns, bool in_isNamedTable);
    PSParseNode* PSGGroupByItem(PSBuilder* in_builder, PSParseNode* io_list, PSParseNode* in_item);
    PSParseNode* PSGPivot(PSBuilder* in_builder, PSParseNode* in_aggregates, PSParseNode* in_forList, PSParseNode* in_columns, PSParseNode* in_correlation, PSParseNode* in_names, PSLTYPE* io_location);
    PSParseNode* PSGPivotValue(PSBuilder* in_builder, PSParseNode* in_value, PSLTYPE* io_location);
    PSParseNode* PSGUnpivot(PSBuilder* in_builder, PSParseNode* in_nulls, PSParseNode* in_measures, PSParseNode* in_unpivotColumns, PSParseNode* in_groups, PSParseNode* in_correlation, PSLTYPE* io_location);

    // Value expressions.
    PSParseNode* PSGBetween(PSBuilder* in_builder, PSParseNode* in_tested, std::int32_t in_flag, PSParseNode* in_low, PSParseNode* in_high);
    PSParseNode* PSGQuantifiedComparison(PSBuilder* in_builder, PSParseNode* in_row, PSParseNode* io_operator, PSParseNode* in_quantifier, PSParseNode* in_subQuery);
    PSParseNode* PSGCoalesce(PSBuilder* in_builder, PSParseNode* io_list, PSParseNode* in_last);
    PSParseNode* PSGIntervalLiteral(PSBuilder* in_builder, std::int32_t in_literalType, PSParseNode* in_sign, PSParseNode* in_string, PSParseNode* in_leading, PSParseNode* in_fractional);
    PSParseNode* PSGIntervalLiteralSeconds(PSBuilder* in_builder, PSParseNode* in_sign, PSParseNode* in_string, PSParseNode* in_precisions);
    PSParseNode* PSGIntervalType(PSBuilder* in_builder, std::int32_t in_intervalType, PSParseNode* in_leading, PSParseNode* in_fractional);
    PSParseNode* PSGIntervalTypeSeconds(PSBuilder* in_builder, PSParseNode* in_precisions);
    PSParseNode* PSGDataType(PSBuilder* in_builder, const char* in_name, bool in_isQuoted, PSParseNode* in_attributes);

    /// The two texts joined by one space, in a builder buffer; null when memory ran out.
    char* PSGStrcatWithSpace(const char* in_first, const char* in_second, PSBuilder* in_builder);

    // Escapes and native syntax.
    /// True when the vendor prefix names the expected vendor and product.
    bool PSGVendorPrefix(const char* in_vendor, const char* in_microsoft, const char* in_product, const char* in_odbc);
    PSParseNode* PSGDateTimeEscape(PSBuilder* in_builder, const char* in_keyword, const char* in_literal, PSLTYPE* io_location);
    /// The content in the node of the kind (passed up as it is for a negative kind) when the
    /// escape keyword is the expected one; null without an error otherwise.
    PSParseNode* PSGKeywordEscape(PSBuilder* in_builder, const char* in_keyword, const char* in_expected, std::int32_t in_ntType, PSParseNode* in_content);
    PSParseNode* PSGProcedureName(PSBuilder* in_builder, PSParseNode* in_catalog, PSParseNode* in_schema, PSParseNode* in_name);
    PSParseNode* PSGOmittedArgument(PSBuilder* in_builder, PSParseNode* io_list);
    PSParseNode* PSGNativeText(PSBuilder* in_builder, const char* in_literal);
    PSParseNode* PSGPassingDefinition(PSBuilder* in_builder, PSParseNode* in_value, PSParseNode* in_dataType, PSParseNode* in_name, PSLTYPE* io_location);
    PSParseNode* PSGPassingName(PSBuilder* in_builder, PSParseNode* in_name);

    // Names.
    PSParseNode* PSGTableName(PSBuilder* in_builder, PSParseNode* in_catalog, PSParseNode* in_schema, PSParseNode* in_table);
    /// The table reference of a table named by a plain word alone (its bytes, of its length
    /// with a NUL after them, the tree's arena's), without a correlation name: what
    /// PSGTableReference makes of PSGTableName of the word's identifier, checks and count
    /// included, in one step. in_isUnlisted: the scanner found the word to be no listed word
    /// (PSLimitChecker::GetKeywordLengthsByLetter), which is then not looked for again.
    PSParseNode* PSGWordTableReference(PSBuilder* in_builder, std::string_view in_word, bool in_isUnlisted);
    PSParseNode* PSGColumnReference(PSBuilder* in_builder, PSParseNode* in_catalog, PSParseNode* in_schema, PSParseNode* in_table, PSParseNode* in_column);
    PSParseNode* PSGColumnName(PSBuilder* in_builder, PSParseNode* in_name);
    /// The column reference of a name alone: the name checked as a column's, no qualifiers
    /// (null for a name that could not be made).
    PSParseNode* PSGUnqualifiedColumnReference(PSBuilder* in_builder, PSParseNode* in_name);
    /// The same for a name still a token's text (null: the parse stops): its identifier node
    /// and the reference made at once, nearly every column of a usual statement.
    PSParseNode* PSGUnqualifiedColumnReference(PSBuilder* in_builder, const char* in_text, bool in_isQuoted);
    /// The same for a plain word whose bytes (of its length, NUL after them) the scanner put
    /// in the tree's arena: the name needs neither a copy nor its length counted.
    /// in_isUnlisted as for PSGWordTableReference.
    PSParseNode* PSGWordColumnReference(PSBuilder* in_builder, std::string_view in_word, bool in_isUnlisted);
    /// A select-list column that is such a word alone, without an alias: PSGDerivedColumn
    /// over PSGWordColumnReference, in one step.
    PSParseNode* PSGWordColumn(PSBuilder* in_builder, std::string_view in_word, bool in_isUnlisted);
    /// A plain word's bytes as the scanner put them in the tree's arena (a NUL after them).
    /// No constructor: a reader's array of them costs nothing until filled.
    struct PSArenaWord
    {
        const char* m_text;
        std::size_t m_length;
        /// in_isUnlisted of PSGWordColumnReference.
        bool m_isUnlisted;
    };
    /// PSGWordColumn of each word into out_columns, in order; false at the first that could
    /// not be made. A run of such columns takes one test of the arena's room.
    bool PSGWordColumns(PSBuilder* in_builder, const PSArenaWord* in_words, std::uint32_t in_count, PSParseNode** out_columns);
    PSParseNode* PSGLimitColumnName(PSBuilder* in_builder, const char* in_text);
    PSParseNode* PSGCorrelationName(PSBuilder* in_builder, PSParseNode* in_name);

    /// With the grammar's trace compiled in (KELVO_PARSER_TRACE), starts recording the
    /// rules the parser reduces (in every thread) and returns true; false otherwise.
    bool PSGStartRuleTrace();

    /// The numbers of the grammar's rules (from 1) not reduced since the trace started.
    std::vector<int> PSGUnreducedRules();

    /// Reports a parse error at the location, its last column moved back by the UTF-8 byte
    /// length of the text; always null.
    PSParseNode* PSGReportError(PSBuilder* in_builder, PSLTYPE* io_location, const char* in_key, std::size_t in_backBytes);
}
