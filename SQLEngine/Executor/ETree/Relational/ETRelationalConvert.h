#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/Executor/ETree/Relational/ETUnaryRelationalExpr.h"

namespace Kelvo::Support
{
    class IDataSource;
    class IWarningListener;
    class SqlConverterFactory;
    class SqlDataFactory;
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine
{
    /// Converts the values of chosen columns of its operand to other SQL types. A converted
    /// value is converted whole once per row and its pieces served from the result, so that a
    /// long value whose length changes in the conversion comes back in the right pieces.
    class ETRelationalConvert : public ETUnaryRelationalExpr
    {
    public:
        /// One target type per operand column, null for a column passed on unchanged (an
        /// empty list is an assertion failure); the types, listener and factories stay the
        /// caller's and outlive the operator. Takes the operand (null:
        /// SEInvalidArgumentException).
        ETRelationalConvert(const std::vector<Support::SqlTypeMetadata*>& in_metadata,
                            std::unique_ptr<ETRelationalExpr> in_operand,
                            Support::IWarningListener* in_warningListener,
                            Support::SqlConverterFactory* in_converterFactory,
                            Support::SqlDataFactory* in_dataFactory);

        ~ETRelationalConvert() override;

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_RELATIONAL_CONVERT;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETRelationalConvert");
        }

        void Open(const Context& in_context) override;

        void Close() override;
        void Reset() override;

        std::uint16_t GetColumnCount() const override;

        /// A column past the last raises SEInvalidArgumentException.
        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override;

        bool MarkCell(std::uint16_t /*in_column*/) override
        {
            return false;
        }

        bool GotoBookmark(const void* in_bookmark) override;

    protected:
        bool DoMove(const ETMoveRequest& in_request) override;

    private:
        /// One converted column: its converter and the current row's converted value.
        struct Conversion;

        void InitVectors(const std::vector<Support::SqlTypeMetadata*>& in_metadata);
        /// The current row's converted values are stale.
        void ForgetRow();
        void Convert(std::uint16_t in_column, Conversion& io_conversion, Support::SqlTypeMetadata* in_targetMetadata);

        std::vector<std::unique_ptr<Conversion>> m_conversions;
        Support::IWarningListener* m_warningListener;
        Support::SqlConverterFactory* m_converterFactory;
        Support::SqlDataFactory* m_dataFactory;
        /// Counts converted values, so that a converting source never mistakes a new value
        /// for the continuation of the last one.
        std::int64_t m_conversionCounter = 0;
    };
}
