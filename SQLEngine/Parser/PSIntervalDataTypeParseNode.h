#pragma once

#include "SQLEngine/Parser/PSParseNode.h"

namespace Kelvo::SQLEngine
{
    /// An INTERVAL data type with its precisions. Its value is the type as written back
    /// ("INTERVAL DAY(2) TO SECOND(6)"), its type name the type without precisions.
    class PSIntervalDataTypeParseNode final : public PSParseNode
    {
    public:
        /// Ends the process for an interval type above 12, which no grammar action builds.
        PSIntervalDataTypeParseNode(
            std::int32_t in_intervalType,
            std::uint32_t in_leadingPrecision,
            std::uint32_t in_fractionalPrecision);

        PSDataType GetDataType() const override
        {
            return PS_DT_INTERVAL_DATATYPE;
        }

        void AcceptVisitor(PSParseNodeVisitor* in_visitor) override;

        std::int32_t GetIntervalDataType() const override
        {
            return m_intervalType;
        }

        /// "PS_DT_INTERVAL_DATATYPE: " followed by the value and "; ".
        Support::kelvo_wstring GetLogString() const override;

        std::unique_ptr<PSParseNode> Clone() const override;

        /// The ODBC interval SQL type (101 to 113); SEInvalidArgumentException for a type
        /// outside the table.
        std::int16_t GetSqlType() const;

        const Support::kelvo_wstring& GetTypeName() const
        {
            return m_typeName;
        }

        std::uint32_t GetLeadingPrecision() const
        {
            return m_leadingPrecision;
        }

        std::uint32_t GetFractionalPrecision() const
        {
            return m_fractionalPrecision;
        }

    private:
        /// Sets the value and the type name from the type and the precisions.
        void UpdateString();

        std::int32_t m_intervalType;
        std::uint32_t m_leadingPrecision;
        std::uint32_t m_fractionalPrecision;
        Support::kelvo_wstring m_typeName;
    };
}
