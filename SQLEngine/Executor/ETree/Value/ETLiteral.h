#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "SQLEngine/Executor/ETree/Value/ETValueExpr.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::SQLEngine
{
    /// A literal: its text is parsed once, when the node is built, and every retrieval copies
    /// the stored value. Leaves; the lifecycle does nothing.
    class ETLiteral : public ETValueExpr
    {
    public:
        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_LITERAL;
        }

        std::size_t GetChildCount() const override
        {
            return 0;
        }

        /// A leaf: SEInvalidArgumentException.
        ETNode* GetChild(std::size_t in_index) override;
    };

    /// A literal of a fixed-size value type (numbers, dates and times, GUIDs, intervals).
    template <typename T>
    class ETFixedLiteral : public ETLiteral
    {
    public:
        using kelvo_type = T;

        explicit ETFixedLiteral(const T& in_value) : m_value(in_value)
        {
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETFixedLiteral");
        }

        /// Copies the value into a holder of exactly its size (assertion failure otherwise)
        /// and marks the holder not NULL, so a row after a NULL one shows the literal.
        bool RetrieveData(ETDataRequest& io_dataRequest) override
        {
            Support::SqlData* holder = io_dataRequest.GetSqlData();
            KELVO_ASSERT(io_dataRequest.GetSqlData()->GetLength() == sizeof(kelvo_type));
            holder->SetNull(false);
            std::memcpy(holder->GetBuffer(), &m_value, sizeof(T));
            return false;
        }

        const T& GetValue() const
        {
            return m_value;
        }

    private:
        T m_value;
    };

    /// A binary literal from hexadecimal digits without prefix.
    class ETBinaryLiteral : public ETLiteral
    {
    public:
        /// An odd number of digits fails the check "in_hexString.GetLength() % 2 == 0".
        explicit ETBinaryLiteral(const Support::kelvo_wstring& in_hexString);

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETBinaryLiteral");
        }

        /// Piecewise by the request's offset and size; an empty literal is an empty value.
        bool RetrieveData(ETDataRequest& io_dataRequest) override;

    private:
        void ParseData(const Support::kelvo_wstring& in_hexString);

        std::vector<std::uint8_t> m_value;
    };

    /// A character literal, served in the holder's encoding.
    class ETVariableLiteral : public ETLiteral
    {
    public:
        explicit ETVariableLiteral(Support::kelvo_wstring in_text) : m_value(std::move(in_text))
        {
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETVariableLiteral");
        }

        /// Piecewise by the request's offset and size.
        bool RetrieveData(ETDataRequest& io_dataRequest) override;

    private:
        Support::kelvo_wstring m_value;
    };

    /// Builds the literal class for an SQL type and parses the text in strict mode.
    class ETLiteralFactory
    {
    public:
        /// A new literal owned by the caller. Text that is not a valid value of the type
        /// raises the parser's error and builds nothing. BIT has no literal class: HY004
        /// "InvalidSqlDataType" (SE_ERR_INVALID_SQL_TYPE); any other type without one fails the
        /// check "Invalid enum value %lld". A negative interval leading precision raises
        /// "NumberCastError".
        static ETLiteral* MakeNewLiteral(
            const Support::kelvo_wstring& in_literalValue,
            Support::SqlTypeMetadata* in_metadata);
    };
}
