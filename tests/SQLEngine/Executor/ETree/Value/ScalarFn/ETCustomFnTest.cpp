#include <sqlext.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../ETreeTestSupport.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETCustomFn.h"
#include "SQLEngine/Executor/ETree/Value/ETNull.h"
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETOtherFns.h"
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETScalarFnFactory.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        using ETTesting::Metadata;

        /// REVERSE-like function over one integer: the decimal digits of its argument,
        /// repeated to 100 characters; counts its executions.
        class DigitsFunction : public DSIExtCustomScalarFunction
        {
        public:
            DigitsFunction() : m_input(Metadata(SQL_INTEGER)), m_result(Metadata(SQL_VARCHAR))
            {
            }

            void GetName(Support::kelvo_wstring& out_name) const override
            {
                out_name = Support::kelvo_wstring("DIGITS");
            }

            const Support::SqlTypeMetadata* GetResultMetadata() const override
            {
                return m_result.get();
            }

            std::vector<const Support::SqlTypeMetadata*> GetArgumentMetadata() const override
            {
                return {m_input.get()};
            }

            bool UpdateMetadata(const std::vector<const Support::SqlTypeMetadata*>&, bool) override
            {
                return false;
            }

            void Execute(std::vector<DSIExtParameterValue>& io_arguments) override
            {
                ++m_executions;
                m_value.clear();
                if (io_arguments.at(0).Retrieve())
                {
                    const auto value = ETTesting::IntOf(io_arguments.at(0).GetRequest());
                    while (m_value.size() < 100)
                    {
                        m_value += std::to_string(*value);
                    }
                    m_value.resize(100);
                }
            }

            bool RetrieveData(Support::SqlData* io_data, std::int64_t in_offset, std::int64_t in_maxSize) override
            {
                ETDataRequest request;
                request.SetSqlData(io_data);
                request.SetOffset(in_offset);
                request.SetMaxSize(in_maxSize);
                io_data->SetNull(false);
                const bool more = SatisfyWith(request, m_value.data(), static_cast<std::uint32_t>(m_value.size()));
                request.SetSqlData(nullptr);
                return more;
            }

            int m_executions = 0;

        private:
            std::unique_ptr<Support::SqlTypeMetadata> m_input;
            std::unique_ptr<Support::SqlTypeMetadata> m_result;
            std::string m_value;
        };

        TEST(ETCustomFn, ExecutesOncePerRowHoweverManyPiecesAreRead)
        {
            Support::SharedPtr<DigitsFunction> function(new DigitsFunction());
            auto argument = ETTesting::Int(42);
            std::vector<ETValueExprPtr> nodes{argument};
            ETCustomFn node(function, std::make_unique<ETValueList>(std::move(nodes)));
            EXPECT_EQ(Support::kelvo_wstring("ETCustomFn: DIGITS"), node.GetLogString());
            node.Open();
            std::unique_ptr<Support::SqlTypeMetadata> resultType = Metadata(SQL_VARCHAR);
            ETDataRequest request(resultType.get(), true);
            for (const int row : {42, 7})
            {
                argument->m_value = row;
                std::string whole;
                request.SetMaxSize(30);
                for (std::int64_t offset = 0;; offset += 30)
                {
                    request.SetOffset(offset);
                    const bool more = node.RetrieveData(request);
                    whole.append(static_cast<const char*>(request.GetSqlData()->GetBuffer()), request.GetSqlData()->GetLength());
                    if (!more)
                    {
                        break;
                    }
                }
                EXPECT_EQ(100U, whole.size());
                EXPECT_EQ(std::to_string(row), whole.substr(0, std::to_string(row).size()));
            }
            EXPECT_EQ(2, function->m_executions);
            EXPECT_EQ(2, argument->m_retrievals);
        }

        TEST(ETCustomFn, DatabaseUserAndDefault)
        {
            std::unique_ptr<Support::SqlTypeMetadata> type = Metadata(SQL_WVARCHAR);
            ETDataRequest request(type.get(), true);
            request.SetMaxSize(-1);
            ETConnectionTextFn database("ETDatabaseFn", std::u16string(u"sales\u00e9"));
            database.RetrieveData(request);
            EXPECT_EQ(std::u16string(u"sales\u00e9"),
                std::u16string(static_cast<const char16_t*>(request.GetSqlData()->GetBuffer()), request.GetSqlData()->GetLength() / 2));
            ETConnectionTextFn user("ETUserFn", std::nullopt);
            user.RetrieveData(request);
            EXPECT_TRUE(request.GetSqlData()->IsNull());

            ETDefault marker;
            ETDataRequest untouched(type.get(), true);
            marker.RetrieveData(untouched);
            EXPECT_TRUE(untouched.IsDefault());
            EXPECT_THROW(marker.GetChild(0), SEInvalidOperationException);
        }
    }
}

#include "SQLEngine/Common/SELogicErrorException.h"
#include "SQLEngine/Executor/ETree/Value/ETNativeValueExpr.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// A native value "parameter + 1000 × execution": each evaluator reads the parameter
        /// when it is made.
        class PlusExecutions : public DSIExtNativeValue
        {
        public:
            class Evaluator : public DSIExtNativeValueEvaluator
            {
            public:
                explicit Evaluator(std::int32_t in_value) : m_value(in_value)
                {
                }

                bool RetrieveData(Support::DataRequest& io_request) override
                {
                    ETTesting::SetInt(io_request, m_value);
                    return false;
                }

                std::int32_t m_value;
            };

            void UpdateParameterMetadata(std::vector<std::unique_ptr<Support::SqlTypeMetadata>>&, bool) override
            {
            }

            std::unique_ptr<DSIExtNativeValueEvaluator> CreateEvaluator(std::vector<DSIExtNamedParameterValue>& io_parameters) override
            {
                ++m_evaluators;
                EXPECT_EQ(Support::kelvo_wstring("p"), io_parameters.at(0).GetName());
                EXPECT_TRUE(io_parameters.at(0).Retrieve());
                return std::make_unique<Evaluator>(*ETTesting::IntOf(io_parameters.at(0).GetRequest()) + 1000 * m_evaluators);
            }

            int m_evaluators = 0;
        };

        TEST(ETNativeValueExpr, EachOpenEvaluatesTheCurrentParameterValues)
        {
            Support::SharedPtr<PlusExecutions> native(new PlusExecutions());
            auto parameter = ETTesting::Int(5);
            std::vector<ETValueExprPtr> nodes{parameter};
            ETNativeValueExpr node(native, {ETTesting::IntegerType()}, std::make_unique<ETValueList>(std::move(nodes)),
                {Support::kelvo_wstring("p")});
            ETDataRequest request(ETTesting::IntegerType(), false);
            node.Open();
            node.RetrieveData(request);
            EXPECT_EQ(1005, *ETTesting::IntOf(request));
            EXPECT_THROW(node.Open(), SELogicErrorException);
            node.Close();
            EXPECT_FALSE(node.IsOpen());
            parameter->m_value = 6;
            node.Open();
            node.RetrieveData(request);
            EXPECT_EQ(2006, *ETTesting::IntOf(request));
            EXPECT_EQ(2, native->m_evaluators);
            EXPECT_EQ(&node, node.GetAsNativeValueExpr());
            // Names and parameters must pair up.
            std::vector<ETValueExprPtr> one{ETTesting::Int(1)};
            EXPECT_ANY_THROW(ETNativeValueExpr(native, {ETTesting::IntegerType()}, std::make_unique<ETValueList>(std::move(one)), {}));
        }
    }
}
