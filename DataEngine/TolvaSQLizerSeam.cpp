/*
 * Turns a statement tree back into text for the server, either as one text (Generate) or as a
 * batch of INSERT ... VALUES statements for many parameter sets (GenerateInsertValues). Parameters
 * are written by HandleParameter, which reads the shared m_sources: an empty list means markers,
 * otherwise each value becomes a literal. SetParamSources therefore has to come before a Generate
 * that should write values. A Generate without sources also keeps its text for the log, where it
 * later stands in for texts with values. INSERT rows from both ways in are collected in
 * m_insertWriter, which lives for one call.
 */
#include "DataEngine/TolvaSQLizerSeam.h"

#include <utility>

#include "Core/TolvaSettings.h"
#include "DSI/IParameterSet.h"
#include "DSI/IParameterSetIter.h"
#include "DSI/IParameterSource.h"
#include "DataEngine/SQLizer/TolvaAETreeAnalyzer.h"
#include "DataEngine/SQLizer/TolvaDialectForms.h"
#include "DataEngine/SQLizer/TolvaInsertValuesWriter.h"
#include "DataEngine/TolvaSysEnvTable.h"
#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "DSI/IColumn.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEInsert.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETable.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEUnion.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "SQLEngine/Parser/PSRootParseNode.h"
#include "SQLizer/SQLizerAliasManager.h"
#include "SQLizer/SQLizerBase.h"
#include "SQLizer/SQLizerQueryScopeManager.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/LocalizableString.h"
#include "Utils/TolvaUtils.h"

namespace Kelvo::Tolva
{
    namespace
    {
        // Log entries carry these two names, not those of the class and namespace that write them.
        constexpr const char* PUSHDOWN_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* PUSHDOWN_CLASS = "QOSQLizer";

        /// The generic generator with what the road needs of the dialect: backtick names,
        /// parameter values written in as literals, the INSERT clause of a split INSERT ...
        /// SELECT in front. The dialect generator takes its place through
        /// CreatePushdownGenerator.
        class TolvaRoadSQLizer : public SQLizer::SQLizerBase, public TolvaPushdownGenerator
        {
        public:
            // The settings are dereferenced here for the analyzer, so they must not be null. The
            // base is built before the members, so it has read its fields by the time the parse
            // tree and the clause are moved out.
            explicit TolvaRoadSQLizer(TolvaPushdownStatement in_statement) :
                SQLizerBase(in_statement.m_dataEngine,
                            in_statement.m_statement,
                            std::make_unique<TolvaAETreeAnalyzer>(*in_statement.m_settings),
                            in_statement.m_logger,
                            in_statement.m_settings,
                            in_statement.m_catalog),
                m_parseTree(std::move(in_statement.m_parseTree)),
                m_insertClause(std::move(in_statement.m_insertClause))
            {
            }

            // INSERT ... VALUES goes through the same row writer as a batch, and any other
            // statement through the base generator. The text is built in a local and handed over
            // last, so an exception leaves out_text as it was.
            void Generate(std::string& out_text) override
            {
                KELVO_LOG_FUNCTION_ENTRANCE(m_logger, PUSHDOWN_NAMESPACE, PUSHDOWN_CLASS);
                std::string text;
                if (IsInsertValues())
                {
                    // The braces make a list of one set holding a copy of m_sources. Without
                    // sources that set is empty but still counts as one, so the rows are written
                    // once, with markers.
                    std::vector<std::string> statements = WriteInsertValues({m_sources});
                    // One set's rows fit one statement: the writer refuses a row that alone
                    // would not.
                    text = statements.empty() ? std::string() : std::move(statements.front());
                }
                else
                {
                    SQLizerBase::Generate(text);
                }
                if (!m_insertClause.empty())
                {
                    // The clause goes in before logging and before the marker text is saved, so
                    // both show the whole statement. No separator is added: "INSERT INTO t " in
                    // front of "SELECT a FROM s" needs the space it brings along.
                    text.insert(0, m_insertClause);
                }
                // Statement texts may carry secrets: like the incoming text, never above DEBUG.
                // Inlined values stay out of the log unless the connection asks for them: the
                // text with markers stands for it.
                if (m_sources.empty() || m_settings->m_enableLogParameters)
                {
                    KELVO_LOG_DEBUG(m_logger, PUSHDOWN_NAMESPACE, PUSHDOWN_CLASS, "Transformed HiveQL: %s", text.c_str());
                    if (m_sources.empty())
                    {
                        // Only a text without values may be kept here, because it is logged even
                        // when the connection has not asked for parameter values.
                        m_markerText = text;
                    }
                }
                else
                {
                    KELVO_LOG_DEBUG(m_logger, PUSHDOWN_NAMESPACE, PUSHDOWN_CLASS, "Transformed HiveQL: %s",
                                   m_markerText.c_str());
                }
                out_text = std::move(text);
            }

            bool IsSysEnvTableQuery() override
            {
                // One match is enough, and the walk stops there. The node type is tested before
                // the static_cast because only a table node may be cast to AETable; a table node
                // without a data engine table yields null from the dynamic_cast and is passed
                // over.
                SQLEngine::AETreeWalker walker(m_root);
                while (walker.HasMore())
                {
                    SQLEngine::AENode* const node = walker.GetNext();
                    if ((nullptr != node) && (SQLEngine::AE_NT_RX_TABLE == node->GetNodeType()) &&
                        (nullptr != dynamic_cast<TolvaSysEnvTable*>(static_cast<SQLEngine::AETable*>(node)->GetTable().Get())))
                    {
                        return true;
                    }
                }
                return false;
            }

            bool IsInsertValues() override
            {
                return IsInsertValuesStatement(m_root);
            }

            // Only the pointers are copied, so the sources must outlive the Generate calls that
            // use them. They stay in force until replaced or until GenerateInsertValues clears
            // them; an empty list brings the markers back.
            void SetParamSources(const std::vector<DSI::IParameterSource*>& in_sources) override
            {
                m_sources = in_sources;
            }

            // Writes the VALUES rows once per parameter set, or once with markers when there are
            // no sets. Two rows in the statement and three sets make six rows, which the writer
            // spreads over as many statements as its size limit calls for.
            void GenerateInsertValues(DSI::IParameterSetIter* in_parameterSets, std::vector<std::string>& out_statements) override
            {
                out_statements.clear();
                m_insertWriter.reset();
                // The sources are the iterator's: none is kept past this call, and no row of it
                // is left for the next, whatever happens.
                struct SourcesRelease
                {
                    TolvaRoadSQLizer& m_generator;
                    ~SourcesRelease()
                    {
                        // This runs on return and on an exception alike. It also drops sources
                        // given earlier through SetParamSources, so a later Generate writes
                        // markers until that method is called again.
                        m_generator.m_sources.clear();
                        m_generator.m_insertWriter.reset();
                    }
                } release{*this};
                // The null test comes first because the other two call the iterator. A null
                // iterator, an empty one and a count of zero all lead to the text with markers.
                const bool hasSets = (nullptr != in_parameterSets) && !in_parameterSets->IsEmpty() &&
                                     (in_parameterSets->GetParameterSetCount() > 0);
                std::vector<std::vector<DSI::IParameterSource*>> sets;
                if (!hasSets)
                {
                    // One empty set rather than none: WriteInsertValues makes one pass per set,
                    // and this pass writes the rows with markers.
                    sets.emplace_back();
                }
                while (hasSets && in_parameterSets->Next())
                {
                    // The ODBC layer may hand the same source objects for every set, each
                    // holding the current set's value: each set's values are written before
                    // the iterator moves on.
                    std::vector<DSI::IParameterSource*> sources;
                    in_parameterSets->GetParameterSet()->GetParameters(sources);
                    // The list holds pointers, not values, so it cannot be replayed after the
                    // loop. If one source object held 1 for the first set and 2 for the second,
                    // writing both sets at the end would give 2 twice.
                    sets.push_back(std::move(sources));
                    AddInsertRows(sets.back());
                }
                // With sets, the rows are already in the writer and only have to be taken out.
                // WriteInsertValues would discard them and read the sources again, after the
                // iterator has moved on.
                out_statements = hasSets ? m_insertWriter->TakeStatements() : WriteInsertValues(sets);
                m_insertWriter.reset();
                for (const std::string& statement : out_statements)
                {
                    LogStatement(statement);
                }
            }

            void HandleParameter(SQLEngine::AEParameter* in_node, std::string& out_text) override
            {
                // The choice between markers and literals is made for the whole list, not for each
                // parameter. Once any source is given, a parameter with no source or no data
                // raises an error naming its number, so a marker never ends up among literals.
                if (m_sources.empty())
                {
                    SQLizerBase::HandleParameter(in_node, out_text);
                    return;
                }
                DSI::IParameterSource* const source = FindSource(in_node->GetParameterNumber());
                Support::SqlData* const data = (nullptr == source) ? nullptr : source->GetInputSqlData();
                if (nullptr == data)
                {
                    std::vector<Support::LocalizableString> parameters;
                    parameters.emplace_back(Support::kelvo_wstring::CreateFromUTF8(std::to_string(in_node->GetParameterNumber())));
                    throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100,
                                                  Support::kelvo_wstring(u"TolvaParameterValueMissing"), parameters);
                }
                // The literal writer is told whether the value stands in an INSERT ... VALUES row,
                // so the same data can be written differently there than elsewhere in a statement.
                GenerateParameterLiteral(*data, IsInsertValues(), *m_settings, out_text);
            }

            /// The generic form writes the node's table name, which is its correlation name
            /// when it has one: the base table's own name is the data engine table's.
            void HandleTable(SQLEngine::AETable* in_node, std::string& out_text) override
            {
                Support::kelvo_wstring schema;
                in_node->GetSchemaName(schema);
                std::string name = ToUTF8(BaseTableName(*in_node));
                QuoteIdentifier(name);
                // The schema "#temp" and an empty schema are left out, and the table name then
                // stands alone. With schema s and table t both names are quoted separately and
                // joined by a dot, so the dot stays outside the quotes.
                if (!schema.IsEqual(Support::kelvo_wstring(u"#temp"), false) && (0 != schema.GetLength()))
                {
                    out_text += QuotedName(schema);
                    out_text += '.';
                }
                out_text += name;
            }

            /// UNION ALL where the derived table around the union applies the DISTINCT (servers
            /// without UNION DISTINCT), decided afresh at every generation.
            void HandleUnion(SQLEngine::AEUnion* in_node, std::string& out_text) override
            {
                const bool isAll = TolvaAETreeAnalyzer::IsUnionWrittenWithAll(*in_node, GetScopeManager());
                GenerateBinaryOperation(in_node->GetChild(0), in_node->GetChild(1), isAll ? "UNION ALL" : "UNION", out_text);
                // The trailing space keeps the second operand apart from whatever is appended
                // next.
                out_text += ' ';
            }

            void QuoteIdentifier(std::string& io_name) override
            {
                // The helper reads one string while it fills another, so the result goes through a
                // temporary before it replaces the name.
                std::string quoted;
                TolvaUtils::QuoteIdentifier(io_name, quoted);
                io_name = std::move(quoted);
            }

            void QuoteCorrIdentifier(std::string& io_name) override
            {
                QuoteIdentifier(io_name);
            }

        private:
            void LogStatement(const std::string& in_text)
            {
                // The marker text comes from an earlier Generate without sources; if there was
                // none, the entry has no statement text. In a batch, each statement is logged with
                // the same marker text unless values may be logged.
                KELVO_LOG_DEBUG(m_logger, PUSHDOWN_NAMESPACE, PUSHDOWN_CLASS, "Transformed HiveQL: %s",
                               m_settings->m_enableLogParameters ? in_text.c_str() : m_markerText.c_str());
            }

            /// The INSERT's statements with the rows of each set of values.
            std::vector<std::string> WriteInsertValues(const std::vector<std::vector<DSI::IParameterSource*>>& in_sets)
            {
                // Rows of a call that failed half-way are not this call's.
                m_insertWriter.reset();
                // The list must hold at least one set: the writer is created by the first
                // AddInsertRows and is used right after the loop.
                for (const std::vector<DSI::IParameterSource*>& sources : in_sets)
                {
                    AddInsertRows(sources);
                }
                std::vector<std::string> statements = m_insertWriter->TakeStatements();
                m_insertWriter.reset();
                return statements;
            }

            /// The VALUES rows written with the given values (markers without).
            void AddInsertRows(const std::vector<DSI::IParameterSource*>& in_sources)
            {
                // Created for the first set and kept for the following ones, so rows of several
                // sets can share a statement and the target's names are worked out once per call.
                if (!m_insertWriter)
                {
                    m_insertWriter = std::make_unique<TolvaInsertValuesWriter>(
                        InsertTarget(), m_settings->m_isSupportsInsertValues,
                        TolvaInsertValuesWriter::SendsColumnList(*m_settings),
                        TolvaInsertValuesWriter::MaxStatementBytes(*m_settings));
                }
                // HandleParameter takes its values from m_sources, so the set has to be in place
                // before the first value node is written.
                m_sources = in_sources;
                // Each set walks the same value nodes again. Aliases, scopes and clauses left from
                // the previous walk are cleared so that they cannot affect this one.
                m_aliasManager->Reset();
                m_scopeManager->Reset();
                m_clauses.Reset();
                // Child 1 of the INSERT holds the rows and child 0 the target table, as
                // InsertTarget reads it.
                SQLEngine::AENode* const rows = m_root->GetChild(1);
                for (std::uint32_t r = 0; r < rows->GetChildCount(); ++r)
                {
                    SQLEngine::AENode* const row = rows->GetChild(r);
                    std::vector<std::string> values;
                    for (std::uint32_t v = 0; v < row->GetChildCount(); ++v)
                    {
                        values.emplace_back();
                        // Each value gets a string of its own, so the writer receives separate
                        // values and not a joined text. VALUES (1, ?), (2, ?) leads to two AddRow
                        // calls with two strings each.
                        AppendNode(row->GetChild(v), values.back());
                    }
                    m_insertWriter->AddRow(values);
                }
            }

            static Support::kelvo_wstring BaseTableName(SQLEngine::AETable& in_table)
            {
                Support::kelvo_wstring name;
                if (const Support::SharedPtr<SQLEngine::DSIExtResultSet> base = in_table.GetTable(); !base.IsNull())
                {
                    base->GetTableName(name);
                }
                else
                {
                    // Without a data engine table, the node's own name is the only one there is.
                    in_table.GetTableName(name);
                }
                return name;
            }

            std::string QuotedName(const Support::kelvo_wstring& in_name)
            {
                std::string name = ToUTF8(in_name);
                QuoteIdentifier(name);
                return name;
            }

            TolvaInsertValuesWriter::Target InsertTarget()
            {
                // The casts here are unchecked, so the root must be an INSERT with a table as
                // child 0. Generate tests the statement first; a caller of GenerateInsertValues
                // has to know it, for instance from IsInsertValues.
                auto* const table = static_cast<SQLEngine::AETable*>(m_root->GetChild(0));
                TolvaInsertValuesWriter::Target target;
                Support::kelvo_wstring schema;
                table->GetSchemaName(schema);
                const Support::kelvo_wstring name = BaseTableName(*table);
                if (!schema.IsNull() && (0 != schema.GetLength()))
                {
                    target.m_table = QuotedName(schema) + ".";
                }
                target.m_table += QuotedName(name);
                // All columns of the table are listed in table order, whether the statement names
                // them or not. Which ones it names is told by m_columnPositions alone.
                for (std::uint16_t c = 0; c < table->GetColumnCount(); ++c)
                {
                    target.m_columns.push_back(QuotedName(table->GetColumn(c)->GetName()));
                }
                // A statement that names no columns has no list, or an empty one.
                const SQLEngine::AEValueList* const list =
                    static_cast<SQLEngine::AEInsert*>(static_cast<SQLEngine::AENode*>(m_root))->GetInsertColumns();
                if ((nullptr != list) && (list->GetChildCount() > 0))
                {
                    // The positions follow the order of the statement's list: for (c, a) the
                    // number of c comes before that of a. Without a list the member is left unset,
                    // which keeps "no columns named" apart from a list.
                    std::vector<std::size_t> positions;
                    for (std::uint32_t i = 0; i < list->GetChildCount(); ++i)
                    {
                        const auto* const column = static_cast<const SQLEngine::AEColumn*>(list->GetChild(i));
                        positions.push_back(column->GetColumnNum());
                    }
                    target.m_columnPositions = std::move(positions);
                }
                const Support::kelvo_wstring& correlation = table->GetCorrelationName();
                // This name is not quoted, unlike the table and column names above. The table's
                // own name stands in when the statement gives no correlation name.
                target.m_correlationName = ToUTF8((correlation.IsNull() || (0 == correlation.GetLength())) ? name : correlation);
                return target;
            }

            DSI::IParameterSource* FindSource(std::uint16_t in_number) const
            {
                // Sources are matched by parameter number, not by their place in the list, so gaps
                // and a different order do no harm. Null entries are skipped, and the first of two
                // with the same number wins.
                for (DSI::IParameterSource* source : m_sources)
                {
                    if ((nullptr != source) && (source->GetParameterNumber() == in_number))
                    {
                        return source;
                    }
                }
                return nullptr;
            }

            // Held for its lifetime only: no method of this class reads it, and it is released
            // with the generator.
            std::unique_ptr<SQLEngine::PSRootParseNode> m_parseTree;
            std::string m_insertClause;
            // Borrowed pointers, never deleted here.
            std::vector<DSI::IParameterSource*> m_sources;
            /// The last text generated without values, logged in place of texts with values.
            std::string m_markerText;
            /// The INSERT ... VALUES statements being written.
            std::unique_ptr<TolvaInsertValuesWriter> m_insertWriter;
        };
    }

    std::unique_ptr<TolvaPushdownGenerator> CreatePushdownGenerator(TolvaPushdownStatement in_statement)
    {
        // The statement is passed on by move, so ownership of its parse tree goes to the new
        // generator.
        return std::make_unique<TolvaRoadSQLizer>(std::move(in_statement));
    }

    bool IsPushdownRoadEnabled(const TolvaSettings& in_settings)
    {
        return in_settings.m_isSqlTranslationEnabled;
    }
}
