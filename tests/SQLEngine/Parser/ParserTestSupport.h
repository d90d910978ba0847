#pragma once

// Fixtures of the parser tests: a test connection whose properties a test sets, a way to run
// the scanner of a builder over a text and collect its tokens, and a way to run a call on a
// thread with a small stack.

#include <pthread.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/ConnectionTestSupport.h"
#include "DSI/DSIConnProperties.h"
#include "SQLEngine/Parser/Generated/PSParseTreeGrammar.hpp"
#include "SQLEngine/Parser/PSLexer.h"
#include "SQLEngine/Parser/PSLimitChecker.h"
#include "SQLEngine/Parser/PSParseTreeBuilder.h"
#include "Support/AttributeData.h"
#include "SmallStack.h"

namespace KelvoTest
{
    /// One token as the scanner returned it: its code, its text ("<none>" without one) and
    /// its first and last byte columns.
    struct ScannedToken
    {
        int m_code;
        std::string m_value;
        int m_first;
        int m_last;

        bool operator==(const ScannedToken& in_other) const
        {
            return (m_code == in_other.m_code) && (m_value == in_other.m_value) && (m_first == in_other.m_first) &&
                   (m_last == in_other.m_last);
        }
    };

    inline std::ostream& operator<<(std::ostream& io_stream, const ScannedToken& in_token)
    {
        return io_stream << "{" << in_token.m_code << ", \"" << in_token.m_value << "\", " << in_token.m_first << ", "
                         << in_token.m_last << "}";
    }

    inline constexpr const char* NO_VALUE = "<none>";

    class ParserFixture : public ConnectionFixture
    {
    protected:
        ParserFixture() : m_connection(MakeConnection())
        {
        }

        void SetUInt16Property(std::int32_t in_id, std::uint16_t in_value)
        {
            m_connection->SetProperty(in_id, Kelvo::Support::AttributeData::MakeNewUInt16AttributeData(in_value));
        }

        void SetUInt32Property(std::int32_t in_id, std::uint32_t in_value)
        {
            m_connection->SetProperty(in_id, Kelvo::Support::AttributeData::MakeNewUInt32AttributeData(in_value));
        }

        void SetWStringProperty(std::int32_t in_id, const char16_t* in_value)
        {
            m_connection->SetProperty(
                in_id, Kelvo::Support::AttributeData::MakeNewWStringAttributeData(Kelvo::Support::kelvo_wstring(in_value)));
        }

        /// Scans the UTF-8 text (NULs included) with a builder over this connection, up to
        /// the end of the input (or 64 tokens), as the parser reads it; by the scanner's rules
        /// alone (pslex) with in_byRulesOnly.
        std::vector<ScannedToken> Scan(const std::string& in_text, bool in_escapesAllowed = true, bool in_byRulesOnly = false)
        {
            Kelvo::SQLEngine::PSLimitChecker checker(m_connection.get(), in_escapesAllowed, false);
            Kelvo::SQLEngine::PSParseTreeBuilder builder(m_connection.get(), checker, Kelvo::Support::kelvo_wstring(u""));
            return ScanWith(builder, in_text, in_byRulesOnly);
        }

        static std::vector<ScannedToken> ScanWith(
            Kelvo::SQLEngine::PSAbstractParseTreeBuilder& io_builder,
            const std::string& in_text,
            bool in_byRulesOnly = false)
        {
            io_builder.GetLexer().SetStringToParse(in_text);
            PSSTYPE value{};
            PSLTYPE location{1, 1, 1, 1};
            std::vector<ScannedToken> tokens;
            for (int i = 0; i < 64; ++i)
            {
                value.m_text = nullptr;
                void* const scanner = io_builder.GetLexer().GetScanner();
                const int code = in_byRulesOnly ? pslex(&value, &location, scanner, &io_builder)
                                                : PSNextToken(&value, &location, scanner, &io_builder);
                if (0 == code)
                {
                    break;
                }
                tokens.push_back({code, (nullptr == value.m_text) ? NO_VALUE : value.m_text, location.first_column,
                                  location.last_column});
            }
            return tokens;
        }

        std::unique_ptr<TestConnection> m_connection;
    };

    /// Runs the call on a new thread with the given stack size and waits for it.
    inline void RunWithStack(std::size_t in_stackBytes, const std::function<void()>& in_call)
    {
        RunOnStack(in_stackBytes, in_call);
    }
}
