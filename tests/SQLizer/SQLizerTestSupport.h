#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "DSI/DSIConnProperties.h"
#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "Support/AttributeData.h"
#include "SQLEngine/DSIExt/DSIExtTestSupport.h"
#include "SQLizer/SQLizerAETreeAnalyzer.h"
#include "SQLizer/SQLizerBase.h"
#include "Support/kelvo_wstring.h"
#include "../SQLEngine/AEProcessor/AEBuilder/AEBuilderTestSupport.h"

namespace KelvoTest
{
    /// Statements built by the real parser and AE builder on the test engine (tables t with
    /// columns a and b, u with c and d), and the generic generator over them.
    class SQLizerFixture : public EngineFixture
    {
    protected:
        void SetUp() override
        {
            SetConnectionProperty(Kelvo::DSI::DSI_CONN_DATA_SOURCE_READ_ONLY,
                Kelvo::Support::AttributeData::MakeNewWStringAttributeData(Kelvo::Support::kelvo_wstring(u"N")));
            Engine().m_tables["t"] = {{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}};
            Engine().m_tables["u"] = {{u"c", SQL_INTEGER}, {u"d", SQL_INTEGER}};
            Engine().m_tables["s"] = {{u"v", SQL_VARCHAR}, {u"w", SQL_VARCHAR}};
        }

        /// Builds the text's statement and a generator over it; false when the build failed.
        bool Prepare(const char16_t* in_text)
        {
            m_generator.reset();
            m_statementTree.reset();
            const Failure failure = BuildStatement(Engine(), in_text, m_statementTree);
            EXPECT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            if (failure.m_thrown || !m_statementTree)
            {
                return false;
            }
            m_generator = std::make_unique<Kelvo::SQLizer::SQLizerBase>(
                nullptr, m_statementTree.get(), std::make_unique<Kelvo::SQLizer::SQLizerAETreeAnalyzer>(), nullptr, nullptr, "");
            return true;
        }

        /// The text of the prepared statement, or the refusal (text left as it was).
        Failure Generate(std::string& io_text)
        {
            return CaptureFailure([&] { m_generator->Generate(io_text); });
        }

        std::unique_ptr<Kelvo::SQLEngine::AEStatement> m_statementTree;
        std::unique_ptr<Kelvo::SQLizer::SQLizerBase> m_generator;
    };
}
