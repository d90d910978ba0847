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

// TolvaSQLizer: making, releasing and binding again, writing a statement with and without its
// values, the template of marks, and what the walk asks. The clauses are written by
// TolvaSQLizer*.cpp beside it.

namespace Kelvo::Tolva
{
    using namespace Kelvo::SQLEngine;
    using SQLizer::AppendText;
    using SQLizer::SQLizerBase;

    using namespace TolvaSQLizerDetail;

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
                    AppendParameterValue(work.m_templateParameters[i], text, work.m_templateRowCounts[i]);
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
        GetValueWork().m_templateMarkRowCounts.clear();
        m_templateHitRewrite = false;
        generateIn(ParameterMode::Template, marked);
        if (m_templateHitRewrite)
        {
            return;
        }
        std::vector<std::string> pieces;
        std::vector<std::uint16_t> parameters;
        std::vector<bool> rowCounts;
        if (!SplitAtMarks(marked, pieces, parameters, &rowCounts))
        {
            return;
        }
        ValueWork& work = GetValueWork();
        work.m_templatePieces = std::move(pieces);
        work.m_templateParameters = std::move(parameters);
        work.m_templateRowCounts = std::move(rowCounts);
        m_templateState = TemplateState::Ready;
    }

    bool TolvaSQLizer::SplitAtMarks(const std::string& in_marked,
                                    std::vector<std::string>& out_pieces,
                                    std::vector<std::uint16_t>& out_parameters,
                                    std::vector<bool>* out_rowCounts) const
    {
        out_pieces.assign(1, std::string());
        out_parameters.clear();
        if (nullptr != out_rowCounts)
        {
            out_rowCounts->clear();
        }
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
            if (nullptr != out_rowCounts)
            {
                out_rowCounts->push_back(m_valueWork->m_templateMarkRowCounts[index]);
            }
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
