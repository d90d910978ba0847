#include "DataEngine/TolvaPushdownGenerator.h"

#include <utility>

#include "DriverCommon/TolvaSettings.h"
#include "DataEngine/SQLizer/TolvaSQLizer.h"
#include "SQLEngine/Parser/PSRootParseNode.h"

namespace Kelvo::Tolva
{
    namespace
    {
        /// The server's dialect generator as the road uses it: the generator is made in the
        /// same allocation as its road's handle.
        class TolvaDialectGenerator : public TolvaPushdownGenerator
        {
        public:
            // Taken by reference: the statement's parts are moved once, into the generator.
            explicit TolvaDialectGenerator(TolvaPushdownStatement&& in_statement) :
                m_sqlizer(in_statement.m_dataEngine,
                            in_statement.m_statement,
                            std::move(in_statement.m_parseTree),
                            in_statement.m_logger,
                            in_statement.m_metadataCache,
                            *in_statement.m_settings,
                            std::move(in_statement.m_insertClause),
                            std::move(in_statement.m_catalog))
            {
            }

            void Generate(std::string& out_text) override
            {
                m_sqlizer.Generate(out_text);
            }

            bool IsSysEnvTableQuery() override
            {
                return m_sqlizer.IsSysEnvTableQuery();
            }

            bool IsInsertValues() override
            {
                return m_sqlizer.IsInsertValues();
            }

            void SetParamSources(const std::vector<DSI::IParameterSource*>& in_sources) override
            {
                m_sqlizer.SetParamSources(in_sources);
            }

            void GenerateInsertValues(DSI::IParameterSetIter* in_parameterSets, std::vector<std::string>& out_statements) override
            {
                out_statements = m_sqlizer.GenerateInsertValues(in_parameterSets);
            }

        private:
            TolvaSQLizer m_sqlizer;
        };

        // A generator is made and dropped per statement: one that fits the allocator's small
        // per-thread cache costs some tens of instructions to allocate, a larger one some
        // thousands. Members a plain statement never uses are made on first use instead.
        static_assert(sizeof(TolvaDialectGenerator) <= 1024, "the per-statement generator outgrew a quick allocation");
    }

    std::unique_ptr<TolvaPushdownGenerator> CreatePushdownGenerator(TolvaPushdownStatement&& in_statement)
    {
        return std::make_unique<TolvaDialectGenerator>(std::move(in_statement));
    }
}
