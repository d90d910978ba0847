#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "AEOptimizerTestSupport.h"
#include "SQLEngine/AEProcessor/AEOptimizer/AEKelvoOptimizer.h"
#include "SQLEngine/DSIExt/DSIExtExecutorContext.h"
#include "SQLEngine/DSIExt/DataEnginePropertyKey.h"
#include "Support/AttributeData.h"

namespace KelvoTest
{
    /// One dump of "AETree.log": the stage label of its header and its node lines.
    struct TreeDump
    {
        std::string m_label;
        std::string m_body;
    };

    /// Statements of the optimizer fixture optimized through the optimizer entry, over an
    /// executor of the test engine, with the tree dumps read back from the log folder.
    class KelvoOptimizerFixture : public OptimizerFixture
    {
    protected:
        KelvoOptimizerFixture() : m_factoryScope(m_factoryScript)
        {
        }

        /// The context of the test engine's executor, made on first use.
        Kelvo::SQLEngine::DSIExtExecutorContext& ExecutorContext()
        {
            if (!m_executor)
            {
                MakeExecutor();
            }
            return *m_executor->GetExecutorContext();
        }

        /// A fresh engine with the same tables, so that a case sets its own properties (the
        /// engine's context copies them when it is made). Statements of the old engine must
        /// be gone.
        void RestartEngine()
        {
            const auto tables = Engine().m_tables;
            m_executor.reset();
            m_engine.reset();
            Engine().m_tables = tables;
        }

        void SetStages(std::uint32_t in_stages)
        {
            Engine().SetProperty(Kelvo::SQLEngine::DEP_TREE_LOG_STAGES, Kelvo::Support::AttributeData::MakeNewUInt32AttributeData(in_stages));
        }

        void Optimize(Kelvo::SQLEngine::AEStatement* io_statement, std::int64_t in_parameterSetCount = 1)
        {
            Kelvo::SQLEngine::AEKelvoOptimizer(&ExecutorContext(), in_parameterSetCount).Optimize(io_statement);
        }

        std::filesystem::path LogFile(const char* in_name) const
        {
            return m_settings.LogFolder() / in_name;
        }

        /// The dumps of "AETree.log" in file order (none when there is no file).
        std::vector<TreeDump> ReadDumps() const
        {
            static const std::string rule = " ==========================================================";
            std::vector<TreeDump> dumps;
            std::ifstream file(LogFile("AETree.log"));
            std::string line;
            while (std::getline(file, line))
            {
                const std::size_t rulePos = line.rfind(rule);
                if ((std::string::npos != rulePos) && (rulePos + rule.size() == line.size()))
                {
                    const std::string head = line.substr(0, rulePos);
                    const std::size_t colon = head.rfind(": ");
                    dumps.push_back({(std::string::npos == colon) ? head : head.substr(colon + 2), std::string()});
                    continue;
                }
                if (!dumps.empty())
                {
                    dumps.back().m_body += line + "\n";
                }
            }
            return dumps;
        }

        std::vector<std::string> DumpLabels() const
        {
            std::vector<std::string> labels;
            for (const TreeDump& dump : ReadDumps())
            {
                labels.push_back(dump.m_label);
            }
            return labels;
        }

        FactoryScript m_factoryScript;
        ScopedResultFactory m_factoryScope;
    };
}
