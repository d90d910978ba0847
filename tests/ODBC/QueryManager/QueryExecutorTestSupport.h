#pragma once

// The shared part of the query executor tests: a data engine whose every prepare makes a
// scripted executor, and a statement fixture that installs it.

#include <sql.h>
#include <sqlext.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DSI/DSIResults.h"
#include "DSI/IDataEngine.h"
#include "DSI/IParameterSource.h"
#include "DSI/IQueryExecutor.h"
#include "ODBC/Statement/StatementTestSupport.h"

namespace KelvoTest
{
    /// An input value as text: DEFAULT, NULL, the number of an INTEGER, else 'text'.
    inline std::string DescribeInputValue(Kelvo::DSI::IParameterSource& in_source)
    {
        if (in_source.IsInputDefaultValue())
        {
            return "DEFAULT";
        }
        if (in_source.IsNull())
        {
            return "NULL";
        }
        std::uint32_t length = 0;
        const void* const bytes = in_source.GetInputData(length);
        if (SQL_INTEGER == in_source.GetSQLType())
        {
            std::int32_t number = 0;
            std::memcpy(&number, bytes, sizeof(number));
            return std::to_string(number);
        }
        return "'" + std::string(static_cast<const char*>(bytes), length) + "'";
    }

    /// The part every scripted executor shares: its script, its results (made by its
    /// Execute), cancels and clears counted in the script's m_cancels and m_clears, nothing
    /// to finalise.
    template <typename TScript>
    class ScriptedQueryExecutorBase : public Kelvo::DSI::IQueryExecutor
    {
    public:
        explicit ScriptedQueryExecutorBase(TScript& in_script) : m_script(in_script)
        {
        }

        void CancelExecute() override
        {
            ++m_script.m_cancels;
        }

        void ClearCancel() override
        {
            ++m_script.m_clears;
        }

        Kelvo::DSI::DSIResults* GetResults() override
        {
            return m_results.get();
        }

        void FinalizePushedParamData() override
        {
        }

    protected:
        TScript& m_script;
        std::unique_ptr<Kelvo::DSI::DSIResults> m_results;
    };

    /// Prepares every text into a new TExecutor over the test's script.
    template <typename TExecutor, typename TScript>
    class ScriptedDataEngine : public Kelvo::DSI::IDataEngine
    {
    public:
        explicit ScriptedDataEngine(TScript& in_script) : m_script(in_script)
        {
        }

        std::unique_ptr<Kelvo::DSI::IResult> MakeNewMetadataResult(
            std::int32_t,
            const std::vector<Kelvo::Support::Variant>&,
            const Kelvo::Support::kelvo_wstring&,
            const Kelvo::Support::kelvo_wstring&,
            bool) override
        {
            return nullptr;
        }

        std::unique_ptr<Kelvo::DSI::IQueryExecutor> Prepare(const Kelvo::Support::kelvo_wstring&, bool) override
        {
            return std::make_unique<TExecutor>(m_script);
        }

        void SetInternalFlag() override
        {
        }

    private:
        TScript& m_script;
    };

    /// A statement whose data engine makes TExecutors over m_script.
    template <typename TExecutor, typename TScript>
    class ScriptedExecutorFixture : public StatementFixture
    {
    protected:
        ScriptedExecutorFixture()
        {
            TestStatement::DataEngineMaker() = [this](TestStatement&) {
                return std::make_unique<ScriptedDataEngine<TExecutor, TScript>>(m_script);
            };
        }

        ~ScriptedExecutorFixture() override
        {
            if (nullptr != m_stmt)
            {
                SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
                m_stmt = nullptr;
            }
            TestStatement::DataEngineMaker() = nullptr;
        }

        /// The text of the statement's first diagnostic record.
        std::string Diag()
        {
            SQLWCHAR state[6] = {};
            SQLWCHAR text[512] = {};
            SQLINTEGER native = 0;
            SQLSMALLINT length = 0;
            SQLGetDiagRecW(SQL_HANDLE_STMT, m_stmt, 1, state, &native, text, 512, &length);
            return Utf8(text);
        }

        TScript m_script;
    };
}
