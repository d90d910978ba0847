#pragma once

// Fixtures of the in-process tests of the test data source: a driver, an environment and a
// connection of the test data source connected to a fixture file, driven through the DSI
// interfaces as the ODBC layer drives them (no driver manager), and helpers that prepare,
// execute and read scripted statements.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include "DSI/DSIDirection.h"
#include "DSI/DSITestSupport.h"
#include "DSI/DSITypeUtilities.h"
#include "DSI/EmptyParamSetIter.h"
#include "DSI/EmptyParamSetStatusSet.h"
#include "DSI/IColumn.h"
#include "DSI/IColumns.h"
#include "DSI/IDataEngine.h"
#include "DSI/IQueryExecutor.h"
#include "DSI/IResult.h"
#include "DSI/IStatement.h"
#include "E2EConnection.h"
#include "E2EDriver.h"
#include "Support/ErrorException.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"

namespace KelvoE2EDataSourceTest
{
    using Kelvo::Support::kelvo_wstring;

    /// What a call threw: the SQLSTATE and the text, or nothing.
    struct Refusal
    {
        bool m_thrown = false;
        std::string m_state;
        std::string m_text;
    };

    template <typename Call>
    Refusal CaptureRefusal(Call&& in_call)
    {
        Refusal refusal;
        try
        {
            in_call();
        }
        catch (const Kelvo::Support::ErrorException& error)
        {
            refusal.m_thrown = true;
            refusal.m_state = error.HasCustomState() ? error.GetCustomState().GetCString()
                                                     : Kelvo::Support::SQLState(error.GetDiagState()).GetCString();
            refusal.m_text = error.GetMessageKeyOrText().GetAsUTF8();
        }
        return refusal;
    }

    /// A test data source connection over a fixture file written by the test.
    class DataSourceFixture : public ::testing::Test
    {
    protected:
        /// The environment as the ODBC layer sets it up: an ODBC 3 application, client kind 0.
        DataSourceFixture()
        {
            m_environment.SetProperty(Kelvo::DSI::DSI_ENV_ODBC_VERSION, Kelvo::Support::AttributeData::MakeNewInt32AttributeData(3));
            m_environment.SetProperty(Kelvo::DSI::DSI_ENV_CLIENT_KIND, Kelvo::Support::AttributeData::MakeNewInt32AttributeData(0));
        }

        /// Writes the fixture file and connects a new connection to it.
        void Connect(const std::string& in_fixture)
        {
            const std::string path = m_folder.Write("fixture.ini", in_fixture).string();
            m_statement.reset();
            m_connection = std::make_unique<KelvoE2E::E2EConnection>(&m_environment);
            Kelvo::DSI::DSIConnSettingRequestMap settings;
            settings[kelvo_wstring(u"Fixture")] = Kelvo::Support::Variant(kelvo_wstring::CreateFromUTF8(path));
            settings[kelvo_wstring(u"UID")] = Kelvo::Support::Variant(kelvo_wstring(u"alice"));
            settings[kelvo_wstring(u"PWD")] = Kelvo::Support::Variant(kelvo_wstring(u"pw"));
            m_connection->Connect(settings);
            m_statement = m_connection->CreateStatement();
            m_engine = m_statement->CreateDataEngine();
        }

        /// Prepares a text through the statement's data engine.
        std::unique_ptr<Kelvo::DSI::IQueryExecutor> Prepare(const std::string& in_text)
        {
            return m_engine->Prepare(kelvo_wstring::CreateFromUTF8(in_text), false);
        }

        /// Executes with one empty parameter set, posting to the fixture's listener.
        void Execute(Kelvo::DSI::IQueryExecutor& io_executor)
        {
            Kelvo::DSI::EmptyParamSetIter input;
            Kelvo::DSI::EmptyParamSetIter output;
            Kelvo::DSI::EmptyParamSetStatusSet status;
            io_executor.Execute(&m_listener, &input, &output, &status);
        }

        /// Prepares and executes a text; its executor.
        std::unique_ptr<Kelvo::DSI::IQueryExecutor> Run(const std::string& in_text)
        {
            std::unique_ptr<Kelvo::DSI::IQueryExecutor> executor = Prepare(in_text);
            Execute(*executor);
            return executor;
        }

        /// A holder of the column's type, as the ODBC layer makes one.
        std::unique_ptr<Kelvo::Support::SqlData> Holder(Kelvo::DSI::IResult& in_result, std::uint16_t in_column)
        {
            return m_connection->GetSqlDataFactory()->CreateNewSqlData(
                in_result.GetSelectColumns()->GetColumn(in_column)->GetMetadata());
        }

        /// The current row's value of the column read in pieces of at most in_piece bytes
        /// (DSITypeUtilities::RETRIEVE_ALL_DATA: at once) into a holder of the column's type:
        /// the holder's bytes, or nothing for NULL. out_pieces counts the reads.
        std::optional<std::string> ReadBytes(Kelvo::DSI::IResult& io_result, std::uint16_t in_column,
                                             std::int32_t in_piece = Kelvo::DSI::DSITypeUtilities::RETRIEVE_ALL_DATA,
                                             int* out_pieces = nullptr)
        {
            std::unique_ptr<Kelvo::Support::SqlData> holder = Holder(io_result, in_column);
            std::string bytes;
            std::uint64_t offset = 0;
            for (int pieces = 1;; ++pieces)
            {
                const std::int64_t result = io_result.RetrieveData(in_column, holder.get(), offset, in_piece);
                if (nullptr != out_pieces)
                {
                    *out_pieces = pieces;
                }
                if (holder->IsNull())
                {
                    EXPECT_EQ(0, result);
                    return std::nullopt;
                }
                const std::uint32_t length = holder->GetLength();
                if ((in_piece >= 0) && holder->GetMetadata()->IsAnyCharacterType())
                {
                    EXPECT_LE(length, static_cast<std::uint32_t>(in_piece));
                }
                bytes.append(static_cast<const char*>(holder->GetBuffer()), length);
                offset += length;
                if ((Kelvo::DSI::DSITypeUtilities::NO_TOTAL != result) && (result <= static_cast<std::int64_t>(length)))
                {
                    return bytes;
                }
                if (0 == length)
                {
                    ADD_FAILURE() << "a piece of nothing while more remains";
                    return bytes;
                }
            }
        }

        /// The value as UTF-8 text: character values decoded from the holder's encoding,
        /// numbers in decimal; "NULL" for NULL.
        std::string ReadText(Kelvo::DSI::IResult& io_result, std::uint16_t in_column,
                             std::int32_t in_piece = Kelvo::DSI::DSITypeUtilities::RETRIEVE_ALL_DATA)
        {
            const std::optional<std::string> bytes = ReadBytes(io_result, in_column, in_piece);
            if (!bytes)
            {
                return "NULL";
            }
            const Kelvo::Support::SqlTypeMetadata* const type = io_result.GetSelectColumns()->GetColumn(in_column)->GetMetadata();
            if (type->IsAnyCharacterType())
            {
                return kelvo_wstring(bytes->data(), static_cast<std::int32_t>(bytes->size()), type->GetEncoding()).GetAsUTF8();
            }
            return NumberText(type->GetSqlType(), *bytes);
        }

        /// Every row of the result as text, the cells of a row joined with '|'.
        std::vector<std::string> ReadRows(Kelvo::DSI::IResult& io_result)
        {
            std::vector<std::string> rows;
            const std::uint16_t count = io_result.GetSelectColumns()->GetColumnCount();
            while (io_result.Move(Kelvo::DSI::DSI_DIR_NEXT, 0))
            {
                std::string row;
                for (std::uint16_t column = 0; column < count; ++column)
                {
                    row += (0 == column ? "" : "|") + ReadText(io_result, column);
                }
                rows.push_back(row);
            }
            return rows;
        }

        KelvoTest::ScopedDriverSettings m_settings;
        KelvoTest::TempDir m_folder;
        KelvoE2E::E2EDriver m_driver;
        KelvoE2E::E2EEnvironment m_environment{&m_driver};
        std::unique_ptr<KelvoE2E::E2EConnection> m_connection;
        std::unique_ptr<Kelvo::DSI::IStatement> m_statement;
        std::unique_ptr<Kelvo::DSI::IDataEngine> m_engine;
        Kelvo::Support::Testing::RecordingWarningListener m_listener;

    private:
        static std::string NumberText(std::int16_t in_sqlType, const std::string& in_bytes);
    };

    template <typename T>
    std::string NumberBytesText(const std::string& in_bytes)
    {
        T value{};
        EXPECT_EQ(sizeof(value), in_bytes.size());
        std::memcpy(&value, in_bytes.data(), std::min(sizeof(value), in_bytes.size()));
        char text[64];
        const auto end = std::to_chars(text, text + sizeof(text), value).ptr;
        return std::string(text, end);
    }

    inline std::string DataSourceFixture::NumberText(std::int16_t in_sqlType, const std::string& in_bytes)
    {
        switch (in_sqlType)
        {
            case SQL_SMALLINT: return NumberBytesText<std::int16_t>(in_bytes);
            case SQL_INTEGER: return NumberBytesText<std::int32_t>(in_bytes);
            case SQL_BIGINT: return NumberBytesText<std::int64_t>(in_bytes);
            case SQL_DOUBLE: return NumberBytesText<double>(in_bytes);
            default: return "?";
        }
    }
}
