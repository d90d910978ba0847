#pragma once

#include <memory>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "SQLEngine/AEProcessor/AETree/AENode.h"
#include "SQLEngine/AEProcessor/AETree/AENodeType.h"
#include "SQLizer/SQLizerAETreeVisitor.h"
#include "SQLizer/SQLizerAliasManager.h"
#include "SQLizer/SQLizerClause.h"
#include "SQLizer/SQLizerOptions.h"
#include "SQLizer/SQLizerQueryScopeManager.h"

namespace Kelvo::Support
{
    class ILogger;
    class kelvo_wstring;
}

namespace Kelvo::Tolva
{
    class TolvaSettings;
}

namespace Kelvo::SQLEngine
{
    class AEBinaryBooleanExpr;
    class AEStatement;
    class AECommonTableExpr;
    class AECommonTableExprScope;
    class AENamedRelationalExpr;
}

namespace Kelvo::SQLizer
{
    class SQLizerAETreeAnalyzer;
    class SQLizerAETreeVisitor;
    class SQLizerAliasManager;
    class SQLizerOptions;
    class SQLizerQueryScope;
    class SQLizerQueryScopeManager;
    class SQLizerSyntheticQueryScope;

    /// The parts of a chain link's text: before its left operand, between its operands and
    /// after its right operand.
    enum SQLizerChainPart
    {
        SQLIZER_CHAIN_BEFORE_LEFT,
        SQLIZER_CHAIN_BETWEEN,
        SQLIZER_CHAIN_AFTER_RIGHT
    };

    /// Appends the part to the text. Out of line: the string's append made in line is some
    /// tens of bytes of code at every place a keyword, a name or a separator is written, and
    /// the generator's code is cold at every statement (what it costs is the code it runs
    /// through, more than the instructions).
    [[gnu::noinline]] void AppendText(std::string& io_text, std::string_view in_part);

    /// AppendText of one character, in line: as short as the call.
    inline void AppendText(std::string& io_text, char in_character)
    {
        io_text.push_back(in_character);
    }

    /// Text written around the node of a derived table the generator invents, kept from the
    /// part before the node's text to the part after it.
    struct SQLizerSyntheticText
    {
        SQLizerSyntheticQueryScope* m_scope = nullptr;
        /// The derived table's name, quoted.
        std::string m_name;
        /// The conditions of restricted joins the derived table writes after its FROM item.
        std::string m_filters;
    };

    /// Writes the SQL text of an algebraic statement tree, one operation per node kind. A
    /// dialect derives from it and replaces the operations whose text differs. The tree is
    /// borrowed; a kind the generator cannot write fails the whole statement and no text is
    /// given.
    ///
    /// The statement's text is written once, into one string: each Handle operation appends
    /// its node's text to the text it is given, which already holds everything written
    /// before the node. An operation never assigns, clears or edits that text before the
    /// point where its node began, and writes what comes before its children (an opening
    /// parenthesis, a "NOT ") before it visits them. Operations named Generate...Operator or
    /// Generate...Name give a short text of their own instead (they assign).
    class SQLizerBase
    {
    public:
        /// Takes the analyzer over.
        SQLizerBase(
            void* in_opaque,
            SQLEngine::AEStatement* in_root,
            std::unique_ptr<SQLizerAETreeAnalyzer> in_analyzer,
            Support::ILogger* in_logger,
            const Tolva::TolvaSettings* in_settings,
            std::string in_catalogName);

        /// Borrows the analyzer, which must outlive the generator: a dialect keeps its
        /// analyzer in its own object, with no allocation per statement.
        SQLizerBase(
            void* in_opaque,
            SQLEngine::AEStatement* in_root,
            SQLizerAETreeAnalyzer& in_analyzer,
            Support::ILogger* in_logger,
            const Tolva::TolvaSettings* in_settings,
            std::string in_catalogName);

        virtual ~SQLizerBase();

        SQLizerBase(const SQLizerBase&) = delete;
        SQLizerBase& operator=(const SQLizerBase&) = delete;

        /// Forgets the statement, for the generator to be bound to another one: the tables
        /// that hold its nodes' addresses are emptied (the rest is set by RebindStatement). False
        /// when the tables grew too large to be kept (the generator is then deleted, not
        /// bound again).
        bool ReleaseStatement();

        /// After ReleaseStatement: the generator as the constructor makes it for the statement
        /// (the options and the analyzer are the generator's own and stay).
        void RebindStatement(void* in_opaque,
                             SQLEngine::AEStatement* in_root,
                             Support::ILogger* in_logger,
                             const Tolva::TolvaSettings* in_settings,
                             std::string&& in_catalogName);

        /// The statement's text; generating again gives the same text.
        virtual void Generate(std::string& out_text);

        /// Generate's text written into io_text, which is empty and the generator's own (a
        /// refused statement leaves part of a text in it).
        void WriteStatement(std::string& io_text);

        // Boolean expressions.
        virtual void HandleAnd(SQLEngine::AEAnd* in_node, std::string& out_text);
        virtual void HandleBooleanTrue(SQLEngine::AEBooleanTrue* in_node, std::string& out_text);
        virtual void HandleComparison(SQLEngine::AEComparison* in_node, std::string& out_text);
        virtual void HandleExistsPredicate(SQLEngine::AEExistsPredicate* in_node, std::string& out_text);
        virtual void HandleInPredicate(SQLEngine::AEInPredicate* in_node, std::string& out_text);
        virtual void HandleLikePredicate(SQLEngine::AELikePredicate* in_node, std::string& out_text);
        virtual void HandleNot(SQLEngine::AENot* in_node, std::string& out_text);
        virtual void HandleNullPredicate(SQLEngine::AENullPredicate* in_node, std::string& out_text);
        virtual void HandleOr(SQLEngine::AEOr* in_node, std::string& out_text);
        virtual void HandleQuantifiedComparison(SQLEngine::AEQuantifiedComparison* in_node, std::string& out_text);

        // Relational expressions.
        virtual void HandleAggregate(SQLEngine::AEAggregate* in_node, std::string& out_text);
        virtual void HandleCrossJoin(SQLEngine::AECrossJoin* in_node, std::string& out_text);
        virtual void HandleDistinct(SQLEngine::AEDistinct* in_node, std::string& out_text);
        virtual void HandleDummyTable(SQLEngine::AEDummyTable* in_node, std::string& out_text);
        virtual void HandleExcept(SQLEngine::AEExcept* in_node, std::string& out_text);
        virtual void HandleIntersect(SQLEngine::AEIntersect* in_node, std::string& out_text);
        virtual void HandleJoin(SQLEngine::AEJoin* in_node, std::string& out_text);
        virtual void HandleProject(SQLEngine::AEProject* in_node, std::string& out_text);
        virtual void HandleSelect(SQLEngine::AESelect* in_node, std::string& out_text);
        virtual void HandleSubQuery(SQLEngine::AESubQuery* in_node, std::string& out_text);
        virtual void HandleSyntheticQueryScope(SQLEngine::AENode* in_node, std::string& out_text);
        virtual void HandleTable(SQLEngine::AETable* in_node, std::string& out_text);
        virtual void HandleTableConstructor(SQLEngine::AETableConstructor* in_node, std::string& out_text);
        /// WITH name (columns) AS (definition), ... and the query.
        virtual void HandleCommonTableExprScope(SQLEngine::AECommonTableExprScope* in_node, std::string& out_text);
        /// A reference to a definition of the WITH clause: its name, and its own name after it.
        virtual void HandleCommonTableExpr(SQLEngine::AECommonTableExpr* in_node, std::string& out_text);
        virtual void HandleTop(SQLEngine::AETop* in_node, std::string& out_text);
        virtual void HandleTopNSort(SQLEngine::AETopNSort* in_node, std::string& out_text);
        virtual void HandleUnion(SQLEngine::AEUnion* in_node, std::string& out_text);

        // Statements.
        virtual void HandleAlterTable(SQLEngine::AENode* in_node, std::string& out_text);
        virtual void HandleCreateIndex(SQLEngine::AECreateIndex* in_node, std::string& out_text);
        virtual void HandleCreateTable(SQLEngine::AECreateTable* in_node, std::string& out_text);
        virtual void HandleCreateTableAsSelect(SQLEngine::AECreateTableAsSelect* in_node, std::string& out_text);
        virtual void HandleCreateView(SQLEngine::AENode* in_node, std::string& out_text);
        virtual void HandleDropIndex(SQLEngine::AEDropIndex* in_node, std::string& out_text);
        virtual void HandleDropTable(SQLEngine::AEDropTable* in_node, std::string& out_text);
        virtual void HandleDropView(SQLEngine::AENode* in_node, std::string& out_text);
        virtual void HandleGrant(SQLEngine::AENode* in_node, std::string& out_text);
        virtual void HandleInsert(SQLEngine::AEInsert* in_node, std::string& out_text);
        virtual void HandleInsertDefaults(SQLEngine::AEInsertDefaults* in_node, std::string& out_text);
        virtual void HandleProcedure(SQLEngine::AEProcedure* in_node, std::string& out_text);
        virtual void HandleQuery(SQLEngine::AEQuery* in_node, std::string& out_text);
        virtual void HandleRevoke(SQLEngine::AENode* in_node, std::string& out_text);
        virtual void HandleSearchedDelete(SQLEngine::AESearchedDelete* in_node, std::string& out_text);
        virtual void HandleSearchedUpdate(SQLEngine::AESearchedUpdate* in_node, std::string& out_text);
        virtual void HandleSetClause(SQLEngine::AESetClause* in_node, std::string& out_text);
        virtual void HandleSetClauseList(SQLEngine::AESetClauseList* in_node, std::string& out_text);
        virtual void HandleSetCatalog(SQLEngine::AENode* in_node, std::string& out_text);
        virtual void HandleSetSchema(SQLEngine::AENode* in_node, std::string& out_text);

        // Value expressions.
        virtual void HandleAdd(SQLEngine::AEAdd* in_node, std::string& out_text);
        virtual void HandleAggrFunction(SQLEngine::AEAggrFunction* in_node, std::string& out_text);
        virtual void HandleBooleanValueExpr(SQLEngine::AEBooleanValueExpr* in_node, std::string& out_text);
        virtual void HandleColumn(SQLEngine::AEColumn* in_node, std::string& out_text);
        virtual void HandleCountStarAggrFunction(SQLEngine::AECountStarAggrFunction* in_node, std::string& out_text);
        virtual void HandleCustomScalarFn(SQLEngine::AECustomScalarFn* in_node, std::string& out_text);
        virtual void HandleDefault(SQLEngine::AEDefault* in_node, std::string& out_text);
        virtual void HandleDivide(SQLEngine::AEDivide* in_node, std::string& out_text);
        virtual void HandleLiteral(SQLEngine::AELiteral* in_node, std::string& out_text);
        virtual void HandleIntervalLiteral(SQLEngine::AEIntervalLiteral* in_node, std::string& out_text);
        virtual void HandleMultiply(SQLEngine::AEMultiply* in_node, std::string& out_text);
        virtual void HandleNegate(SQLEngine::AENegate* in_node, std::string& out_text);
        virtual void HandleNull(SQLEngine::AENull* in_node, std::string& out_text);
        virtual void HandleParameter(SQLEngine::AEParameter* in_node, std::string& out_text);
        virtual void HandleProcedureCall(SQLEngine::AEProcedureCall* in_node, std::string& out_text);
        virtual void HandleProxyColumn(SQLEngine::AEProxyColumn* in_node, std::string& out_text);
        virtual void HandleRename(SQLEngine::AERename* in_node, std::string& out_text);
        virtual void HandleScalarFn(SQLEngine::AEScalarFn* in_node, std::string& out_text);
        virtual void HandleSearchedCase(SQLEngine::AESearchedCase* in_node, std::string& out_text);
        virtual void HandleSearchedWhenClause(SQLEngine::AESearchedWhenClause* in_node, std::string& out_text);
        /// The value a CASE's condition reads where the CASE gives it, written in full (COALESCE
        /// and NULLIF write it once, where they give it).
        virtual void HandleCaseValueRef(SQLEngine::AECaseValueRef* in_node, std::string& out_text);
        virtual void HandleSimpleCase(SQLEngine::AESimpleCase* in_node, std::string& out_text);
        virtual void HandleSimpleWhenClause(SQLEngine::AESimpleWhenClause* in_node, std::string& out_text);
        virtual void HandleSubtract(SQLEngine::AESubtract* in_node, std::string& out_text);
        virtual void HandleValueSubQuery(SQLEngine::AEValueSubQuery* in_node, std::string& out_text);
        virtual void HandleValueList(SQLEngine::AEValueList* in_node, std::string& out_text);
        virtual void HandleSort(SQLEngine::AESort* in_node, std::string& out_text);

        /// Refuses a node the generator does not write ("InvalidOperation"); writes nothing.
        [[noreturn]] virtual void DefaultHandle(SQLEngine::AENode* in_node, std::string& out_text);

        /// Quotes a correlation name or alias: the generic form puts it between double
        /// quotes as it stands.
        virtual void QuoteCorrIdentifier(std::string& io_name);

        /// Quotes a catalog, schema, table or column name (see QuoteCorrIdentifier).
        virtual void QuoteIdentifier(std::string& io_name);

        /// Appends the correlation name or alias quoted as QuoteCorrIdentifier quotes it. A
        /// dialect that quotes in its own form writes the quoted name straight into the text
        /// here, with no quoted copy per name.
        virtual void AppendQuotedCorrIdentifier(const std::string& in_name, std::string& io_text);

        /// Appends the name quoted as QuoteIdentifier quotes it (see AppendQuotedCorrIdentifier).
        virtual void AppendQuotedIdentifier(const std::string& in_name, std::string& io_text);

        /// Appends " AS " and the alias quoted as AppendQuotedCorrIdentifier quotes it: a select
        /// item's alias clause.
        virtual void AppendAliasClause(const std::string& in_alias, std::string& io_text);

        /// Appends the expression's name (a column's) quoted as AppendQuotedIdentifier quotes
        /// it. A dialect may quote a plain name as it reads it, with no UTF-8 copy first.
        virtual void AppendQuotedColumnName(const SQLEngine::AEValueExpr& in_expression, std::string& io_text);

        /// Appends the qualifier (empty for none) and the expression's name quoted as
        /// AppendQuotedColumnName quotes it. A dialect may write both in one append.
        virtual void AppendQualifiedColumnName(std::string_view in_qualifier, const SQLEngine::AEValueExpr& in_expression, std::string& io_text);

        /// A select item that is a column: AppendQualifiedColumnName's text, then, when
        /// in_alias is given, AppendAliasClause's. A dialect may write the item in one append.
        virtual void AppendQualifiedColumnItem(std::string_view in_qualifier,
                                               const SQLEngine::AEValueExpr& in_expression,
                                               const std::string* in_alias,
                                               std::string& io_text);

        /// The room a dialect's short form of a column item (WriteQualifiedColumnItem) may
        /// take at most.
        static constexpr std::size_t COLUMN_ITEM_ROOM = 192;

        /// AppendQualifiedColumnItem's text written at io_at, which has COLUMN_ITEM_ROOM bytes
        /// of room, when the dialect has a short form for the item (plain names): the end of
        /// what was written; null, the item then taking AppendQualifiedColumnItem, otherwise.
        /// A select list's column items are written in a run this way and appended to the
        /// statement's text at once, not an append per item. The generic form has none.
        virtual char* WriteQualifiedColumnItem(std::string_view in_qualifier,
                                               const SQLEngine::AEValueExpr& in_expression,
                                               const std::string* in_alias,
                                               char* io_at);

        /// Adjusts a base table's name before it is quoted; nothing here.
        virtual void RectifyBaseTableName(std::string& io_name);

        /// The names of the table a table node reads, as the server knows them: the node's own
        /// names are the ones the query exposes (its correlation name, when it has one).
        static void GetBaseTableNames(SQLEngine::AETable* in_node,
                                      Support::kelvo_wstring& out_catalog,
                                      Support::kelvo_wstring& out_schema,
                                      Support::kelvo_wstring& out_table);

        /// Writes a base table's name from the names GetBaseTableNames gave (HandleTable's
        /// text), with the schema's and the table's UTF-8 texts: a dialect that reads the names
        /// itself does not have them read or converted again. The wide schema is read only
        /// when its text is not all ASCII.
        void WriteBaseTableName(const Support::kelvo_wstring& in_schema,
                                const std::string& in_schemaText,
                                std::string in_tableText,
                                std::string& io_text);

        // Shared text operations.
        /// Appends the text as UTF-8, the wire's encoding (empty for NULL).
        static void AppendUTF8(const Support::kelvo_wstring& in_text, std::string& io_text);
        /// Appends the text when it is all ASCII (or NULL), whose code units are its bytes in
        /// any encoding; false, with nothing appended, otherwise.
        static bool AppendIfASCII(const Support::kelvo_wstring& in_text, std::string& io_text);
        /// CopyIfShortASCII's answers other than a count.
        static constexpr std::size_t NOT_ASCII = static_cast<std::size_t>(-1);
        static constexpr std::size_t TOO_LONG = static_cast<std::size_t>(-2);
        /// Moves the text into the member unless the member holds it already: a bound statement
        /// mostly brings the texts the one before brought (the connection's catalog, no insert
        /// clause), and a comparison touches less than a move.
        [[gnu::noinline]] static void TakeTextIfChanged(std::string& io_member, std::string&& in_text);

        /// Copies the text's units into out_bytes when it is no longer than in_room and all
        /// ASCII (NULL copies nothing): the count copied; NOT_ASCII when a unit is not;
        /// TOO_LONG, with nothing read, when the text is longer.
        static std::size_t CopyIfShortASCII(const Support::kelvo_wstring& in_text, char* out_bytes, std::size_t in_room);
        /// Appends the expression's name as UTF-8, read in place where the expression keeps it.
        static void AppendNameUTF8(const SQLEngine::AEValueExpr& in_expression, std::string& io_text);
        /// The text as UTF-8 (empty for NULL).
        static std::string ToUTF8(const Support::kelvo_wstring& in_text);
        static void AppendSpace(std::string& io_text);
        static void Parenthesize(std::string& io_text);
        static void SingleQuote(std::string& io_text);
        /// Appends "NOT " when the node's parent is a negation; called before the node's text.
        static void PrefixNotIfNegated(const SQLEngine::AENode* in_node, std::string& io_text);
        /// True when an ancestor of the node (which must have a parent) is of the kind.
        static bool HasAncestorOfKind(const SQLEngine::AENode* in_node, SQLEngine::AENodeType in_kind);

        /// Joins, cross joins, set operations and arithmetic operations are links of chains
        /// as long as the statement ("a JOIN b ON .. JOIN c ON ..", "a + b + c", a UNION of
        /// many selects): the top link's Handle operation writes the whole chain in a loop
        /// (SQLizerAETreeVisitor::WriteChain), with a visit's bookkeeping for every link below
        /// it but no call per link, so a chain costs no stack per link. Every link's text is
        /// its parts (GenerateChainPart) around its operands; a dialect changes a link's text
        /// there, not in the link's Handle operation.
        static bool IsChainLink(const SQLEngine::AENode* in_node);

        /// Appends one part of a link's text: "(", " + ", ")" for arithmetic; nothing, the
        /// join or set operator between spaces, and the ON condition (unless the join is
        /// restricted) and a space for joins and set operations.
        virtual void GenerateChainPart(SQLEngine::AENode* in_link, SQLizerChainPart in_part, std::string& io_text);

        /// Writes a derived table the generator invents up to where its node's text begins
        /// (entering the derived table's scope), and after it; HandleSyntheticQueryScope is
        /// the two around the node's visit.
        void BeginSyntheticQueryScope(SQLEngine::AENode* in_node, std::string& io_text, SQLizerSyntheticText& out_wrapper);
        void EndSyntheticQueryScope(std::string& io_text, const SQLizerSyntheticText& in_wrapper);

        /// Visits both operands, appending left, " ", the operator, " ", right.
        virtual void GenerateBinaryOperation(
            SQLEngine::AENode* in_left, SQLEngine::AENode* in_right, std::string_view in_operator, std::string& out_text);

        /// Appends the operand with the operator before it (prefix) or after it, a space between.
        virtual void GenerateUnaryOperation(SQLEngine::AENode* in_operand, const std::string& in_operator, bool in_isPrefix, std::string& out_text);

        /// The comparison operator of the code; other codes are refused.
        static std::string_view ComparisonOperator(std::int32_t in_code);

        /// Writes a comparison of two rows of the same number of values (more than one) as
        /// the comparisons of their values it means; false, with nothing written, for any
        /// other comparison.
        bool TryWriteRowComparison(SQLEngine::AEComparison* in_node, std::string_view in_operator, std::string& io_text);

        /// Appends "ALL " or "DISTINCT "; other quantifiers are refused.
        virtual void GenerateSetQuantifier(std::int32_t in_quantifier, std::string& io_text);

        /// Appends the function's name as the node keeps it (straight into the text: no copy
        /// of the name per call).
        virtual void AppendScalarFnName(SQLEngine::AEScalarFn* in_node, std::string& io_text);

        // Function forms a dialect calls for the functions it rewrites: " NAME(a,b) ".
        virtual void HandleAtan2(SQLEngine::AEScalarFn* in_node, std::string& out_text);
        virtual void HandleLeft(SQLEngine::AEScalarFn* in_node, std::string& out_text);
        virtual void HandleRight(SQLEngine::AEScalarFn* in_node, std::string& out_text);
        virtual void HandleChar(SQLEngine::AEScalarFn* in_node, std::string& out_text);

        /// EXTRACT(part FROM value) for a dialect that rewrites the function: the part must be
        /// a date-part name, as it is written unquoted.
        virtual void HandleExtract(SQLEngine::AEScalarFn* in_node, std::string& out_text);

        /// Whether the node writes DISTINCT: a DISTINCT under a TOP of its level is written
        /// once, by the TOP.
        virtual bool IsGenerateDistinct(const SQLEngine::AENode* in_node);

        /// Whether a derived table lists its columns instead of "*".
        virtual bool IsExpandSyntheticQueryScopeSelectList(SQLEngine::AENode* in_relation);

        virtual void GenerateJoinOperator(std::int32_t in_joinType, std::string& out_text);
        virtual void GenerateTopValue(SQLEngine::AENode* in_count, std::string& io_text);
        virtual void GenerateTopInternal(
            SQLEngine::AENode* in_count, SQLEngine::AENode* in_operand, bool in_isPercent, bool in_isDistinct, std::string& io_text);
        virtual void GenerateTopInternal2(SQLEngine::AENode* in_count, SQLEngine::AENode* in_operand, bool in_isPercent, std::string& io_text);
        virtual void GenerateTopLevelSelectList(SQLEngine::AEProject* in_node, std::string& io_text);

        /// The sort of a TOP with ORDER BY, or the visited operand.
        void GenerateTopOperand(SQLEngine::AENode* in_operand, std::string& io_text);

        /// Visits the node, appending its text to io_text (which may be a text of the caller's
        /// own, to test a part before it is used). In line: every node but the root is written
        /// through it.
        void AppendNode(SQLEngine::AENode* in_node, std::string& io_text)
        {
            m_visitor.Write(in_node, io_text);
        }

        /// Appends a condition's operand (the condition of a WHERE, a term of its AND or OR
        /// chain, a comparison's side, a function's argument) as AppendNode does. In the WHERE
        /// of a level, with no level the generator invents, a column of a table of the level
        /// and a literal, function, comparison, connective or list no level names are written
        /// by their operations straight, without a visit each: such a visit is its operation
        /// alone (no name is referred to, no level entered, no alias follows).
        void AppendOperand(SQLEngine::AENode* in_node, std::string& io_text);

        /// The short roads (AppendOperand's, a select list of literals, an ORDER BY of named
        /// items) are taken by default; off, every node takes its visit, which writes the same
        /// text (tests compare the two).
        void SetShortRoads(bool in_isOn)
        {
            m_isShortRoads = in_isOn;
        }

        SQLizerClauseStack& GetClauseStack()
        {
            return m_clauses;
        }

        SQLizerQueryScopeManager& GetScopeManager()
        {
            return m_scopeManager;
        }

        SQLizerOptions& GetOptions()
        {
            return m_options;
        }

        SQLizerAliasManager& GetAliasManager()
        {
            return m_aliasManager;
        }

        /// Writes the node's scope name in place of its text when the current scope refers
        /// to it by name; false, writing nothing, otherwise.
        bool TryGenerateScopeReference(SQLEngine::AENode* in_node, std::string& io_text);

        /// TryGenerateScopeReference for a value of the kind (in_kind) that MayBeNamedValue
        /// allows and that is no item of the select list being written: the visit of a value
        /// has asked both already.
        bool TryGenerateValueReference(SQLEngine::AENode* in_value,
                                       SQLEngine::AENodeType in_kind,
                                       std::string& io_text);

        /// False when TryGenerateScopeReference writes nothing for the value whatever the
        /// clause: no level names it, and it is no column of a derived table.
        static bool MayBeNamedValue(const SQLEngine::AENode* in_value, const SQLizerQueryScopeManager& in_scopes);

        /// MayBeNamedValue for a value whose kind (in_kind) the caller has asked already.
        static bool MayBeNamedValue(const SQLEngine::AENode* in_value,
                                    SQLEngine::AENodeType in_kind,
                                    const SQLizerQueryScopeManager& in_scopes);

        /// Appends the name by which the current level refers to the node, quoted; false,
        /// appending nothing, when it has none.
        bool AppendReferenceName(const SQLEngine::AENode* in_node, std::string& io_text);

        /// " AS " and the alias of a select-list expression, when it has one.
        void AppendColumnAlias(SQLEngine::AENode* in_node, std::string& io_text);

        /// The correlation name of a FROM item, when it has one.
        void AppendCorrelationName(SQLEngine::AENode* in_relation, std::string& io_text);
        /// The column list of a derived table of VALUES rows: "(name, ...)" after its name.
        void AppendRowColumnNames(SQLEngine::AENamedRelationalExpr* in_relation, std::string& io_text);

    protected:
        bool IsInScopeOfParent(const SQLEngine::AENode* in_node) const;
        bool NeedsSelectKeyword(const SQLEngine::AENode* in_node) const;
        void GenerateSelectList(SQLEngine::AEProject* in_node, std::string& io_text);
        void GenerateRelationSelectList(SQLEngine::AENode* in_relation, const std::string& in_correlationName, std::string& io_text);
        /// The current level's exposed columns after a select list (in_alreadyWritten: it
        /// wrote an item), and a space. In line: most levels expose none, and write the space
        /// alone.
        void AppendExposedColumns(bool in_alreadyWritten, std::string& io_text)
        {
            const SQLizerQueryScope* scope = m_scopeManager.GetCurrentScope();
            if ((nullptr == scope) || scope->GetExposedColumns().GetNodes().empty())
            {
                io_text += ' ';
                return;
            }
            WriteExposedColumns(in_alreadyWritten, io_text);
        }

        /// The conditions of the current level's restricted joins, once. In line: most levels
        /// have none, and nothing to write.
        void GenerateRestrictedJoinFilters(std::string& io_text)
        {
            SQLizerQueryScope* scope = m_scopeManager.GetCurrentScope();
            if ((nullptr != scope) && !scope->GetRestrictedJoins().empty())
            {
                WriteRestrictedJoinFilters(scope, io_text);
            }
        }

        void WriteExposedColumns(bool in_alreadyWritten, std::string& io_text);
        void WriteRestrictedJoinFilters(SQLizerQueryScope* io_scope, std::string& io_text);

        /// " ", the name, "(", the given number of arguments joined by ",", ") ".
        void GenerateFunctionHook(SQLEngine::AEScalarFn* in_node, const char* in_name, std::uint32_t in_arguments, std::string& io_text);

        /// "(", the arguments joined by ", ", ")".
        void AppendArguments(SQLEngine::AEValueList* in_arguments, std::string& io_text);

        /// Appends the operands of the chain of the node's connective (AND or OR) below it, in
        /// tree order with the separator (the operator between spaces) between them, in a
        /// loop: a chain as long as the parser allows costs no stack. The inner connectives of
        /// the chain are not visited themselves.
        void GenerateConnectiveChain(SQLEngine::AEBinaryBooleanExpr* in_node, std::string_view in_separator, std::string& io_text);

        /// The comparison of the low (or the high) bound when the connective is a range test
        /// made from a BETWEEN (an AND of x >= low and x <= high) or a NOT BETWEEN (an OR of
        /// x < low and x > high), both comparisons comparing text exactly; null otherwise.
        static SQLEngine::AEComparison* RangeTestBound(SQLEngine::AEBinaryBooleanExpr* in_node, bool in_isLow);

        /// Writes a range test as "(x BETWEEN low AND high)" (NOT BETWEEN for the OR form);
        /// false, with nothing written, for any other connective.
        bool TryWriteRangeTest(SQLEngine::AEBinaryBooleanExpr* in_node, std::string& io_text);

        void GenerateCase(std::string& out_text, SQLEngine::AENode* in_whenList, SQLEngine::AENode* in_else, SQLEngine::AENode* in_operand);

        void GenerateWhenClause(std::string& out_text, SQLEngine::AENode* in_clause);

        /// Every WHEN tests one expression for NOT NULL and returns that expression: the
        /// returned texts are collected.
        bool IsCoalescePattern(SQLEngine::AENode* in_whenList, std::vector<std::string>& out_texts);

        /// Every WHEN compares one expression, the ELSE value, for equality with a value and
        /// returns NULL: the expression's text and the compared values' texts are collected.
        bool IsNullIfPattern(SQLEngine::AENode* in_whenList, SQLEngine::AENode* in_else, std::string& out_first, std::vector<std::string>& out_compared);

        /// True when in_outer lies outside in_inner (not in_inner itself).
        static bool IsEnclosingScope(const SQLizerQueryScope* in_outer, const SQLizerQueryScope* in_inner);

        /// The qualifier of a column of the relation: its correlation name, or its schema and
        /// table name; and the dot after it. Valid until the next call. In line: asked for
        /// every column written, mostly of the relation asked for last.
        const std::string& ColumnQualifier(SQLEngine::AENamedRelationalExpr* in_relation)
        {
            // The names are all given while the scopes are built: within one build the same
            // relation seen from the same level has the same qualifier, kept with its dot so
            // that a column's is one append.
            const WrittenQualifier& last = m_lastQualifier;
            if ((in_relation == last.m_relation) && (m_scopeManager.GetCurrentScope() == last.m_scope) &&
                (m_scopeManager.GetBuildNumber() == last.m_build))
            {
                return last.m_text;
            }
            return WriteColumnQualifier(in_relation);
        }

        /// ColumnQualifier's text written for a relation other than the last one's, and kept.
        const std::string& WriteColumnQualifier(SQLEngine::AENamedRelationalExpr* in_relation);

        /// Writes the items of a select list of the current level (the list of a projection,
        /// in its select-list clause) joined by ", ": a column of a table of the level, nearly
        /// every item, is written as HandleColumn writes it, with its alias, without its own
        /// visit; every other item is visited.
        void WriteSelectItems(SQLEngine::AEValueList* in_list, std::string& io_text);

        /// The relation of the select item written last by TryWriteOwnColumnItem, the level it
        /// was written in, and whether it is a table of that level.
        struct OwnRelation
        {
            const SQLEngine::AENamedRelationalExpr* m_relation = nullptr;
            const SQLizerQueryScope* m_scope = nullptr;
            bool m_isOwn = false;
            /// The position among m_scope's select items the next item is looked for at first:
            /// the list is mostly written in the order its items were recorded.
            std::size_t m_nextItem = 0;
            /// ColumnQualifier's text for m_relation, kept while the items since were all
            /// written on this road (any other may ask for another relation's); null when
            /// not known.
            const std::string* m_qualifier = nullptr;
        };

        /// Select items written ahead of the statement's text, appended to it in one go.
        struct ItemRun
        {
            /// Some tens of column items of usual names; a longer list takes an append per run.
            static constexpr std::size_t ROOM = 1024;
            static_assert(ROOM >= 2 * COLUMN_ITEM_ROOM, "a run holds a separator and an item at least");

            /// Appends the run to the text and empties it (an empty run appends nothing: a list
            /// of no column items makes no call for it).
            void MoveTo(std::string& io_text)
            {
                if (m_at != m_bytes)
                {
                    io_text.append(m_bytes, static_cast<std::size_t>(m_at - m_bytes));
                    m_at = m_bytes;
                }
            }

            /// The room left.
            std::size_t Room() const
            {
                return static_cast<std::size_t>((m_bytes + ROOM) - m_at);
            }

            char m_bytes[ROOM];
            char* m_at = m_bytes;
        };

        /// Writes the item when it is a column of a table of the current level that is one of
        /// the level's select items, directly in in_list: into the run when the dialect's
        /// short form takes it, or else after the run, moved to the text first; false,
        /// writing nothing, otherwise. io_own is what the call before it on the same list
        /// found.
        bool TryWriteOwnColumnItem(SQLEngine::AENode* in_item,
                                   const SQLEngine::AEValueList* in_list,
                                   OwnRelation& io_own,
                                   ItemRun& io_run,
                                   std::string& io_text);

        /// The expression of the derived table's select list that defines the column.
        void AppendDefiningExpression(SQLEngine::AEColumn* in_column, std::string& io_text);

        SQLizerClauseStack m_clauses;
        /// The analyzer when the generator owns it; m_analyzer is the one used, owned or borrowed.
        std::unique_ptr<SQLizerAETreeAnalyzer> m_ownedAnalyzer;
        SQLizerAETreeAnalyzer* m_analyzer;
        // The parts refer to each other: each is made after the ones it is given and goes
        // before them. They live in the generator itself, not an allocation each.
        SQLizerQueryScopeManager m_scopeManager;
        SQLizerOptions m_options;
        SQLizerAliasManager m_aliasManager;
        SQLizerAETreeVisitor m_visitor;
        std::string m_catalogName;
        SQLEngine::AEStatement* m_root;
        void* m_opaque;
        Support::ILogger* m_logger;
        const Tolva::TolvaSettings* m_settings;
        bool m_qualifyDefaultSchema = true;
        /// The length of the last text given: generating again reserves it at once.
        std::size_t m_lastTextLength = 0;
        /// See SetShortRoads.
        bool m_isShortRoads = true;

        /// Whether AppendOperand's short road is open: the short roads are on, a WHERE is being
        /// written and no level is invented (so no column is one of a joined derived table's).
        bool IsConditionRoad() const
        {
            return m_isShortRoads && (SQLIZER_CLAUSE_WHERE == m_clauses.Top()) && !m_scopeManager.HasSyntheticScope();
        }

        /// Whether the visit of the node, which is no value, would enter no level and is no
        /// invented level's: its visit is then its operation alone.
        [[gnu::always_inline]] bool IsPlainNonValueVisit(const SQLEngine::AENode* in_node) const
        {
            if (m_scopeManager.IsSyntheticScopePending(in_node))
            {
                return false;
            }
            const SQLizerQueryScope* scope = m_scopeManager.GetScope(in_node);
            return (nullptr == scope) || (scope == m_scopeManager.GetCurrentScope());
        }

        /// HandleValueList's text of a list that is no select list being written: its items
        /// joined by ", " (by " " under a CASE), each as an operand (AppendOperand).
        void WriteListOperands(SQLEngine::AEValueList* in_list, std::string& io_text);

        /// Appends the operand of a FROM (in its FROM-item clause) as AppendNode does: a table
        /// of the current level, nearly every operand, without the questions of its visit that
        /// its place answers.
        void AppendFromItem(SQLEngine::AENode* in_node, std::string& io_text);

        /// Writes the item of the select list being written, when it is a literal or a renamed
        /// literal of the current level, as its visit writes it (the literal, then the item's
        /// alias); false, writing nothing, otherwise.
        bool TryWriteLiteralItem(SQLEngine::AENode* in_item, std::string& io_text);

        /// Writes the ORDER BY item as its visit writes it when it is a value of the level's
        /// select list (no proxy) that the level names: that name; false, writing nothing,
        /// otherwise.
        bool TryWriteNamedSortItem(SQLEngine::AENode* in_item, std::string& io_text);

        /// The qualifier (and its dot) last written for a relation's column, and the relation, level and
        /// scope build it was written in: the columns of a level mostly name one table,
        /// whose name is looked up and quoted once.
        struct WrittenQualifier
        {
            const SQLEngine::AENamedRelationalExpr* m_relation = nullptr;
            const SQLizerQueryScope* m_scope = nullptr;
            std::uint64_t m_build = 0;
            std::string m_text;
        };
        WrittenQualifier m_lastQualifier;

        /// The room of the qualifier text the thread's last generator wrote (null once the
        /// thread's kept values are gone).
        static std::string* KeptQualifierText();

        /// What a string holds without room of its own.
        static constexpr std::size_t IN_PLACE_CAPACITY = std::string().capacity();

        /// The most room of a qualifier text kept for a later statement: a very long name's
        /// room goes with its generator.
        static constexpr std::size_t MAX_KEPT_QUALIFIER = 256;

        /// The alias AppendColumnAlias writes for a node that is no rename; null for none.
        const std::string* SelectItemAlias(const SQLEngine::AENode* in_node);

        /// SelectItemAlias with the node's name in the current level found already (null for
        /// none): the name, when the node is written with its alias where it stands.
        const std::string* ListedItemAlias(const SQLEngine::AENode* in_node, const std::string* in_alias);
    };
}
