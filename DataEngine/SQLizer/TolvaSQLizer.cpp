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

namespace Kelvo::Tolva
{
    using namespace Kelvo::SQLEngine;
    using SQLizer::AppendText;
    using SQLizer::SQLizerBase;

    namespace
    {
        constexpr const char* SQLIZER_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* SQLIZER_CLASS = "QOSQLizer";
        /// The names of the system environment table (its table has its schema's name).
        constexpr std::string_view SYS_ENV_CATALOG = "SPARK";
        constexpr std::string_view SYS_ENV_SCHEMA = "spark_system";
        
// A function's entrance, logged as the logging macros log it. The log is mostly off: its call
// is kept out of the function's common road (the generator's code is cold at every
// statement, and its cost is the code it runs through).
#define TOLVA_SQLIZER_ENTRANCE() TOLVA_SQLIZER_ENTRANCE_AS(__func__)

// The entrance of a function logged under another function's name: a kept generator's
// release and new binding are logged as the destructor and constructor they stand for.
#define TOLVA_SQLIZER_ENTRANCE_AS(in_function)                                                                      \
    do                                                                                                               \
    {                                                                                                                \
        if (__builtin_expect(::Kelvo::Support::Impl::ShouldLogOrTr4ce(m_logger, ::Kelvo::Support::Impl::ToLogLevel(  \
                                 ::Kelvo::Support::LOG_KIND_FUNCTION_ENTRANCE)),                                     \
                             0))                                                                                     \
        {                                                                                                            \
            ::Kelvo::Support::Impl::LogAndOrTr4ce(m_logger, ::Kelvo::Support::LOG_KIND_FUNCTION_ENTRANCE, true,      \
                                                  __FILE__, SQLIZER_NAMESPACE, SQLIZER_CLASS, (in_function),         \
                                                  __LINE__, "unused");                                               \
        }                                                                                                            \
    } while (0)

        /// Copies a short text (a qualifier, a prefix) in a few moves of whole words, not a
        /// call: every byte of [io_at, io_at + in_length) is written, and no other.
        [[gnu::always_inline]] inline void CopyShort(const char* in_text, std::size_t in_length, char* io_at)
        {
            struct Block
            {
                std::uint64_t m_words[2];
            };
            if (in_length > 2 * sizeof(Block))
            {
                std::memcpy(io_at, in_text, in_length);
            }
            else if (in_length >= sizeof(Block))
            {
                PlainNameImpl::MoveOverlapping<Block>(in_text, in_length, io_at);
            }
            else if (in_length >= sizeof(std::uint64_t))
            {
                PlainNameImpl::MoveOverlapping<std::uint64_t>(in_text, in_length, io_at);
            }
            else if (in_length >= sizeof(std::uint32_t))
            {
                PlainNameImpl::MoveOverlapping<std::uint32_t>(in_text, in_length, io_at);
            }
            else if (0 != in_length)
            {
                io_at[0] = in_text[0];
                io_at[in_length / 2] = in_text[in_length / 2];
                io_at[in_length - 1] = in_text[in_length - 1];
            }
        }

        /// Writes the text at io_at when it fits before in_end; the end of it, or null.
        [[gnu::always_inline]] inline char* WriteIfFits(std::string_view in_text, char* io_at, const char* in_end)
        {
            if (in_text.size() > static_cast<std::size_t>(in_end - io_at))
            {
                return nullptr;
            }
            CopyShort(in_text.data(), in_text.size(), io_at);
            return io_at + in_text.size();
        }

        /// A column item's alias clause (none without an alias) written after its name, which
        /// ends at io_at (null: the name has no short form, nor then the item), within the
        /// room AppendIfPlainName gives it; the end of the item, or null.
        [[gnu::always_inline]] inline char* WriteItemAlias(const std::string* in_alias, char* io_at)
        {
            if ((nullptr == in_alias) || (nullptr == io_at))
            {
                return io_at;
            }
            const char* const end = io_at + SQLizerBase::COLUMN_ITEM_ROOM / 2;
            char* const at = WriteIfFits(" AS ", io_at, end);
            return (nullptr == at) ? nullptr : WriteIfPlainName(in_alias->data(), in_alias->size(), at, end);
        }

        /// WriteItemAlias as a call of its own, for an alias the common item's road does not write.
        [[gnu::noinline]] char* WriteItemAliasApart(const std::string* in_alias, char* io_at)
        {
            return WriteItemAlias(in_alias, io_at);
        }

        /// Appends in_prefix and the name between backquotes when the name is short and plain
        /// (WriteIfPlainName), in one append; false, with nothing appended, otherwise.
        template <typename TUnit>
        bool AppendIfPlainName(const TUnit* in_units, std::size_t in_length, std::string& io_text, std::string_view in_prefix = {})
        {
            char quoted[96];
            const char* const end = quoted + sizeof(quoted);
            char* at = WriteIfFits(in_prefix, quoted, end);
            at = (nullptr == at) ? nullptr : WriteIfPlainName(in_units, in_length, at, end);
            if (nullptr == at)
            {
                return false;
            }
            io_text.append(quoted, static_cast<std::size_t>(at - quoted));
            return true;
        }

        /// Appends " AS " and the alias between backquotes, as AppendIfPlainName does, when the
        /// alias is short (every name the generator gives a literal) and plain: in one append
        /// with no loop; false, with nothing appended, otherwise.
        [[gnu::always_inline]] inline bool AppendIfShortPlainAlias(std::string_view in_alias, std::string& io_text)
        {
            if ((0 == in_alias.size()) || (in_alias.size() > SHORT_PLAIN_NAME))
            {
                return false;
            }
            char clause[4 + SHORT_PLAIN_NAME + 2];
            std::memcpy(clause, " AS ", 4);
            const char* const end = WriteIfShortPlainName(in_alias.data(), in_alias.size(), clause + 4);
            if (nullptr == end)
            {
                return false;
            }
            io_text.append(clause, static_cast<std::size_t>(end - clause));
            return true;
        }

        /// The one non-terminal child of the kind; null when there is none or more than one.
        PSParseNode* OnlyParseChildOfKind(const PSParseNode* in_node, std::int32_t in_kind)
        {
            PSParseNode* found = nullptr;
            const std::uint32_t count = in_node->GetChildCount();
            for (std::uint32_t i = 0; i < count; ++i)
            {
                PSParseNode* child = in_node->GetChild(i);
                if ((nullptr != child) && (PS_DT_PARENT == child->GetDataType()) && (in_kind == child->GetNonTerminalType()))
                {
                    if (nullptr != found)
                    {
                        return nullptr;
                    }
                    found = child;
                }
            }
            return found;
        }
    }

    TolvaSQLizer::TolvaSQLizer(void* in_dataEngine,
                               AEStatement* in_root,
                               std::unique_ptr<PSRootParseNode> in_parseTree,
                               Support::ILogger* in_logger,
                               TolvaMetadataCache* in_metadataCache,
                               const TolvaSettings& in_settings,
                               std::string in_insertClause,
                               std::string in_catalogName) :
        TolvaSQLizerAnalyzerPart(in_settings),
        SQLizerBase(in_dataEngine, in_root, m_treeAnalyzer, in_logger, &in_settings, std::move(in_catalogName)),
        m_insertClause(std::move(in_insertClause)),
        m_metadataCache(in_metadataCache),
        m_tolvaSettings(&in_settings),
        m_isSelectWithoutFrom(IsSelectWithoutFrom(in_root)),
        // The one question put to the parse tree: the tree goes with the argument, before any
        // text is written (a large statement's parse tree outweighs its text many times).
        m_isStarOfOneTable(!m_isSelectWithoutFrom && IsStarOfOneTable(in_parseTree.get()))
    {
        TOLVA_SQLIZER_ENTRANCE();
        // The server takes no AS before a correlation name, and every select item and set
        // operation column is named.
        GetOptions().Disable(SQLizer::SQLIZER_OPT_AS_FOR_TABLE);
        GetOptions().Disable(SQLizer::SQLIZER_OPT_AS_FOR_DERIVED_TABLE);
        GetOptions().Enable(SQLizer::SQLIZER_OPT_SCHEMA_TABLE_CORRELATION);
        GetOptions().Enable(SQLizer::SQLIZER_OPT_ALIAS_EVERY_SELECT_ITEM);
        GetOptions().Enable(SQLizer::SQLIZER_OPT_SET_OPERATION_CLASS_ALIAS);
        GetScopeManager().SetClauseSet({SQLizer::SQLIZER_CLAUSE_TOP, SQLizer::SQLIZER_CLAUSE_ORDER_BY});
        BindStatement(in_root);
    }

    inline void TolvaSQLizer::BindStatement(AEStatement* in_root)
    {
        if (m_isStarOfOneTable)
        {
            BindStarList(in_root);
        }
        // Only an insert is asked about its source.
        m_isInsertValues = (nullptr != in_root) && (AE_NT_STMT_INSERT == in_root->GetNodeType()) && IsInsertValuesStatement(in_root);
        // The relations asked about were the previous statement's.
        m_itemNamesRelation = nullptr;
        m_itemNamesCount = 0;
    }

    void TolvaSQLizer::BindStarList(AEStatement* in_root)
    {
        if ((nullptr != in_root) && (AE_NT_STMT_QUERY == in_root->GetNodeType()) && (0 != in_root->GetChildCount()) &&
            (nullptr != in_root->GetChild(0)) && (AE_NT_RX_PROJECT == in_root->GetChild(0)->GetNodeType()))
        {
            // The statement's own list goes as a star (see GenerateTopLevelSelectList): names
            // for its items would be neither written nor referred to.
            GetScopeManager().SetUnnamedItemsLevel(in_root);
        }
    }

    TolvaSQLizer::~TolvaSQLizer()
    {
        if (!m_isReleased)
        {
            TOLVA_SQLIZER_ENTRANCE();
        }
    }

    bool TolvaSQLizer::Release()
    {
        // Logged as the destructor logs: to the log, the statement's generator ends here.
        TOLVA_SQLIZER_ENTRANCE_AS("~TolvaSQLizer");
        m_isReleased = true;
        m_paramSources.clear();
        if (__builtin_expect(nullptr != m_valueWork, 0))
        {
            DropValueWork();
        }
        return ReleaseStatement();
    }

    void TolvaSQLizer::DropValueWork()
    {
        m_valueWork.reset();
    }

    void TolvaSQLizer::Rebind(TolvaPushdownStatement& io_statement)
    {
        // Every member as the constructor leaves it; the options and clause set it chose are
        // the same for every statement, and stay. The parts are read from the road's record,
        // with no copy of them made for the call.
        AEStatement* const root = io_statement.m_statement;
        const TolvaSettings& settings = *io_statement.m_settings;
        m_treeAnalyzer.Rebind(settings);
        RebindStatement(io_statement.m_dataEngine, root, io_statement.m_logger, &settings, std::move(io_statement.m_catalog));
        m_insertColumnTypes.clear();
        TakeTextIfChanged(m_insertClause, std::move(io_statement.m_insertClause));
        m_metadataCache = io_statement.m_metadataCache;
        m_tolvaSettings = &settings;
        m_isSelectWithoutFrom = IsSelectWithoutFrom(root);
        m_isStarOfOneTable = !m_isSelectWithoutFrom && IsStarOfOneTable(io_statement.m_parseTree.get());
        m_currentSchema.clear();
        m_insertValuePosition = 0;
        m_parameterMode = ParameterMode::Marker;
        m_templateState = TemplateState::Unknown;
        m_rewriteDepth = 0;
        m_templateHitRewrite = false;
        m_insertTemplateState = TemplateState::Unknown;
        m_isTableRenamed = false;
        m_isSysEnvTable = false;
        // Logged as the constructor logs.
        TOLVA_SQLIZER_ENTRANCE_AS("TolvaSQLizer");
        m_isReleased = false;
        BindStatement(root);
        // Read: freed now, as the constructor frees it.
        io_statement.m_parseTree.reset();
    }

    template <typename TMarkerText>
    void TolvaSQLizer::LogTransformedText(const std::string& in_text, bool in_hasValues, const TMarkerText& in_markerText)
    {
        if (__builtin_expect(!Support::Impl::ShouldLogOrTr4ce(m_logger, Support::Impl::ToLogLevel(Support::LOG_KIND_INFO)), 1))
        {
            return;
        }
        // Parameter values are the application's data: they reach the log only when asked for.
        if (in_hasValues && !m_tolvaSettings->m_enableLogParameters)
        {
            const std::string marker = in_markerText();
            KELVO_LOG_INFO(m_logger, SQLIZER_NAMESPACE, SQLIZER_CLASS, "Transformed HiveQL: %s", marker.c_str());
            return;
        }
        KELVO_LOG_INFO(m_logger, SQLIZER_NAMESPACE, SQLIZER_CLASS, "Transformed HiveQL: %s", in_text.c_str());
    }

    void TolvaSQLizer::Generate(std::string& out_text)
    {
        TOLVA_SQLIZER_ENTRANCE();
        if (__builtin_expect(!m_paramSources.empty() || !m_insertClause.empty() || (nullptr != m_valueWork), 0))
        {
            GenerateWithValues(out_text);
            return;
        }
        // The common statement: no parameter values to write in, no insert clause before it
        // and no kept buffer of a parameter set's text.
        std::string text;
        {
            ParameterScope parameters(*this, ParameterMode::Marker);
            // Only a statement without FROM can be a select list of literals: no other is asked.
            // The text is this call's own: a refused statement leaves the caller's as it was.
            if (!m_isSelectWithoutFrom || !WriteLiteralSelect(text))
            {
                WriteStatement(text);
            }
        }
        // Without values the text is the one logged: no other is ever made.
        LogTransformedText(text, false, []() { return std::string(); });
        out_text = std::move(text);
    }

    void TolvaSQLizer::GenerateWithValues(std::string& out_text)
    {
        const bool hasValues = !m_paramSources.empty();
        std::string text;
        {
            ParameterScope parameters(*this, hasValues ? ParameterMode::Inline : ParameterMode::Marker);
            if (hasValues && (TemplateState::Unknown == m_templateState))
            {
                BuildTemplate();
            }
            if (hasValues && (TemplateState::Ready == m_templateState))
            {
                // Only the values differ from set to set: the rest of the text is the same
                // for every generation.
                // Written into the buffer the caller's previous text had: no allocation per
                // set once the texts are of a size.
                ValueWork& work = GetValueWork();
                text.swap(work.m_setText);
                text.clear();
                for (std::size_t i = 0; i < work.m_templateParameters.size(); ++i)
                {
                    text += work.m_templatePieces[i];
                    AppendParameterValue(work.m_templateParameters[i], text);
                }
                text += work.m_templatePieces.back();
            }
            else if (!m_isSelectWithoutFrom || !WriteLiteralSelect(text))
            {
                WriteStatement(text);
            }
        }
        if (!m_insertClause.empty())
        {
            text.insert(0, m_insertClause + " ");
        }
        LogTransformedText(text, hasValues, [this]() {
            std::string marker;
            SQLizerBase::Generate(marker);
            return m_insertClause.empty() ? marker : m_insertClause + " " + marker;
        });
        if (m_valueWork)
        {
            // Only the texts of parameter sets are written into a kept buffer: the caller's
            // previous text's.
            out_text.swap(text);
            m_valueWork->m_setText.swap(text);
        }
        else
        {
            out_text = std::move(text);
        }
    }

    void TolvaSQLizer::BuildTemplate()
    {
        // A mark is \x01, the mark's number and \x02: a statement whose own text holds
        // either byte cannot be cut at its marks safely.
        m_templateState = TemplateState::Unusable;
        const ParameterMode mode = m_parameterMode;
        const auto generateIn = [&](ParameterMode in_mode, std::string& out_generated) {
            m_parameterMode = in_mode;
            try
            {
                SQLizerBase::Generate(out_generated);
            }
            catch (...)
            {
                m_parameterMode = mode;
                throw;
            }
            m_parameterMode = mode;
        };
        std::string marker;
        generateIn(ParameterMode::Marker, marker);
        if (std::string::npos != marker.find_first_of("\x01\x02"))
        {
            return;
        }
        std::string marked;
        GetValueWork().m_templateMarks.clear();
        m_templateHitRewrite = false;
        generateIn(ParameterMode::Template, marked);
        if (m_templateHitRewrite)
        {
            return;
        }
        std::vector<std::string> pieces;
        std::vector<std::uint16_t> parameters;
        if (!SplitAtMarks(marked, pieces, parameters))
        {
            return;
        }
        ValueWork& work = GetValueWork();
        work.m_templatePieces = std::move(pieces);
        work.m_templateParameters = std::move(parameters);
        m_templateState = TemplateState::Ready;
    }

    bool TolvaSQLizer::SplitAtMarks(const std::string& in_marked,
                                    std::vector<std::string>& out_pieces,
                                    std::vector<std::uint16_t>& out_parameters) const
    {
        out_pieces.assign(1, std::string());
        out_parameters.clear();
        for (std::size_t at = 0; at < in_marked.size();)
        {
            const std::size_t mark = in_marked.find('\x01', at);
            if (std::string::npos == mark)
            {
                out_pieces.back().append(in_marked, at, std::string::npos);
                break;
            }
            out_pieces.back().append(in_marked, at, mark - at);
            const std::size_t end = in_marked.find('\x02', mark);
            if (std::string::npos == end)
            {
                return false;
            }
            std::size_t index = 0;
            for (std::size_t i = mark + 1; i < end; ++i)
            {
                index = index * 10 + static_cast<std::size_t>(in_marked[i] - '0');
            }
            // The marks were counted by the template walk that wrote the text.
            if ((nullptr == m_valueWork) || (index >= m_valueWork->m_templateMarks.size()))
            {
                return false;
            }
            out_parameters.push_back(m_valueWork->m_templateMarks[index]);
            out_pieces.emplace_back();
            at = end + 1;
        }
        return true;
    }

    void TolvaSQLizer::SetParamSources(const std::vector<DSI::IParameterSource*>& in_sources, std::uint32_t in_set)
    {
        TOLVA_SQLIZER_ENTRANCE();
        m_paramSources = in_sources;
        m_paramSet = in_set;
    }

    void TolvaSQLizer::SetPushedValueReader(TolvaPushedValueReader in_reader)
    {
        m_pushedValueReader = std::move(in_reader);
    }

    void TolvaSQLizer::Refuse(AENode* in_node)
    {
        std::string unused;
        SQLizerBase::DefaultHandle(in_node, unused);
    }

    void TolvaSQLizer::ResetWalk()
    {
        m_aliasManager.Reset();
        m_scopeManager.Reset();
        m_clauses.Reset();
    }

    std::string TolvaSQLizer::TextOf(AENode* in_node)
    {
        std::string text;
        AppendNode(in_node, text);
        return text;
    }

    std::vector<std::string> TolvaSQLizer::ArgumentTexts(AEScalarFn* in_node, std::uint32_t in_count)
    {
        AEValueList* arguments = in_node->GetArguments();
        if ((nullptr == arguments) || (arguments->GetChildCount() < in_count))
        {
            Refuse(in_node);
        }
        std::vector<std::string> texts;
        texts.reserve(in_count);
        for (std::uint32_t i = 0; i < in_count; ++i)
        {
            texts.push_back(TextOf(arguments->GetChild(i)));
        }
        return texts;
    }

    // Relational expressions.

    void TolvaSQLizer::HandleTable(AETable* in_node, std::string& out_text)
    {
        TOLVA_SQLIZER_ENTRANCE();
        // Nearly every table is a plain server table: known by its type's identity (the same
        // record, one comparison) before the search of the class graph a cast makes.
        const SQLEngine::DSIExtResultSet* const baseTable = in_node->GetTable().Get();
        const bool isServerTable = (nullptr != baseTable) && (typeid(*baseTable) == typeid(TolvaTable));
        if (!isServerTable || !WriteTableOfASCIINames(*static_cast<const TolvaTable*>(baseTable), out_text))
        {
            HandleTableApart(in_node, !isServerTable, out_text);
        }
    }

    [[gnu::always_inline]] inline bool TolvaSQLizer::WriteTableOfASCIINames(const TolvaTable& in_table, std::string& out_text)
    {
        const std::string* catalogText = nullptr;
        const std::string* schemaText = nullptr;
        const std::string* tableText = nullptr;
        if (!in_table.GetNamesIfASCII(catalogText, schemaText, tableText))
        {
            return false;
        }
        // ASCII names are the UTF-8 of their wide forms: written from the table's own bytes.
        NoteSysEnvTable(*catalogText, *schemaText, *tableText);
        m_currentSchema = *schemaText;
        WriteBaseTableName(Support::kelvo_wstring(), m_currentSchema, *tableText, out_text);
        return true;
    }

    void TolvaSQLizer::HandleTableApart(AETable* in_node, bool in_mayBeServerTable, std::string& out_text)
    {
        // A table of a class derived from the server table's, or one whose names are not all
        // ASCII: the cast, then the names read as wide texts.
        if (in_mayBeServerTable)
        {
            const auto* const serverTable = dynamic_cast<const TolvaTable*>(in_node->GetTable().Get());
            if ((nullptr != serverTable) && WriteTableOfASCIINames(*serverTable, out_text))
            {
                return;
            }
        }
        Support::kelvo_wstring catalog;
        Support::kelvo_wstring schema;
        Support::kelvo_wstring table;
        GetBaseTableNames(in_node, catalog, schema, table);
        std::string table8 = ToUTF8(table);
        NoteSysEnvTable(ToUTF8(catalog), ToUTF8(schema), table8);
        m_currentSchema = ToUTF8(schema);
        WriteBaseTableName(schema, m_currentSchema, std::move(table8), out_text);
    }

    inline void TolvaSQLizer::NoteSysEnvTable(const std::string& in_catalog, const std::string& in_schema, const std::string& in_table)
    {
        // Names of other lengths are never equal to these, whatever their case: most tables
        // are told apart by their names' lengths alone, with no call made.
        if (!m_isSysEnvTable && (SYS_ENV_CATALOG.size() == in_catalog.size()) && (SYS_ENV_SCHEMA.size() == in_schema.size()) &&
            (SYS_ENV_SCHEMA.size() == in_table.size()))
        {
            NoteSysEnvTableOfItsLengths(in_catalog, in_schema, in_table);
        }
    }

    void TolvaSQLizer::NoteSysEnvTableOfItsLengths(const std::string& in_catalog,
                                                   const std::string& in_schema,
                                                   const std::string& in_table)
    {
        if (Support::EqualsNoCase(in_catalog, std::string(SYS_ENV_CATALOG)) &&
            Support::EqualsNoCase(in_schema, std::string(SYS_ENV_SCHEMA)) && Support::EqualsNoCase(in_table, std::string(SYS_ENV_SCHEMA)))
        {
            // The data engine answers this table itself.
            m_isSysEnvTable = true;
        }
    }

    void TolvaSQLizer::GenerateChainPart(AENode* in_link, SQLizer::SQLizerChainPart in_part, std::string& io_text)
    {
        const AENodeType kind = in_link->GetNodeType();
        // The operator the statement wrote decides, not the operands' types: || joins numbers
        // as text too, and '1' + '2' is the server's addition. The operands are written in
        // place, as they stand: no rewrite looks at their texts.
        if ((AE_NT_VX_ADD == kind) && static_cast<AEAdd*>(in_link)->IsConcatenation())
        {
            AppendText(io_text, CONCAT_PARTS[in_part]);
            return;
        }
        if (SQLizer::SQLIZER_CHAIN_BETWEEN == in_part)
        {
            if (AE_NT_RX_CROSSJOIN == kind)
            {
                AppendText(io_text, " JOIN ");
                return;
            }
            // A UNION whose derived table applies DISTINCT is written UNION ALL; the tree
            // keeps the application's UNION for the next generation.
            if ((AE_NT_RX_UNION == kind) && !static_cast<const AEUnion*>(in_link)->IsAllOptPresent() &&
                TolvaAETreeAnalyzer::IsUnionWrittenWithAll(*static_cast<const AEUnion*>(in_link), GetScopeManager()))
            {
                AppendText(io_text, " UNION ALL ");
                return;
            }
        }
        SQLizerBase::GenerateChainPart(in_link, in_part, io_text);
    }

    bool TolvaSQLizer::IsExpandSyntheticQueryScopeSelectList(AENode* in_relation)
    {
        const AENode* parent = (nullptr == in_relation) ? nullptr : in_relation->GetParent();
        if ((nullptr != parent) && (AE_NT_RX_DISTINCT == parent->GetNodeType()))
        {
            return true;
        }
        return SQLizerBase::IsExpandSyntheticQueryScopeSelectList(in_relation);
    }

    void TolvaSQLizer::GenerateJoinOperator(std::int32_t in_joinType, std::string& out_text)
    {
        if (0 == in_joinType)
        {
            out_text = "JOIN";
            return;
        }
        SQLizerBase::GenerateJoinOperator(in_joinType, out_text);
    }

    void TolvaSQLizer::GenerateSetQuantifier(std::int32_t in_quantifier, std::string& io_text)
    {
        if (SE_SQ_ALL == in_quantifier)
        {
            return;
        }
        SQLizerBase::GenerateSetQuantifier(in_quantifier, io_text);
    }

    void TolvaSQLizer::GenerateTopInternal2(AENode* in_count, AENode* in_operand, bool in_isPercent, std::string& io_text)
    {
        TOLVA_SQLIZER_ENTRANCE();
        if (in_isPercent)
        {
            // LIMIT takes a row count only.
            ThrowDialectError(u"TolvaTopPercentUsed");
        }
        GenerateTopOperand(in_operand, io_text);
        AppendText(io_text, " LIMIT ");
        GenerateTopValue(in_count, io_text);
        // LIMIT skip, count (and OFFSET ... FETCH): the rows skipped must be skipped on the
        // server too, or the first rows come back in their place.
        AENode* skip = nullptr;
        if (AE_NT_RX_TOPNSORT == in_operand->GetNodeType())
        {
            skip = static_cast<AETopNSort*>(in_operand)->GetSkipExpr().Get();
        }
        else if ((nullptr != in_operand->GetParent()) && (AE_NT_RX_TOP == in_operand->GetParent()->GetNodeType()))
        {
            skip = static_cast<AETop*>(in_operand->GetParent())->GetSkipExpr();
        }
        if (nullptr != skip)
        {
            AppendText(io_text, "OFFSET ");
            GenerateTopValue(skip, io_text);
        }
        AppendSpace(io_text);
    }

    void TolvaSQLizer::GenerateTopLevelSelectList(AEProject* in_node, std::string& io_text)
    {
        if (!m_isStarOfOneTable || HasAncestorOfKind(in_node, AE_NT_RX_DISTINCT))
        {
            SQLizerBase::GenerateTopLevelSelectList(in_node, io_text);
            return;
        }
        AppendText(io_text, "* ");
    }

    inline bool TolvaSQLizer::IsSelectWithoutFrom(const AEStatement* in_root)
    {
        // The tree reads one row of no columns only where the query had no FROM clause.
        if ((nullptr == in_root) || (AE_NT_STMT_QUERY != in_root->GetNodeType()) || (0 == in_root->GetChildCount()))
        {
            return false;
        }
        const AENode* project = in_root->GetChild(0);
        return (nullptr != project) && (AE_NT_RX_PROJECT == project->GetNodeType()) && (0 != project->GetChildCount()) &&
               (nullptr != project->GetChild(0)) && (AE_NT_RX_DUMMYTABLE == project->GetChild(0)->GetNodeType());
    }

    bool TolvaSQLizer::WriteLiteralSelect(std::string& io_text)
    {
        // The shape: a query over a projection of the one-row table whose items are literals,
        // each maybe renamed. Such a statement opens one level with no relation, and the
        // dialect's analyzer asks for nothing in it: its items are named in their order, and
        // its text is "SELECT ", the items (each literal and its alias) joined by ", ", the
        // space after the list, the exposed columns' (none) and the one after the FROM item
        // (none either, with no join filters).
        // The statement was bound as a query whose first child is a projection of the one-row
        // table (IsSelectWithoutFrom): only the rest of the shape is asked here.
        AENode* const root = m_root;
        if (!m_isShortRoads || (1 != root->GetChildCount()))
        {
            return false;
        }
        AENode* const project = root->GetChild(0);
        if (2 != project->GetChildCount())
        {
            return false;
        }
        AENode* const list = project->GetChild(1);
        if ((nullptr == list) || (AE_NT_VALUELIST != list->GetNodeType()) || (list->GetParent() != project))
        {
            return false;
        }
        const std::uint32_t count = list->GetChildCount();
        for (std::uint32_t i = 0; i < count; ++i)
        {
            const AENode* const item = list->GetChild(i);
            const AENode* const literal =
                ((nullptr != item) && (AE_NT_VX_RENAME == item->GetNodeType()) && (0 != item->GetChildCount())) ? item->GetChild(0) : item;
            if ((nullptr == literal) || (AE_NT_VX_LITERAL != literal->GetNodeType()) || (item->GetParent() != list))
            {
                return false;
            }
        }
        // The names as the level's walk gives them; only a rename is named when not every item is.
        m_aliasManager.Reset();
        m_clauses.Reset();
        const bool namesEveryItem = m_options.IsEnabled(SQLizer::SQLIZER_OPT_ALIAS_EVERY_SELECT_ITEM);
        io_text.reserve(m_lastTextLength);
        AppendText(io_text, std::string_view("SELECT "));
        {
            SQLizer::SQLizerClauseGuard clause(m_clauses, SQLizer::SQLIZER_CLAUSE_SELECT_LIST);
            for (std::uint32_t i = 0; i < count; ++i)
            {
                if (0 != i)
                {
                    AppendText(io_text, std::string_view(", "));
                }
                AENode* const item = list->GetChild(i);
                const bool isRename = AE_NT_VX_RENAME == item->GetNodeType();
                // A select list's literal is never written as a BIT keyword (only an insert's
                // value and a SET clause's are): HandleLiteral's other forms, logged as it logs.
                TOLVA_SQLIZER_ENTRANCE_AS("HandleLiteral");
                WriteSelectListLiteral(static_cast<AELiteral*>(isRename ? item->GetChild(0) : item), io_text);
                if (!isRename && !namesEveryItem)
                {
                    continue;
                }
                const std::string_view alias = m_aliasManager.TakeItemAlias(item);
                if (!AppendIfShortPlainAlias(alias, io_text) && !AppendIfPlainName(alias.data(), alias.size(), io_text, " AS "))
                {
                    AppendAliasClauseApart(alias, io_text);
                }
            }
        }
        AppendText(io_text, std::string_view("   "));
        m_lastTextLength = io_text.size();
        return true;
    }

    void TolvaSQLizer::AppendAliasClauseApart(std::string_view in_alias, std::string& io_text)
    {
        AppendAliasClause(std::string(in_alias), io_text);
    }

    bool TolvaSQLizer::IsStarOfOneTable(const PSRootParseNode* in_parseTree)
    {
        if (nullptr == in_parseTree)
        {
            return false;
        }
        try
        {
            const PSParseNode* root = in_parseTree->GetRootNode();
            if ((nullptr == root) || (PS_DT_PARENT != root->GetDataType()) ||
                (PS_NT_SELECT_STATEMENT != root->GetNonTerminalType()))
            {
                return false;
            }
            // The select list first: most statements are answered by it, without their FROM
            // clause looked for.
            const PSParseNode* selectList = OnlyParseChildOfKind(root, PS_NT_SELECT_LIST);
            if ((nullptr == selectList) || (1 != selectList->GetChildCount()))
            {
                return false;
            }
            const PSParseNode* column = OnlyParseChildOfKind(selectList, PS_NT_COLUMN_REFERENCE);
            if (nullptr == column)
            {
                return false;
            }
            const PSParseNode* references = OnlyParseChildOfKind(root, PS_NT_TABLE_REFERENCE_LIST);
            if ((nullptr == references) || (1 != references->GetChildCount()))
            {
                return false;
            }
            bool isStar = false;
            for (std::uint32_t i = 0; i < column->GetChildCount(); ++i)
            {
                const PSParseNode* child = column->GetChild(i);
                isStar = isStar || ((nullptr != child) && (PS_DT_FLAG == child->GetDataType()) && (PS_FLAG_STAR == child->GetFlagValue()));
            }
            const PSParseNode* reference = OnlyParseChildOfKind(references, PS_NT_TABLE_REFERENCE);
            return isStar && (nullptr != reference) && (nullptr != OnlyParseChildOfKind(reference, PS_NT_TABLE_NAME));
        }
        catch (...)
        {
            // Any doubt keeps the generic select list, which is always right.
            return false;
        }
    }

    void TolvaSQLizer::QuoteIdentifier(std::string& io_name)
    {
        std::string quoted;
        AppendQuotedIdentifier(io_name, quoted);
        io_name.swap(quoted);
    }

    void TolvaSQLizer::QuoteCorrIdentifier(std::string& io_name)
    {
        // Generated names are plain, but a correlation name may come from the application's
        // text: quoted like any name, it cannot end the statement's syntax early.
        QuoteIdentifier(io_name);
    }

    void TolvaSQLizer::AppendQuotedCorrIdentifier(const std::string& in_name, std::string& io_text)
    {
        AppendQuotedIdentifier(in_name, io_text);
    }

    void TolvaSQLizer::AppendQuotedIdentifier(const std::string& in_name, std::string& io_text)
    {
        // QuoteIdentifier's form, written in place; a plain name (every generated one, most
        // others) without the general quoting's calls.
        if (!AppendIfPlainName(in_name.data(), in_name.size(), io_text))
        {
            AppendQuotedName(in_name, io_text);
        }
    }

    void TolvaSQLizer::AppendAliasClause(const std::string& in_alias, std::string& io_text)
    {
        // A plain alias (every generated one) is written with its AS in one append.
        if (!AppendIfPlainName(in_alias.data(), in_alias.size(), io_text, " AS "))
        {
            SQLizerBase::AppendAliasClause(in_alias, io_text);
        }
    }

    void TolvaSQLizer::AppendQuotedColumnName(const AEValueExpr& in_expression, std::string& io_text)
    {
        AppendQualifiedColumnName({}, in_expression, io_text);
    }

    void TolvaSQLizer::AppendQualifiedColumnName(std::string_view in_qualifier, const AEValueExpr& in_expression, std::string& io_text)
    {
        // Nearly every column's name is plain: copied from its code units once, after its
        // qualifier, in one append, as a select item without an alias is written (the same
        // code, which a select list has run already). Any other name takes the general
        // quoting, which escapes or refuses what it holds.
        char item[COLUMN_ITEM_ROOM];
        const char* const at = TolvaSQLizer::WriteQualifiedColumnItem(in_qualifier, in_expression, nullptr, item);
        if (nullptr == at)
        {
            AppendText(io_text, in_qualifier);
            SQLizerBase::AppendQuotedColumnName(in_expression, io_text);
            return;
        }
        io_text.append(item, static_cast<std::size_t>(at - item));
    }

    char* TolvaSQLizer::WriteReadColumnItem(std::string_view in_qualifier,
                                            const AEValueExpr& in_expression,
                                            const std::string* in_alias,
                                            char* io_at)
    {
        // WriteQualifiedColumnItem's form with the column's name read and checked here.
        constexpr std::size_t PART_ROOM = COLUMN_ITEM_ROOM / 2;
        const char* const end = io_at + PART_ROOM;
        const Support::kelvo_wstring* kept = in_expression.GetKeptName();
        const icu::UnicodeString* units = (nullptr == kept) ? nullptr : kept->GetICUString();
        char* at = (nullptr == units) ? nullptr : WriteIfFits(in_qualifier, io_at, end);
        at = (nullptr == at) ? nullptr : WriteIfPlainName(units->getBuffer(), static_cast<std::size_t>(units->length()), at, end);
        return WriteItemAlias(in_alias, at);
    }

    char* TolvaSQLizer::WriteQualifiedColumnItem(std::string_view in_qualifier,
                                                 const AEValueExpr& in_expression,
                                                 const std::string* in_alias,
                                                 char* io_at)
    {
        // The common item: a column of the kept table the previous item asked about, with a
        // short qualifier, name and alias. Its text is written with no call made and no
        // loop: the qualifier and the ready quoted name copied, the alias checked and copied
        // a few words at a time. Any other item takes the general form, and any other alias
        // its general form: each writes what this one would.
        constexpr std::size_t BLOCK = TolvaKeptColumnItemNames::READABLE_AFTER_START;
        constexpr std::size_t SHORT_QUALIFIER = 2 * BLOCK;
        static_assert(SHORT_QUALIFIER + BLOCK + 4 + SHORT_PLAIN_NAME + 2 <= COLUMN_ITEM_ROOM / 2);
        if ((AE_NT_VX_COLUMN != in_expression.GetNodeType()) || (in_qualifier.size() > SHORT_QUALIFIER))
        {
            return WriteGeneralColumnItem(in_qualifier, in_expression, in_alias, io_at);
        }
        const auto& column = static_cast<const AEColumn&>(in_expression);
        if (!column.HasNamedRelation())
        {
            return WriteGeneralColumnItem(in_qualifier, in_expression, in_alias, io_at);
        }
        if (column.GetNamedRelationalExpr() != m_itemNamesRelation)
        {
            return WriteItemOfNewRelation(in_qualifier, column, in_alias, io_at);
        }
        // No names: no count (and names left from another statement are not read).
        const std::uint16_t number = column.GetColumnInfo().GetColumnNumberInNamedRelationalExpr();
        if (number >= m_itemNamesCount)
        {
            return WriteGeneralColumnItem(in_qualifier, in_expression, in_alias, io_at);
        }
        const std::string_view quoted = m_itemNames->Get(number);
        if (quoted.empty() || (quoted.size() > BLOCK))
        {
            return WriteGeneralColumnItem(in_qualifier, in_expression, in_alias, io_at);
        }
        CopyShort(in_qualifier.data(), in_qualifier.size(), io_at);
        char* const at = io_at + in_qualifier.size();
        std::memcpy(at, quoted.data(), BLOCK);
        if (nullptr == in_alias)
        {
            return at + quoted.size();
        }
        // A short alias (every name the generator counts) is checked and copied in a word
        // or a few bytes; any other is written after the name by the general form's own code.
        char* const name = at + quoted.size();
        const std::size_t length = in_alias->size();
        if ((0 == length) || (length >= sizeof(std::uint64_t)))
        {
            return WriteItemAliasApart(in_alias, name);
        }
        std::memcpy(name, " AS ", 4);
        char* const written = WriteIfShortPlainName(in_alias->data(), length, name + 4);
        return (nullptr != written) ? written : WriteItemAliasApart(in_alias, name);
    }

    void TolvaSQLizer::AskAboutRelation(const AENamedRelationalExpr* in_relation)
    {
        m_itemNamesRelation = in_relation;
        m_itemNames = FindKeptItemNames(in_relation);
        m_itemNamesCount = (nullptr == m_itemNames) ? 0 : m_itemNames->GetCount();
    }

    char* TolvaSQLizer::WriteItemOfNewRelation(std::string_view in_qualifier,
                                               const AEColumn& in_column,
                                               const std::string* in_alias,
                                               char* io_at)
    {
        // The relation's kept names are looked for once, as KeptItemName would; the item is
        // then the relation's like the ones after it.
        const AENamedRelationalExpr* const relation = in_column.GetNamedRelationalExpr();
        AskAboutRelation(relation);
        return TolvaSQLizer::WriteQualifiedColumnItem(in_qualifier, in_column, in_alias, io_at);
    }

    char* TolvaSQLizer::WriteGeneralColumnItem(std::string_view in_qualifier,
                                               const AEValueExpr& in_expression,
                                               const std::string* in_alias,
                                               char* io_at)
    {
        // A plain column with a plain alias (nearly every select item) is written as it is
        // read; any other takes its two parts' own forms. Each part within the room its own
        // form gives it (AppendIfPlainName's), so that the same names take the general forms
        // as before.
        constexpr std::size_t PART_ROOM = COLUMN_ITEM_ROOM / 2;
        const char* const end = io_at + PART_ROOM;
        const std::string_view quoted = KeptItemName(in_expression);
        if (quoted.empty())
        {
            return WriteReadColumnItem(in_qualifier, in_expression, in_alias, io_at);
        }
        // A kept table's name was found plain once: only its room is asked here. A short name
        // is moved whole in one block (the kept names can be read a block past each start,
        // and the item has the room).
        char* at = (in_qualifier.size() + quoted.size() <= PART_ROOM) ? WriteIfFits(in_qualifier, io_at, end) : nullptr;
        if (nullptr != at)
        {
            constexpr std::size_t BLOCK = TolvaKeptColumnItemNames::READABLE_AFTER_START;
            static_assert(PART_ROOM + BLOCK <= COLUMN_ITEM_ROOM);
            if (quoted.size() <= BLOCK)
            {
                std::memcpy(at, quoted.data(), BLOCK);
            }
            else
            {
                std::memcpy(at, quoted.data(), quoted.size());
            }
            at += quoted.size();
        }
        return WriteItemAlias(in_alias, at);
    }

    inline std::string_view TolvaSQLizer::KeptItemName(const AEValueExpr& in_expression)
    {
        // What the reference's kept name (GetKeptName) is: its relation's column's name.
        if (AE_NT_VX_COLUMN != in_expression.GetNodeType())
        {
            return {};
        }
        const auto& column = static_cast<const AEColumn&>(in_expression);
        if (!column.HasNamedRelation())
        {
            return {};
        }
        const AENamedRelationalExpr* const relation = column.GetNamedRelationalExpr();
        if (relation != m_itemNamesRelation)
        {
            AskAboutRelation(relation);
        }
        const std::uint16_t number = column.GetColumnInfo().GetColumnNumberInNamedRelationalExpr();
        if (number >= m_itemNamesCount)
        {
            return {};
        }
        return m_itemNames->Get(number);
    }

    const TolvaKeptColumnItemNames* TolvaSQLizer::FindKeptItemNames(const AENamedRelationalExpr* in_relation)
    {
        // The relation's columns are then the kept ones, in their order (a table's references
        // are holders over its select columns): renamed columns, or a table of another kind,
        // are read as they stand.
        if ((AE_NT_RX_TABLE != in_relation->GetNodeType()) || in_relation->HasOverridingColumnNames())
        {
            return nullptr;
        }
        const DSIExtResultSet* const table = static_cast<const AETable*>(in_relation)->GetTable().Get();
        if ((nullptr == table) || (typeid(*table) != typeid(TolvaTable)))
        {
            return nullptr;
        }
        const TolvaKeptTableColumns* const kept = static_cast<const TolvaTable*>(table)->GetKeptColumnsInUse();
        if (nullptr == kept)
        {
            return nullptr;
        }
        const TolvaKeptColumnItemNames& names = kept->GetItemNames();
        return (names.GetCount() == in_relation->GetColumnCount()) ? &names : nullptr;
    }

    void TolvaSQLizer::AppendQualifiedColumnItem(std::string_view in_qualifier,
                                                 const AEValueExpr& in_expression,
                                                 const std::string* in_alias,
                                                 std::string& io_text)
    {
        // The short form in one append.
        char item[COLUMN_ITEM_ROOM];
        const char* at = WriteQualifiedColumnItem(in_qualifier, in_expression, in_alias, item);
        if (nullptr == at)
        {
            SQLizerBase::AppendQualifiedColumnItem(in_qualifier, in_expression, in_alias, io_text);
            return;
        }
        io_text.append(item, static_cast<std::size_t>(at - item));
    }

    void TolvaSQLizer::RectifyBaseTableName(std::string& io_name)
    {
        if (nullptr != m_metadataCache)
        {
            const std::string given = io_name;
            m_metadataCache->ConverToBackendTableName(m_currentSchema, io_name);
            m_isTableRenamed = m_isTableRenamed || (given != io_name);
        }
    }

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
        if (!isBit)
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
                    std::vector<std::uint16_t>& marks = GetValueWork().m_templateMarks;
                    AppendText(out_text, std::to_string(marks.size()));
                    AppendText(out_text, '\x02');
                    marks.push_back(number);
                }
                return;
            case ParameterMode::Inline:
                break;
        }
        AppendParameterValue(number, out_text);
    }

    void TolvaSQLizer::AppendParameterValue(std::uint16_t number, std::string& out_text)
    {
        GenerateParameterSourceLiteral(m_paramSources, number, m_paramSet, m_pushedValueReader ? &m_pushedValueReader : nullptr,
                                       m_isInsertValues, *m_tolvaSettings, out_text);
    }

    void TolvaSQLizer::AppendScalarFnName(AEScalarFn* in_node, std::string& io_text)
    {
        if (SE_FN_MOD == in_node->GetScalarFnId())
        {
            AppendText(io_text, "PMOD");
            return;
        }
        SQLizerBase::AppendScalarFnName(in_node, io_text);
    }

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
                const RewriteScope rewrite(*this);
                const std::vector<std::string> arguments = ArgumentTexts(in_node, 4);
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
                const bool isApproximate = (nullptr != type) && type->IsApproximateNumericType();
                GenerateTruncateFunction(arguments[0], arguments[1], isApproximate, out_text);
                return;
            }
            case SE_FN_DATABASE:
                // The schema the session stands in, as the server names it.
                AppendText(out_text, "current_database()");
                return;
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
            {
                const RewriteScope rewrite(*this);
                // ODBC's MOD takes the dividend's sign (MOD(-7, 3) is -1), as the server's %
                // does; its PMOD would give 2. The operands are written in place: nothing is
                // put between them but the operator.
                AEValueList* arguments = in_node->GetArguments();
                if ((nullptr == arguments) || (arguments->GetChildCount() < 2))
                {
                    Refuse(in_node);
                }
                AppendText(out_text, '(');
                AppendOperand(arguments->GetChild(0), out_text);
                AppendText(out_text, std::string_view(" % "));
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
        std::string typeName;
        if ((count >= 2) && (AE_NT_VX_LITERAL == arguments->GetChild(1)->GetNodeType()))
        {
            typeName = ToUTF8(static_cast<const AELiteral*>(arguments->GetChild(1))->GetLiteralValue());
            target.m_typeName = &typeName;
        }
        std::string length;
        if ((3 == count) && (AE_NT_VX_LITERAL == arguments->GetChild(2)->GetNodeType()) &&
            (PS_LITERAL_USINT == static_cast<const AELiteral*>(arguments->GetChild(2))->GetLiteralType()))
        {
            length = ToUTF8(static_cast<const AELiteral*>(arguments->GetChild(2))->GetLiteralValue());
            target.m_length = &length;
        }
        GenerateCastFunction(TextOf(arguments->GetChild(0)), target, *m_tolvaSettings, io_text);
    }

    std::int32_t TolvaSQLizer::TimePrecisionOf(AEScalarFn* in_node)
    {
        // The builder accepts only an integer literal here.
        AEValueList* arguments = in_node->GetArguments();
        const auto* literal = ((nullptr == arguments) || (1 != arguments->GetChildCount()))
                                  ? nullptr
                                  : dynamic_cast<const AELiteral*>(arguments->GetChild(0));
        if (nullptr == literal)
        {
            Refuse(in_node);
        }
        const std::string digits = ToUTF8(literal->GetLiteralValue());
        std::int32_t precision = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), precision);
        if ((std::errc() != error) || (digits.data() + digits.size() != end))
        {
            Refuse(in_node);
        }
        return precision;
    }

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
        const auto* timestamp = dynamic_cast<const AEValueExpr*>(in_node->GetArguments()->GetChild(2));
        const Support::SqlTypeMetadata* type = (nullptr == timestamp) ? nullptr : timestamp->GetMetadata();
        const std::int16_t sqlType = (nullptr == type) ? SQL_TYPE_TIMESTAMP : type->GetSqlType();
        const bool isTimestamp = (SQL_TYPE_TIMESTAMP == sqlType) || (SQL_TIMESTAMP == sqlType);
        GenerateTimestampAdd(arguments[0], arguments[1], arguments[2], *m_tolvaSettings, out_text, isTimestamp);
    }

    void TolvaSQLizer::HandleTimestampDiff(AEScalarFn* in_node, std::string& out_text)
    {
        TOLVA_SQLIZER_ENTRANCE();
        const RewriteScope rewrite(*this);
        const std::vector<std::string> arguments = ArgumentTexts(in_node, 3);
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
        Tolva::GenerateTimestampLiteral(in_value, m_isInsertValues, *m_tolvaSettings, io_text);
    }

    void TolvaSQLizer::GenerateDateLiteral(const std::string& in_value, std::string& io_text)
    {
        TOLVA_SQLIZER_ENTRANCE();
        if (!m_isInsertValues && (m_tolvaSettings->m_hiveVersionLevel < 3))
        {
            // Older servers have no DATE literal: midnight of the day, through the slot so a
            // derived dialect's timestamp form applies.
            GenerateTimestampLiteral(in_value + " 00:00:00", io_text);
            return;
        }
        Tolva::GenerateDateLiteral(in_value, m_isInsertValues, *m_tolvaSettings, io_text);
    }

    std::unique_ptr<TolvaSQLizer> CreateTolvaSQLizer(AEStatement* in_root,
                                                     std::unique_ptr<PSRootParseNode> in_parseTree,
                                                     const TolvaSettings& in_settings,
                                                     Support::ILogger* in_logger,
                                                     TolvaMetadataCache* in_metadataCache,
                                                     std::string in_insertClause)
    {
        return std::make_unique<TolvaSQLizer>(nullptr, in_root, std::move(in_parseTree), in_logger, in_metadataCache,
                                              in_settings, std::move(in_insertClause), std::string());
    }
}
