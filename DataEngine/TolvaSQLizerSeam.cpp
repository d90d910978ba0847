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
#include "SQLEngine/AEProcessor/AETree/Relational/AETable.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "SQLEngine/Parser/PSRootParseNode.h"
#include "SQLizer/SQLizerBase.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/LocalizableString.h"
#include "Utils/TolvaUtils.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr const char* PUSHDOWN_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* PUSHDOWN_CLASS = "QOSQLizer";

        /// The generic generator with what the road needs of the dialect: backtick names,
        /// parameter values written in as literals, the INSERT clause of a split INSERT ...
        /// SELECT in front. The dialect generator takes its place through
        /// CreatePushdownGenerator.
        class TolvaRoadSQLizer : public SQLizer::SQLizerBase, public TolvaPushdownGenerator
        {
        public:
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

            void Generate(std::string& out_text) override
            {
                KELVO_LOG_FUNCTION_ENTRANCE(m_logger, PUSHDOWN_NAMESPACE, PUSHDOWN_CLASS);
                std::string text;
                SQLizerBase::Generate(text);
                if (!m_insertClause.empty())
                {
                    text.insert(0, m_insertClause);
                }
                // Inlined values stay out of the log unless the connection asks for them:
                // the text with markers stands for it.
                if (m_sources.empty() || m_settings->m_enableLogParameters)
                {
                    KELVO_LOG_INFO(m_logger, PUSHDOWN_NAMESPACE, PUSHDOWN_CLASS, "Transformed HiveQL: %s", text.c_str());
                    if (m_sources.empty())
                    {
                        m_markerText = text;
                    }
                }
                else
                {
                    KELVO_LOG_INFO(m_logger, PUSHDOWN_NAMESPACE, PUSHDOWN_CLASS, "Transformed HiveQL: %s",
                                   m_markerText.c_str());
                }
                out_text = std::move(text);
            }

            bool IsSysEnvTableQuery() override
            {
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

            void SetParamSources(const std::vector<DSI::IParameterSource*>& in_sources) override
            {
                m_sources = in_sources;
            }

            void GenerateInsertValues(DSI::IParameterSetIter* in_parameterSets, std::vector<std::string>& out_statements) override
            {
                out_statements.clear();
                // The sources are the iterator's: none is kept past this call, whatever happens.
                struct SourcesRelease
                {
                    std::vector<DSI::IParameterSource*>& m_sources;
                    ~SourcesRelease()
                    {
                        m_sources.clear();
                    }
                } release{m_sources};
                const bool hasSets = (nullptr != in_parameterSets) && !in_parameterSets->IsEmpty() &&
                                     (in_parameterSets->GetParameterSetCount() > 0);
                if (!hasSets)
                {
                    m_sources.clear();
                    out_statements.emplace_back();
                    Generate(out_statements.back());
                    return;
                }
                while (in_parameterSets->Next())
                {
                    std::vector<DSI::IParameterSource*> sources;
                    in_parameterSets->GetParameterSet()->GetParameters(sources);
                    m_sources = std::move(sources);
                    out_statements.emplace_back();
                    Generate(out_statements.back());
                }
            }

            void HandleParameter(SQLEngine::AEParameter* in_node, std::string& out_text) override
            {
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
                GenerateParameterLiteral(*data, IsInsertValues(), *m_settings, out_text);
            }

            void QuoteIdentifier(std::string& io_name) override
            {
                std::string quoted;
                TolvaUtils::QuoteIdentifier(io_name, quoted);
                io_name = std::move(quoted);
            }

            void QuoteCorrIdentifier(std::string& io_name) override
            {
                QuoteIdentifier(io_name);
            }

        private:
            DSI::IParameterSource* FindSource(std::uint16_t in_number) const
            {
                for (DSI::IParameterSource* source : m_sources)
                {
                    if ((nullptr != source) && (source->GetParameterNumber() == in_number))
                    {
                        return source;
                    }
                }
                return nullptr;
            }

            std::unique_ptr<SQLEngine::PSRootParseNode> m_parseTree;
            std::string m_insertClause;
            std::vector<DSI::IParameterSource*> m_sources;
            /// The last text generated without values, logged in place of texts with values.
            std::string m_markerText;
        };
    }

    std::unique_ptr<TolvaPushdownGenerator> CreatePushdownGenerator(TolvaPushdownStatement in_statement)
    {
        return std::make_unique<TolvaRoadSQLizer>(std::move(in_statement));
    }

    bool IsPushdownRoadEnabled(const TolvaSettings& in_settings)
    {
        return in_settings.m_isSqlTranslationEnabled;
    }
}
