// Every row of the scalar-function table reaches every reader of it: the builder finds the
// function by its name, the AE tree's XML log names it, the executor builds it and the
// engine's messages name it. Here, beside the XML log, the highest of the readers, so one
// program sees them all; a row that one reader cannot handle fails here by its name.
#include <sqlext.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "../../SQLEngine/Executor/Materializer/MaterializerTestSupport.h"
#include "DataEngine/SQLizer/TolvaAETreeXmlGenerator.h"
#include "SQLEngine/Common/AEScalarFnTable.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETScalarFnFactory.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using AEScalarFnReadersTest = KelvoTest::MaterializerFixture;

    constexpr const char* TIMESTAMP = "{ts '2020-01-02 10:11:12'}";

    /// An argument of the class from the test table t (a INTEGER, s VARCHAR), or a literal
    /// where the table has no column of it.
    std::string ArgumentOf(AEScalarFnArgClass in_class)
    {
        switch (in_class)
        {
            case AEScalarFnArgClass::Character: return "s";
            case AEScalarFnArgClass::Date:
            case AEScalarFnArgClass::Time: return TIMESTAMP;
            default: return "a";
        }
    }

    /// A call of the row's function with arguments of its classes; the functions with
    /// argument forms of their own as applications write them.
    std::string CallOf(const AEScalarFnInfo& in_row)
    {
        const std::string name(in_row.m_name);
        const std::string timestamp(TIMESTAMP);
        switch (in_row.m_literal)
        {
            case AEScalarFnLiteralCheck::Special:
                if ("EXTRACT" == name)
                {
                    return "EXTRACT(YEAR FROM " + timestamp + ")";
                }
                if ("TIMESTAMPADD" == name)
                {
                    return "{fn TIMESTAMPADD(SQL_TSI_DAY, a, " + timestamp + ")}";
                }
                if ("TIMESTAMPDIFF" == name)
                {
                    return "{fn TIMESTAMPDIFF(SQL_TSI_DAY, " + timestamp + ", " + timestamp + ")}";
                }
                if ("IFNULL" == name)
                {
                    return "{fn IFNULL(a, b)}";
                }
                if ("NVL" == name)
                {
                    return "nvl(a, b)";
                }
                if ("CONVERT" == name)
                {
                    return "{fn CONVERT(s, SQL_INTEGER)}";
                }
                return name + "(s AS INTEGER)";
            default: break;
        }
        if ((SE_FN_ROUND == in_row.m_id) || (SE_FN_BROUND == in_row.m_id))
        {
            // The places are a constant: the server refuses them read from rows.
            return "{fn " + name + "(a, 2)}";
        }
        if (SE_FN_RAND1 == in_row.m_id)
        {
            // The seed is a constant: the server refuses one read from rows.
            return "{fn RAND(7)}";
        }
        std::string arguments;
        for (std::size_t i = 0; i < in_row.m_minArgs; ++i)
        {
            arguments += (0 == i ? "" : ", ") + ArgumentOf(in_row.m_classes[i]);
        }
        // The server's form of an ODBC name is what a bare call of the name means.
        const bool serverForm = (SE_FN_SERVER_LENGTH == in_row.m_id) || (SE_FN_SERVER_LOCATE == in_row.m_id) ||
                                (SE_FN_SERVER_LOCATE3 == in_row.m_id) || (SE_FN_SERVER_CHAR == in_row.m_id) ||
                                (SE_FN_SERVER_REPEAT == in_row.m_id) || (SE_FN_SERVER_SOUNDEX == in_row.m_id) ||
                                (SE_FN_SERVER_SIGN == in_row.m_id);
        return serverForm ? name + "(" + arguments + ")" : "{fn " + name + "(" + arguments + ")}";
    }

    TEST_F(AEScalarFnReadersTest, EveryRowReachesEveryReader)
    {
        std::size_t reached = 0;
        for (const AEScalarFnInfo& row : AE_SCALAR_FNS)
        {
            const std::string text = "SELECT " + CallOf(row) + " FROM t";
            SCOPED_TRACE(text);
            ETKelvoMaterializer materializer(m_context);
            const std::u16string wide(text.begin(), text.end());
            ETRelationalExpr* executed = nullptr;
            const KelvoTest::Failure failure = KelvoTest::CaptureFailure([&] { executed = BuiltTree(materializer, wide.c_str()); });
            if (failure.m_thrown || (nullptr == executed))
            {
                ADD_FAILURE() << "not built and materialized: " << failure.m_keyOrText;
                continue;
            }

            // The builder: the name and count give the row's id.
            AEStatement* statement = m_statements.back().get();
            AENode* found = KelvoTest::FindKind(statement, AE_NT_VX_SCALAR_FN);
            if (nullptr == found)
            {
                found = KelvoTest::FindKind(statement, AE_NT_VX_CAST_FN);
            }
            if (nullptr == found)
            {
                ADD_FAILURE() << "no function in the tree";
                continue;
            }
            EXPECT_EQ(row.m_id, static_cast<AEScalarFn*>(found)->GetScalarFnId());
            ++reached;

            // The XML log: the name where the row shows it.
            std::string xml;
            Kelvo::Tolva::TolvaAETreeXmlGenerator().Generate(statement, xml);
            const std::string logged = (AEScalarFnLabelUse::Everywhere == row.m_labelUse) ? row.m_label : "UNKNOWN";
            EXPECT_NE(std::string::npos, xml.find("scalarFnID=\"" + logged + "\"")) << xml;

            // The executor: a function node of its own, or the conversion CAST and CONVERT
            // become.
            const bool converts = (SE_FN_CAST == row.m_id) || (SE_FN_CONVERT == row.m_id);
            EXPECT_NE(nullptr, KelvoTest::FindET(executed, converts ? ET_NT_CONVERT : ET_NT_SCALAR_FN));

            // The engine's messages: the name with its variant's suffix.
            if (AEScalarFnLabelUse::Nowhere != row.m_labelUse)
            {
                EXPECT_EQ(std::string(row.m_label), SEGetStringForScalarFn(row.m_id).GetAsUTF8());
            }
        }
        EXPECT_EQ(AE_SCALAR_FNS.size(), reached);
    }
}
