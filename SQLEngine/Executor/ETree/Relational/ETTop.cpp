#include "SQLEngine/Executor/ETree/Relational/ETTop.h"

#include <sqlext.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "DSI/DSIDirection.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        [[noreturn]] void ThrowInvalid(SESqlErrorType in_error, const Support::kelvo_wstring& in_detail)
        {
            SETHROW_SQL_ERROR(SESqlError(in_error), {Support::LocalizableString(in_detail)});
        }

        /// Reads one value of the SQL type into out_bytes; false for NULL. A failed read
        /// raises in_error with the failure's diagnostic as parameter.
        template <typename T>
        bool ReadValue(ETValueExpr& io_expr, std::int16_t in_sqlType, SESqlErrorType in_error, T& out_value)
        {
            ETDataRequest request;
            try
            {
                request.SetSqlType(in_sqlType, false);
                request.SetMaxSize(-1);
                io_expr.RetrieveData(request);
            }
            catch (const Support::ErrorException& e)
            {
                SETHROW_SQL_ERROR(SESqlError(in_error), {e.GetLocalizableDiagnostic()});
            }
            catch (const std::exception& e)
            {
                ThrowInvalid(in_error, Support::kelvo_wstring(e.what()));
            }
            const Support::SqlData* data = request.GetSqlData();
            if (data->IsNull())
            {
                return false;
            }
            std::memcpy(&out_value, data->GetBuffer(), sizeof(T));
            return true;
        }

        /// A count or offset: NULL and negative values mean nothing a row count can be.
        std::uint64_t ReadCount(ETValueExpr& io_expr)
        {
            std::int64_t value = 0;
            if (!ReadValue(io_expr, SQL_BIGINT, SE_ERR_INVALID_VALUE_FOR_TOP, value))
            {
                ThrowInvalid(SE_ERR_INVALID_VALUE_FOR_TOP, Support::kelvo_wstring("NULL"));
            }
            if (value < 0)
            {
                ThrowInvalid(SE_ERR_INVALID_VALUE_FOR_TOP, Support::kelvo_wstring(std::to_string(value)));
            }
            return static_cast<std::uint64_t>(value);
        }
    }

    ETTop::ETTop(std::unique_ptr<ETRelationalExpr> in_operand, ETValueExprPtr in_offset, ETValueExprPtr in_count) :
        ETUnaryRelationalExpr(std::move(in_operand)),
        m_offsetExpr(std::move(in_offset)),
        m_countExpr(std::move(in_count)),
        m_isPercent(false)
    {
        if (!m_operand || m_countExpr.IsNull() || m_offsetExpr.IsNull())
        {
            SETHROW_INVALID_ARG();
        }
    }

    ETTop::ETTop(std::unique_ptr<ETRelationalExpr> in_operand, ETValueExprPtr in_count, bool in_isPercent) :
        ETUnaryRelationalExpr(std::move(in_operand)),
        m_countExpr(std::move(in_count)),
        m_isPercent(in_isPercent)
    {
        if (!m_operand || m_countExpr.IsNull())
        {
            SETHROW_INVALID_ARG();
        }
    }

    ETTop::~ETTop() = default;

    void ETTop::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");
        in_visitor->Visit(*this);
    }

    std::uint64_t ETTop::End() const
    {
        return (m_count > std::numeric_limits<std::uint64_t>::max() - m_offset) ? std::numeric_limits<std::uint64_t>::max()
                                                                               : m_offset + m_count;
    }

    std::uint64_t ETTop::ComputePercentageRowCount(double in_percentage)
    {
        std::uint64_t rows = 0;
        if (!m_operand->GetRowCount(rows))
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_TOP_PERCENT_CANT_GET_ROWCOUNT));
        }
        return static_cast<std::uint64_t>(std::trunc(static_cast<double>(rows) * in_percentage / 100.0));
    }

    void ETTop::ReadLimits()
    {
        m_offset = 0;
        if (m_isPercent)
        {
            double percentage = 0.0;
            if (!ReadValue(*m_countExpr, SQL_DOUBLE, SE_ERR_INVALID_VALUE_FOR_TOP_PERCENT, percentage))
            {
                ThrowInvalid(SE_ERR_INVALID_VALUE_FOR_TOP_PERCENT, Support::kelvo_wstring("NULL"));
            }
            // NaN fails both comparisons: test for the range, not against it.
            if (!((0.0 <= percentage) && (percentage <= 100.0)))
            {
                ThrowInvalid(SE_ERR_INVALID_VALUE_FOR_TOP_PERCENT, Support::kelvo_wstring(std::to_string(percentage)));
            }
            m_percentage = percentage;
            m_count = ComputePercentageRowCount(percentage);
            return;
        }
        if (!m_offsetExpr.IsNull())
        {
            m_offset = ReadCount(*m_offsetExpr);
        }
        m_count = ReadCount(*m_countExpr);
    }

    void ETTop::Open(const Context& in_context)
    {
        m_position = 0;
        if (!m_offsetExpr.IsNull())
        {
            m_offsetExpr->Open();
        }
        try
        {
            m_countExpr->Open();
        }
        catch (...)
        {
            if (!m_offsetExpr.IsNull())
            {
                m_offsetExpr->Close();
            }
            KELVO_RETHROW();
        }
        try
        {
            ReadLimits();
            Context operandContext;
            operandContext.m_cursorType = in_context.m_cursorType;
            operandContext.m_hasRowLimit = true;
            operandContext.m_rowLimit = End();
            if (in_context.m_hasRowLimit && (in_context.GetRowLimit() < operandContext.m_rowLimit))
            {
                operandContext.m_rowLimit = in_context.GetRowLimit();
            }
            m_operand->Open(operandContext);
        }
        catch (...)
        {
            m_countExpr->Close();
            if (!m_offsetExpr.IsNull())
            {
                m_offsetExpr->Close();
            }
            KELVO_RETHROW();
        }
    }

    bool ETTop::IsOpen() const
    {
        return m_operand->IsOpen() && m_countExpr->IsOpen() && (m_offsetExpr.IsNull() || m_offsetExpr->IsOpen());
    }

    void ETTop::Close()
    {
        m_operand->Close();
        m_countExpr->Close();
        if (!m_offsetExpr.IsNull())
        {
            m_offsetExpr->Close();
        }
    }

    void ETTop::Reset()
    {
        m_operand->Reset();
        m_countExpr->Reset();
        if (!m_offsetExpr.IsNull())
        {
            m_offsetExpr->Reset();
        }
        m_position = 0;
    }

    bool ETTop::GetRowCount(std::uint64_t& out_count)
    {
        std::uint64_t rows = 0;
        if (!m_operand->GetRowCount(rows))
        {
            return false;
        }
        out_count = (rows <= m_offset) ? 0 : std::min(m_count, rows - m_offset);
        return true;
    }

    bool ETTop::DoMove(const ETMoveRequest& in_request)
    {
        const std::uint64_t end = End();
        switch (in_request.m_direction)
        {
            case DSI::DSI_DIR_FIRST:
                if ((0 == m_count) || !m_operand->Move(in_request))
                {
                    return false;
                }
                m_position = 1;
                return true;
            case DSI::DSI_DIR_NEXT:
                while (m_position < m_offset)
                {
                    if (!m_operand->Move(in_request))
                    {
                        return false;
                    }
                    ++m_position;
                }
                if ((m_position >= end) || !m_operand->Move(in_request))
                {
                    return false;
                }
                ++m_position;
                return true;
            case DSI::DSI_DIR_PRIOR:
                if ((m_position <= 1) || (m_position - 1 <= m_offset) || !m_operand->Move(in_request))
                {
                    return false;
                }
                --m_position;
                return true;
            case DSI::DSI_DIR_ABSOLUTE:
            case DSI::DSI_DIR_RELATIVE:
            {
                const std::int64_t target = (DSI::DSI_DIR_ABSOLUTE == in_request.m_direction)
                    ? static_cast<std::int64_t>(in_request.m_offset)
                    : static_cast<std::int64_t>(m_position) + in_request.m_offset;
                if ((target <= 0) || (static_cast<std::uint64_t>(target) <= m_offset) ||
                    (static_cast<std::uint64_t>(target) > end) || !m_operand->Move(in_request))
                {
                    return false;
                }
                m_position = static_cast<std::uint64_t>(target);
                return true;
            }
            default:
                SETHROW_INVALID_ARG();
        }
    }
}
