#pragma once
// The server's SQL dialect: the text a pushed-down statement is sent as. Backtick names,
// LIMIT for TOP, JOIN for inner and cross joins, COUNT(1), PMOD, literal and function forms
// that follow the server's version, parameter values written into the text, and INSERT ...
// VALUES statements covering every parameter set.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "DataEngine/SQLizer/TolvaAETreeAnalyzer.h"
#include "DataEngine/SQLizer/TolvaInsertValuesWriter.h"
#include "DataEngine/TolvaPushdownGenerator.h"
#include "SQLizer/SQLizerBase.h"

namespace Kelvo::DSI
{
    class IParameterSetIter;
    class IParameterSource;
}

namespace Kelvo::SQLEngine
{
    class AEColumn;
    class AEInsert;
    class AEInsertionTable;
    class AEValueList;
    class PSRootParseNode;
}

namespace Kelvo::Tolva
{
    class TolvaKeptColumnItemNames;
    class TolvaMetadataCache;
    class TolvaSettings;
    class TolvaTable;

    /// The analyzer of a dialect generator, kept in the generator's own object. A base made
    /// before the generic generator, which is handed the analyzer as it is made.
    class TolvaSQLizerAnalyzerPart
    {
    protected:
        explicit TolvaSQLizerAnalyzerPart(const TolvaSettings& in_settings) : m_treeAnalyzer(in_settings)
        {
        }

        TolvaAETreeAnalyzer m_treeAnalyzer;
    };

    /// Final: its own calls of its virtual writers are then bound at compile time.
    class TolvaSQLizer final : private TolvaSQLizerAnalyzerPart, public SQLizer::SQLizerBase
    {
    public:
        /// The root statement, settings, logger and metadata cache are borrowed and must
        /// outlive the generator; the parse tree (may be null) is read and freed before the
        /// constructor returns. in_insertClause is the INSERT INTO / INSERT OVERWRITE clause
        /// the data engine cut off in front of the SELECT it gave the engine, or empty.
        TolvaSQLizer(void* in_dataEngine,
                     SQLEngine::AEStatement* in_root,
                     std::unique_ptr<SQLEngine::PSRootParseNode> in_parseTree,
                     Support::ILogger* in_logger,
                     TolvaMetadataCache* in_metadataCache,
                     const TolvaSettings& in_settings,
                     std::string in_insertClause,
                     std::string in_catalogName);

        ~TolvaSQLizer() override;

        /// Forgets the statement, for the generator to be bound to another one (its end is
        /// logged as the destructor's): the tables that hold its nodes' addresses are emptied
        /// and its values and parameter sources dropped. False when the generator is to be deleted rather
        /// than bound again (a table grew too large to be kept).
        bool Release();

        /// After Release: the generator as the constructor makes it, for the road's statement
        /// (its parts moved in, and its parse tree read and freed).
        void Rebind(TolvaPushdownStatement& io_statement);

        /// The statement's text, after the insert clause when there is one. Parameter values
        /// are written in when SetParamSources was called for this generation (the sources
        /// serve this one generation only); otherwise parameters are written "?". The text is
        /// logged at INFO as "Transformed HiveQL: %s", with parameter values only when the
        /// connection's EnableLogParameters is on (else with "?" in their place).
        void Generate(std::string& out_text) override;

        /// Whether the statement is an INSERT whose source is a VALUES list.
        bool IsInsertValues() const
        {
            return m_isInsertValues;
        }

        /// Whether the statement reads the system-environment table; known after Generate.
        bool IsSysEnvTableQuery() const
        {
            return m_isSysEnvTable;
        }

        /// The values of parameter set in_set (from 1), to be written into the text of the
        /// next Generate (parameter n takes in_sources[n - 1]). The pointers are copied; the
        /// sources must live until that Generate returns, after which they are forgotten.
        void SetParamSources(const std::vector<DSI::IParameterSource*>& in_sources, std::uint32_t in_set);

        /// Where the values sent at execution are read, for every later generation; without
        /// one such a value is refused ("TolvaParameterValueMissing").
        void SetPushedValueReader(TolvaPushedValueReader in_reader);

        /// The statements of an INSERT whose source is a VALUES list, with the rows written
        /// once per parameter set (once without sets, when the rows may hold no parameter:
        /// "TolvaParameterValueMissing" otherwise). Rows go into as few statements as fit the
        /// connection's message limit; the caller runs them in order and sums their row counts.
        /// Nothing of the sets is kept after the call.
        std::vector<std::string> GenerateInsertValues(DSI::IParameterSetIter* in_parameterSets);

        // Dialect forms of the generic operations.
        void HandleTable(SQLEngine::AETable* in_node, std::string& out_text) override;
        /// HandleTable for a server table whose names are all ASCII; false, writing nothing,
        /// for any other.
        bool WriteTableOfASCIINames(const TolvaTable& in_table, std::string& out_text);
        /// HandleTable for any other table (in_mayBeServerTable: it may still be of a class
        /// derived from the server table's): out of the common road.
        [[gnu::noinline]] void HandleTableApart(SQLEngine::AETable* in_node, bool in_mayBeServerTable, std::string& out_text);
        /// Marks the generation as reading the system environment table when the names are its.
        void NoteSysEnvTable(const std::string& in_catalog, const std::string& in_schema, const std::string& in_table);
        /// NoteSysEnvTable for names of the table's names' lengths: their texts compared.
        [[gnu::noinline]] void NoteSysEnvTableOfItsLengths(const std::string& in_catalog,
                                                           const std::string& in_schema,
                                                           const std::string& in_table);
        void HandleInsert(SQLEngine::AEInsert* in_node, std::string& out_text) override;
        void HandleCountStarAggrFunction(SQLEngine::AECountStarAggrFunction* in_node, std::string& out_text) override;
        void HandleCustomScalarFn(SQLEngine::AECustomScalarFn* in_node, std::string& out_text) override;
        void HandleLiteral(SQLEngine::AELiteral* in_node, std::string& out_text) override;
        void HandleParameter(SQLEngine::AEParameter* in_node, std::string& out_text) override;
        void HandleScalarFn(SQLEngine::AEScalarFn* in_node, std::string& out_text) override;
        void HandleAtan2(SQLEngine::AEScalarFn* in_node, std::string& out_text) override;
        void HandleLeft(SQLEngine::AEScalarFn* in_node, std::string& out_text) override;
        void HandleRight(SQLEngine::AEScalarFn* in_node, std::string& out_text) override;
        void HandleChar(SQLEngine::AEScalarFn* in_node, std::string& out_text) override;
        bool IsExpandSyntheticQueryScopeSelectList(SQLEngine::AENode* in_relation) override;
        void GenerateChainPart(SQLEngine::AENode* in_link, SQLizer::SQLizerChainPart in_part, std::string& io_text) override;
        void GenerateJoinOperator(std::int32_t in_joinType, std::string& out_text) override;
        void AppendScalarFnName(SQLEngine::AEScalarFn* in_node, std::string& io_text) override;
        void GenerateSetQuantifier(std::int32_t in_quantifier, std::string& io_text) override;
        void GenerateTopInternal2(SQLEngine::AENode* in_count, SQLEngine::AENode* in_operand, bool in_isPercent, std::string& io_text) override;
        void GenerateTopLevelSelectList(SQLEngine::AEProject* in_node, std::string& io_text) override;
        void QuoteCorrIdentifier(std::string& io_name) override;
        void QuoteIdentifier(std::string& io_name) override;
        void AppendQuotedCorrIdentifier(const std::string& in_name, std::string& io_text) override;
        void AppendQuotedIdentifier(const std::string& in_name, std::string& io_text) override;
        void AppendAliasClause(const std::string& in_alias, std::string& io_text) override;
        void AppendQuotedColumnName(const SQLEngine::AEValueExpr& in_expression, std::string& io_text) override;
        void AppendQualifiedColumnName(std::string_view in_qualifier, const SQLEngine::AEValueExpr& in_expression, std::string& io_text) override;
        void AppendQualifiedColumnItem(std::string_view in_qualifier,
                                       const SQLEngine::AEValueExpr& in_expression,
                                       const std::string* in_alias,
                                       std::string& io_text) override;
        char* WriteQualifiedColumnItem(std::string_view in_qualifier,
                                       const SQLEngine::AEValueExpr& in_expression,
                                       const std::string* in_alias,
                                       char* io_at) override;
        void RectifyBaseTableName(std::string& io_name) override;

        /// WriteQualifiedColumnItem for any item but the common one (a column of the kept
        /// table the previous item asked about, with a short qualifier, name and alias): out
        /// of the common road.
        [[gnu::noinline]] char* WriteGeneralColumnItem(std::string_view in_qualifier,
                                                       const SQLEngine::AEValueExpr& in_expression,
                                                       const std::string* in_alias,
                                                       char* io_at);

        /// WriteQualifiedColumnItem for a column of another relation than the one asked about
        /// last: its kept names are found, then the item written.
        [[gnu::noinline]] char* WriteItemOfNewRelation(std::string_view in_qualifier,
                                                       const SQLEngine::AEColumn& in_column,
                                                       const std::string* in_alias,
                                                       char* io_at);

        /// WriteQualifiedColumnItem for a column whose name is read as it stands (a column of
        /// no kept table): out of the common road.
        [[gnu::noinline]] char* WriteReadColumnItem(std::string_view in_qualifier,
                                                    const SQLEngine::AEValueExpr& in_expression,
                                                    const std::string* in_alias,
                                                    char* io_at);

        /// The quoted name the relation's kept columns hold for the expression when it is a
        /// reference to a column of a kept table; empty otherwise (the name is then read and
        /// quoted as it stands).
        std::string_view KeptItemName(const SQLEngine::AEValueExpr& in_expression);

        /// Makes the relation the one asked about last, with its kept names (if any).
        void AskAboutRelation(const SQLEngine::AENamedRelationalExpr* in_relation);

        /// The kept quoted names of the relation's columns: a table served from the
        /// connection's kept columns with its own names; null for any other relation.
        static const TolvaKeptColumnItemNames* FindKeptItemNames(const SQLEngine::AENamedRelationalExpr* in_relation);

        // The date, time and interval forms.
        virtual void HandleTimestampAdd(SQLEngine::AEScalarFn* in_node, std::string& out_text);
        virtual void HandleTimestampDiff(SQLEngine::AEScalarFn* in_node, std::string& out_text);
        virtual void HandleWeek(SQLEngine::AEScalarFn* in_node, std::string& out_text);
        /// The value is the literal's text without quotes.
        virtual void GenerateTimestampLiteral(const std::string& in_value, std::string& io_text);
        void GenerateDateLiteral(const std::string& in_value, std::string& io_text);

    private:
        /// How a parameter marker is written.
        enum class ParameterMode
        {
            /// "?": the statement goes with native parameters, or its text is logged.
            Marker,
            /// The value of the stored sources.
            Inline,
            /// Refused: the text is to be run, but there is no value.
            Refuse,
            /// A mark naming the marker's place, for the text a parameter set is written into.
            Template
        };

        /// Sets the parameter mode for one generation, then restores it and forgets the
        /// sources, also when the generation fails: a later generation never reads sources
        /// their owner has freed.
        class ParameterScope
        {
        public:
            ParameterScope(TolvaSQLizer& io_owner, ParameterMode in_mode) :
                m_owner(io_owner), m_previous(io_owner.m_parameterMode)
            {
                m_owner.m_parameterMode = in_mode;
            }
            ~ParameterScope()
            {
                m_owner.m_parameterMode = m_previous;
                m_owner.m_paramSources.clear();
            }
            ParameterScope(const ParameterScope&) = delete;
            ParameterScope& operator=(const ParameterScope&) = delete;

        private:
            TolvaSQLizer& m_owner;
            ParameterMode m_previous;
        };

        /// Whether the text of a parameter set can be made from the template.
        enum class TemplateState
        {
            Unknown,
            Ready,
            Unusable
        };

        /// Counts the rewrites being written: a value inside one may change its text's form,
        /// so such a statement is generated in full for every set.
        class RewriteScope
        {
        public:
            explicit RewriteScope(TolvaSQLizer& io_owner) : m_owner(io_owner)
            {
                ++m_owner.m_rewriteDepth;
            }
            ~RewriteScope()
            {
                --m_owner.m_rewriteDepth;
            }
            RewriteScope(const RewriteScope&) = delete;
            RewriteScope& operator=(const RewriteScope&) = delete;

        private:
            TolvaSQLizer& m_owner;
        };

        /// Builds the template: the statement's text cut at its parameter markers. Unusable
        /// when a marker lies inside a rewrite or the text holds the template's mark bytes.
        void BuildTemplate();

        /// Cuts a text written in ParameterMode::Template at its marks: out_pieces has one more
        /// text than out_parameters (and, when given, out_rowCounts says which of them are row
        /// counts); false when a mark is broken or names no written marker.
        bool SplitAtMarks(const std::string& in_marked,
                          std::vector<std::string>& out_pieces,
                          std::vector<std::uint16_t>& out_parameters,
                          std::vector<bool>* out_rowCounts = nullptr) const;

        /// One value of an INSERT row cut at its parameter markers.
        struct InsertValueTemplate
        {
            std::vector<std::string> m_pieces;
            std::vector<std::uint16_t> m_parameters;
        };

        /// Builds what the statements of every execution with parameter sets share: the
        /// writer with the statement's head, and each row value cut at its markers.
        /// Unusable (the full walk is made per execution) when a marker lies inside a
        /// rewrite, a value's text holds the mark bytes, the table's name was given another
        /// name to send (a temporary table's name can change between executions), or the
        /// walk failed (the full walk raises the same error when it is reached).
        void BuildInsertTemplate(SQLEngine::AEInsert* in_insert, std::size_t in_maxStatementBytes);

        /// The statements of the sets from the insert template.
        std::vector<std::string> WriteInsertValuesFromTemplate(DSI::IParameterSetIter* in_parameterSets);

        /// Moves to the next parameter set and stores its sources; false after the last.
        bool NextSetSources(DSI::IParameterSetIter* in_parameterSets);

        /// Row in_row of the VALUES list; refused when it is no value list.
        SQLEngine::AEValueList* InsertionRowOf(SQLEngine::AEInsertionTable* in_rows, std::uint32_t in_row);

        /// The writer's target as the walk of the insert writes it; also sets
        /// m_insertColumnTypes.
        TolvaInsertValuesWriter::Target InsertTargetOf(SQLEngine::AEInsert* in_insert);

        /// The value of parameter in_number of the stored sources as a literal; as a row count
        /// when in_isRowCount is set or the walk is in a TOP clause.
        void AppendParameterValue(std::uint16_t in_number, std::string& io_text, bool in_isRowCount = false);

        /// Refuses the node ("InvalidOperation").
        [[noreturn]] void Refuse(SQLEngine::AENode* in_node);

        /// What the constructor and Rebind set from the statement once the rest is made.
        void BindStatement(SQLEngine::AEStatement* in_root);

        /// BindStatement's part for a statement whose select list goes as a star.
        [[gnu::noinline]] void BindStarList(SQLEngine::AEStatement* in_root);

        /// Readies the scopes, aliases and clauses for a walk of the statement outside Generate.
        void ResetWalk();

        /// The text of one child node, written into a text of its own.
        std::string TextOf(SQLEngine::AENode* in_node);

        /// The arguments' texts; "InvalidOperation" when the function has another number.
        std::vector<std::string> ArgumentTexts(SQLEngine::AEScalarFn* in_node, std::uint32_t in_count);

        /// TRUE or FALSE for a literal written into a BIT column; false when it is not one.
        [[gnu::noinline]] bool GenerateBooleanLiteral(SQLEngine::AELiteral* in_node, std::string& io_text);

        /// A literal written as anything but a BIT column's TRUE or FALSE: the date, time and
        /// timestamp forms, the generator's own form for the others.
        /// Made in line where it is called (HandleLiteral, for every literal of a walk); defined
        /// beside it.
        [[gnu::always_inline]] inline void WriteNonBooleanLiteral(SQLEngine::AELiteral* in_node, std::string& out_text);

        /// WriteNonBooleanLiteral for a select list of literals, as a call of its own.
        [[gnu::noinline]] void WriteSelectListLiteral(SQLEngine::AELiteral* in_node, std::string& out_text);

        void GenerateCast(SQLEngine::AEScalarFn* in_node, std::string& io_text);

        /// The precision argument of CURRENT_TIME(p); "InvalidOperation" when it is no integer literal.
        std::int32_t TimePrecisionOf(SQLEngine::AEScalarFn* in_node);

        /// Whether the parse tree (may be null) is SELECT * FROM one named table, so its select
        /// list may be sent as "*".
        static bool IsStarOfOneTable(const SQLEngine::PSRootParseNode* in_parseTree);

        /// Whether the statement is one SELECT without FROM (SELECT 1): no star of a table,
        /// answered without the parse tree read.
        static bool IsSelectWithoutFrom(const SQLEngine::AEStatement* in_root);

        /// Writes the text of a select list of literals over no table (SELECT 1, the common
        /// probe; a literal or a renamed literal an item) as the walk writes it, without the
        /// statement's levels built or visited: the items' names are taken in their order, and
        /// each literal is written with its alias. The text is written into io_text, empty and
        /// the caller's own (as WriteStatement's). False, writing nothing, for any other
        /// statement, or with the short roads off. Asked only of a statement bound as one
        /// SELECT without FROM (m_isSelectWithoutFrom).
        bool WriteLiteralSelect(std::string& io_text);

        /// AppendAliasClause of an alias the short form does not write (out of the common road).
        [[gnu::noinline, gnu::cold]] void AppendAliasClauseApart(std::string_view in_alias, std::string& io_text);

        /// The INSERT VALUES statements of the insert; without sets the rows are written once.
        std::vector<std::string> WriteInsertValues(SQLEngine::AEInsert* in_insert,
                                                   DSI::IParameterSetIter* in_parameterSets,
                                                   std::size_t in_maxStatementBytes);

        /// The texts of one VALUES row, the current insert value position following them.
        void WriteInsertionRow(SQLEngine::AEValueList* in_row, std::vector<std::string>& io_values);

        /// Logs the text at INFO; without EnableLogParameters, in_markerText() (the text with
        /// "?" in place of values) is made and logged instead.
        template <typename TMarkerText>
        void LogTransformedText(const std::string& in_text, bool in_hasValues, const TMarkerText& in_markerText);

        /// Generate for a statement with parameter values, an insert clause or a kept buffer
        /// of a parameter set's text.
        [[gnu::noinline]] void GenerateWithValues(std::string& out_text);

        /// The type of every value position of an INSERT row (per listed column, or per table
        /// column without a list).
        std::vector<std::int16_t> m_insertColumnTypes;
        std::string m_insertClause;
        TolvaMetadataCache* m_metadataCache;
        const TolvaSettings* m_tolvaSettings;
        /// IsSelectWithoutFrom of the statement, asked as it is bound.
        bool m_isSelectWithoutFrom;
        bool m_isStarOfOneTable;
        /// The relation KeptItemName last asked about (of the bound statement) and its kept
        /// names, and their count (0: none, the names then not to be read; a new binding sets
        /// only the relation and the count): a select list's items mostly name one table.
        const SQLEngine::AENamedRelationalExpr* m_itemNamesRelation = nullptr;
        std::uint16_t m_itemNamesCount = 0;
        const TolvaKeptColumnItemNames* m_itemNames = nullptr;
        /// The schema of the table being written, for RectifyBaseTableName.
        std::string m_currentSchema;
        /// The sources of the parameter set being written (copied pointers, not owned).
        std::vector<DSI::IParameterSource*> m_paramSources;
        /// The number of that parameter set, from 1.
        std::uint32_t m_paramSet = 1;
        TolvaPushedValueReader m_pushedValueReader;
        // The state of one statement's generations, side by side: rebinding sets it in a
        // few stores.
        std::uint32_t m_insertValuePosition = 0;
        ParameterMode m_parameterMode = ParameterMode::Marker;
        TemplateState m_templateState = TemplateState::Unknown;
        std::uint32_t m_rewriteDepth = 0;
        bool m_templateHitRewrite = false;
        /// The INSERT's template for executions with parameter sets, built at the first one.
        TemplateState m_insertTemplateState = TemplateState::Unknown;
        /// The templates of statements written with parameter values, and the INSERT writer:
        /// a statement without parameter values needs none of them, so they are made at the
        /// first such generation (and the generator stays small enough that its allocation
        /// is one of the allocator's quick ones).
        struct ValueWork
        {
            /// The text between the markers (one more piece than markers) and the parameter
            /// number of each marker.
            std::vector<std::string> m_templatePieces;
            std::vector<std::uint16_t> m_templateParameters;
            /// Whether each marker stands as a row count (LIMIT ?).
            std::vector<bool> m_templateRowCounts;
            /// The parameter numbers in the order their marks were written while the template
            /// was built, and whether each was a row count.
            std::vector<std::uint16_t> m_templateMarks;
            std::vector<bool> m_templateMarkRowCounts;
            /// The writer of the template's statements (with their head written once), and the
            /// statement limit, VALUES support and column list sending it was made for.
            std::optional<TolvaInsertValuesWriter> m_insertWriter;
            std::tuple<std::size_t, bool, bool> m_insertWriterKey;
            /// Per VALUES row, its values.
            std::vector<std::vector<InsertValueTemplate>> m_insertRowTemplates;
            /// The row values being written, reused from row to row.
            std::vector<std::string> m_insertRowValues;
            /// The buffer of the caller's previous text, reused for the next set's text.
            std::string m_setText;
        };
        std::unique_ptr<ValueWork> m_valueWork;

        /// Frees the value work of a statement with parameter values (out of the common road).
        [[gnu::noinline, gnu::cold]] void DropValueWork();

        ValueWork& GetValueWork()
        {
            if (!m_valueWork)
            {
                m_valueWork = std::make_unique<ValueWork>();
            }
            return *m_valueWork;
        }

        /// Whether the metadata cache gave a table another name while the template was built.
        bool m_isTableRenamed = false;
        bool m_isSysEnvTable = false;
        bool m_isInsertValues = false;
        /// Released and not bound again: its end was logged.
        bool m_isReleased = false;
    };

    /// The dialect generator of one pushed-down statement: in_root is the prepared statement
    /// (borrowed), in_parseTree its parse tree (read and freed; may be null, which only costs the
    /// "*" select list), in_settings the connection's settings (borrowed), in_logger the
    /// statement's logger (may be null), in_metadataCache the data engine's metadata cache
    /// (may be null: table names are then sent as they stand), in_insertClause the INSERT
    /// clause cut off in front of the SELECT (or empty).
    std::unique_ptr<TolvaSQLizer> CreateTolvaSQLizer(SQLEngine::AEStatement* in_root,
                                                     std::unique_ptr<SQLEngine::PSRootParseNode> in_parseTree,
                                                     const TolvaSettings& in_settings,
                                                     Support::ILogger* in_logger,
                                                     TolvaMetadataCache* in_metadataCache = nullptr,
                                                     std::string in_insertClause = std::string());
}
