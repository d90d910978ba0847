#include "SQLEngine/Executor/ETResultSet.h"

#include "DSI/DSIException.h"
#include "DSI/DSIDirection.h"
#include "DSI/DSIColumnMetadata.h"
#include "DSI/DSIResultSetColumn.h"
#include "DSI/DSIResultSetColumns.h"
#include "DSI/DSITypeUtilities.h"
#include "DSI/IColumn.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineFrame.h"
#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "Support/TypedDataWrapper/DataRequest.h"
#include "Support/TypedDataWrapper/IDataSource.h"
#include "Support/TypedDataWrapper/SqlConverterFactory.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEQuery.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "SQLEngine/Executor/Materializer/ETMaterializerUtils.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/Executor/ETree/MemManager/ETMemoryManager.h"
#include "SQLEngine/Executor/ETree/Statement/ETQuery.h"
#include "SQLEngine/Executor/ETree/Value/ETServerTextConverter.h"
#include "Support/Assertions.h"
#include "Support/MessageKeys.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "Support/PlatformAbstraction/Threading/StackRoom.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::SQLEngine
{
    struct ETResultSet::ColumnConversion final : public Support::IDataSource
    {
        ColumnConversion(ETRelationalExpr* in_operand, std::uint16_t in_column) : m_operand(in_operand), m_column(in_column)
        {
        }

        /// The engine's own value: NO_TOTAL while more remains, 0 for NULL, else its length.
        std::int64_t RetrieveData(Support::DataRequest& io_request) override
        {
            if (nullptr != m_whole)
            {
                return RetrieveAsServerText(io_request);
            }
            if (m_operand->RetrieveData(m_column, io_request))
            {
                return DSI::DSITypeUtilities::NO_TOTAL;
            }
            const Support::SqlData* holder = io_request.GetSqlData();
            return holder->IsNull() ? 0 : static_cast<std::int64_t>(holder->GetLength());
        }

        /// Narrow text as the server writes it out: an invalid UTF-8 sequence (bytes cast
        /// to text keep theirs) becomes the server's replacement characters. A value read
        /// whole into the caller's holder that is well-formed (nearly every one) goes out
        /// as it was read, checked in place; any other is read whole once per row into a
        /// holder of its own, then given piece by piece (copied only when it holds an
        /// invalid sequence).
        std::int64_t RetrieveAsServerText(Support::DataRequest& io_request)
        {
            Support::SqlData* holder = io_request.GetSqlData();
            if (0 == io_request.GetOffset())
            {
                m_readRow = -1;
                const bool hasMore = m_operand->RetrieveData(m_column, io_request);
                if (holder->IsNull())
                {
                    return 0;
                }
                if (!hasMore && ETIsWellFormedUtf8(static_cast<const std::uint8_t*>(holder->GetBuffer()), holder->GetLength()))
                {
                    return static_cast<std::int64_t>(holder->GetLength());
                }
            }
            return ServeWhole(io_request);
        }

        /// The piece of the row's value read whole (once per row) that the request asks for.
        std::int64_t ServeWhole(Support::DataRequest& io_request)
        {
            Support::SqlData* holder = io_request.GetSqlData();
            if (m_readRow != m_rowCounter)
            {
                ReadWhole();
            }
            if (m_isNull)
            {
                holder->SetNull(true);
                return 0;
            }
            holder->SetNull(false);
            ETDataRequest piece;
            piece.SetSqlData(holder);
            piece.SetOffset(io_request.GetOffset());
            piece.SetMaxSize(io_request.GetMaxSize());
            if (SatisfyWith(piece, m_served, m_servedLength))
            {
                return DSI::DSITypeUtilities::NO_TOTAL;
            }
            return static_cast<std::int64_t>(holder->GetLength());
        }

        /// The row's value read whole, and what goes out of it: the bytes read when they are
        /// well-formed, else the server's text of them.
        void ReadWhole()
        {
            ETDataRequest whole;
            whole.SetSqlData(m_whole.get());
            whole.SetOffset(0);
            whole.SetMaxSize(-1);
            m_whole->SetNull(false);
            m_operand->RetrieveData(m_column, whole);
            m_isNull = m_whole->IsNull();
            m_readRow = m_rowCounter;
            const auto* const bytes = static_cast<const std::uint8_t*>(m_whole->GetBuffer());
            const std::uint32_t length = (m_isNull || (nullptr == bytes)) ? 0 : m_whole->GetLength();
            if (ETIsWellFormedUtf8(bytes, length))
            {
                m_text.clear();
                m_served = bytes;
                m_servedLength = length;
                return;
            }
            m_text = ETServerTextOfBytes(bytes, length);
            m_served = m_text.data();
            m_servedLength = static_cast<std::uint32_t>(m_text.size());
        }

        ETRelationalExpr* m_operand;
        std::uint16_t m_column;
        /// For narrow text: the holder each value is read into whole, and what was read.
        std::unique_ptr<Support::SqlData> m_whole;
        std::string m_text;
        /// What the row's value gives out: m_whole's bytes or m_text.
        const void* m_served = nullptr;
        std::uint32_t m_servedLength = 0;
        bool m_isNull = false;
        std::int64_t m_readRow = -1;
        // A new value starts at offset 0: the converting source reads it afresh then.
        std::int64_t m_rowCounter = 0;
        std::unique_ptr<Support::IDataSource> m_converting;
    };

    namespace
    {
        /// Whether a value of the engine's type reads into the described type as it is, or
        /// by a conversion of text into text, of bytes into bytes, or of an integer into an
        /// integer (an unsigned count into the signed type; a value beyond it is an overflow,
        /// never a warning).
        bool IsSameKindOfValue(const Support::SqlTypeMetadata& in_own, const Support::SqlTypeMetadata& in_described)
        {
            return (in_own.GetTDWType() == in_described.GetTDWType()) ||
                   (in_own.IsAnyCharacterType() && in_described.IsAnyCharacterType()) ||
                   (in_own.IsBinaryType() && in_described.IsBinaryType()) ||
                   (in_own.IsIntegerType() && in_described.IsIntegerType());
        }

        /// The text type a table declares for its column that the result column passes
        /// through as it is (CHAR(n), VARCHAR(n)), or that every branch of a UNION does: the
        /// server describes such a column so, and every value it holds fits. Null for any
        /// other column, text that the statement computes (a function, a cast, an aggregate)
        /// and a UNION of branches of other types or lengths included. in_body is the
        /// statement's body (its columns are the result columns), or null.
        const Support::SqlTypeMetadata* DeclaredTextType(const DSI::IColumn& in_own, std::uint16_t in_column, const AEQueryOperation* in_body)
        {
            if (!in_own.GetMetadata()->IsAnyCharacterType())
            {
                return nullptr;
            }
            const auto* const holder = dynamic_cast<const AEColumnHolder*>(&in_own);
            const auto* const value = (nullptr == holder) ? nullptr : dynamic_cast<const AEValueExpr*>(holder->GetWrappedColumn());
            if (nullptr != value)
            {
                return ETMaterializerUtils::FindDeclaredTextType(value);
            }
            // A set operation's own column: found from the statement's body.
            const auto* const body = dynamic_cast<const AERelationalExpr*>(in_body);
            return ((nullptr == holder) || (nullptr == body)) ? nullptr : ETMaterializerUtils::FindDeclaredTextType(body, in_column);
        }
    }

    ETResultSet::ETResultSet(AEQuery* in_aeQuery, bool in_ownsAEQuery, Support::SharedPtr<ETQuery> in_etQuery) :
        m_aeQuery(in_aeQuery),
        m_ownsAEQuery(in_ownsAEQuery),
        m_etQuery(std::move(in_etQuery))
    {
        try
        {
            KELVO_ASSERT_MSG(nullptr != in_aeQuery, "in_aeQuery");
            KELVO_ASSERT_MSG(!m_etQuery.IsNull(), "!m_etQuery.IsNull()");
            m_columns = m_aeQuery->CreateResultColumns();
            m_etRelExpr = m_etQuery->GetRelationalExpr();
        }
        catch (...)
        {
            if (m_ownsAEQuery)
            {
                delete m_aeQuery;
            }
            KELVO_RETHROW();
        }
    }

    ETResultSet::~ETResultSet()
    {
        // The trees' releases recurse once per level, on whatever thread frees the results.
        try
        {
            Support::RunWithStackRoom(m_walkStackBytes, [this] { ReleaseWithRoom(); });
        }
        catch (...)
        {
            // No stack to be had: the trees are left, where freeing them here could overflow.
        }
    }

    void ETResultSet::ReleaseWithRoom() noexcept
    {
        m_conversions.clear();
        m_columns.reset();
        m_ownColumns.reset();
        if (m_ownsAEQuery)
        {
            delete m_aeQuery;
        }
        m_etQuery.Reset();
    }

    void ETResultSet::CloseCursor()
    {
        // Opening, moving and closing walk the execution tree once per level, on the thread
        // of the application's call.
        Support::RunWithStackRoom(m_walkStackBytes, m_walkStack, [this] { CloseCursorWithRoom(); });
    }

    void ETResultSet::CloseCursorWithRoom()
    {
        ETMemoryManager* memory = m_etQuery->GetMemoryManager();
        try
        {
            m_etRelExpr->Close();
        }
        catch (...)
        {
            m_isOpen = false;
            memory->Deallocate();
            KELVO_RETHROW();
        }
        m_isOpen = false;
        memory->Deallocate();
    }

    bool ETResultSet::RetrieveData(std::uint16_t in_column, Support::SqlData* io_data, std::int32_t in_offset, std::int32_t in_maxSize)
    {
        KELVO_ASSERT_MSG(nullptr != m_etRelExpr, "m_etRelExpr");
        KELVO_ASSERT_MSG(nullptr != io_data, "io_data");
        ETDataRequest request;
        request.SetSqlData(io_data);
        request.SetOffset(in_offset);
        request.SetMaxSize(in_maxSize);
        // A value computed at the read (a nested function call, a CASE in an ELSE) is walked
        // once per level.
        bool hasData = false;
        // A cell read is mostly a copy: its clock starts at its first cancellation point that
        // reads one, not a reading per cell.
        const SELocalCallDeadline deadline(m_queryTimeoutMs, SELocalCallDeadline::Start::AtFirstReading);
        ColumnConversion* const conversion = (in_column < m_conversions.size()) ? m_conversions[in_column].get() : nullptr;
        if (nullptr != conversion)
        {
            if (0 == in_offset)
            {
                ++conversion->m_rowCounter;
            }
            Support::IDataSource* source =
                (nullptr != conversion->m_converting) ? conversion->m_converting.get() : static_cast<Support::IDataSource*>(conversion);
            if ((0 == in_offset) && (nullptr != conversion->m_whole) && (nullptr == conversion->m_converting))
            {
                // Narrow text of the described type, read as any other column's value and
                // checked in place: a whole well-formed value (nearly every one) is done.
                conversion->m_readRow = -1;
                Support::RunReadWithStackRoom(m_walkStackBytes, m_walkStack, [&] { hasData = m_etRelExpr->RetrieveData(in_column, request); });
                if (io_data->IsNull() ||
                    (!hasData && ETIsWellFormedUtf8(static_cast<const std::uint8_t*>(io_data->GetBuffer()), io_data->GetLength())))
                {
                    return hasData;
                }
                source = nullptr;
            }
            Support::RunReadWithStackRoom(m_walkStackBytes, m_walkStack, [&] {
                const std::int64_t total = (nullptr != source) ? source->RetrieveData(request) : conversion->ServeWhole(request);
                hasData = !io_data->IsNull() && ((DSI::DSITypeUtilities::NO_TOTAL == total) ||
                                                 (static_cast<std::uint64_t>(total) > static_cast<std::uint64_t>(io_data->GetLength())));
            });
            return hasData;
        }
        Support::RunReadWithStackRoom(m_walkStackBytes, m_walkStack, [&] { hasData = m_etRelExpr->RetrieveData(in_column, request); });
        return hasData;
    }

    void ETResultSet::MarkCell(const void* in_cellMarker)
    {
        if (nullptr != in_cellMarker)
        {
            m_etRelExpr->MarkCell(*static_cast<const std::uint16_t*>(in_cellMarker));
        }
    }

    bool ETResultSet::HasRowCount()
    {
        std::uint64_t scratch = 0;
        return m_etRelExpr->GetRowCount(scratch);
    }

    bool ETResultSet::GetRowCount(std::uint64_t& out_rowCount)
    {
        return m_etRelExpr->GetRowCount(out_rowCount);
    }

    std::unique_ptr<DSI::DSIResultSetColumns> ETResultSet::DescribeResultColumns(
        const DSI::IColumns& in_own, const DSIExtDataEngineFrame& in_engine, const AEQueryOperation* in_body)
    {
        auto described = std::make_unique<DSI::DSIResultSetColumns>(true);
        bool isChanged = false;
        for (std::uint16_t i = 0; i < in_own.GetColumnCount(); ++i)
        {
            const DSI::IColumn* const own = in_own.GetColumn(i);
            std::unique_ptr<Support::SqlTypeMetadata> type = in_engine.DescribeResultColumn(*own->GetMetadata());
            const Support::SqlTypeMetadata* const declared = type ? DeclaredTextType(*own, i, in_body) : nullptr;
            if (nullptr != declared)
            {
                type = declared->Clone();
            }
            if (type && !IsSameKindOfValue(*own->GetMetadata(), *type))
            {
                type.reset();
            }
            isChanged = isChanged || static_cast<bool>(type);
            if (!type)
            {
                type = own->GetMetadata()->Clone();
            }
            std::unique_ptr<DSI::DSIColumnMetadata> metadata = own->GetColumnMetadata()->CopyWithoutColumnNames();
            metadata->m_name = own->GetName();
            metadata->m_label = own->GetLabel();
            metadata->m_unnamed = own->IsUnnamed();
            const std::int32_t nullable = in_engine.DescribeResultNullability(metadata->m_nullable);
            isChanged = isChanged || (nullable != metadata->m_nullable);
            metadata->m_nullable = nullable;
            described->AddColumn(std::make_unique<DSI::DSIResultSetColumn>(std::move(type), std::move(metadata)));
        }
        return isChanged ? std::move(described) : nullptr;
    }

    void ETResultSet::DescribeColumns(const DSIExtDataEngineFrame& in_engine,
                                      Support::SqlConverterFactory* in_converters,
                                      Support::SqlDataFactory* in_dataFactory,
                                      Support::IWarningListener* in_warnings)
    {
        KELVO_ASSERT(nullptr != in_converters);
        KELVO_ASSERT(nullptr != in_dataFactory);
        std::unique_ptr<DSI::DSIResultSetColumns> described = DescribeResultColumns(*m_columns, in_engine, m_aeQuery->GetOperand());
        if (!described)
        {
            return;
        }
        m_conversions.clear();
        m_conversions.resize(m_columns->GetColumnCount());
        for (std::uint16_t i = 0; i < m_columns->GetColumnCount(); ++i)
        {
            Support::SqlTypeMetadata* const own = m_columns->GetColumn(i)->GetMetadata();
            Support::SqlTypeMetadata* const target = described->GetColumn(i)->GetMetadata();
            // Narrow text is written out as the server writes it (it may hold the bytes of
            // a cast from a binary value); text of the same type in another encoding is
            // converted too.
            const bool narrowText = own->IsAnyCharacterType() && !own->IsWideCharacterType() && (Support::ENC_UTF8 == own->GetEncoding());
            const bool sameType = (own->GetTDWType() == target->GetTDWType()) &&
                                  (!own->IsAnyCharacterType() || (own->GetEncoding() == target->GetEncoding()));
            if (sameType && !narrowText)
            {
                continue;
            }
            auto conversion = std::make_unique<ColumnConversion>(m_etRelExpr, i);
            if (narrowText)
            {
                conversion->m_whole = in_dataFactory->CreateNewSqlData(own);
            }
            if (!sameType)
            {
                conversion->m_converting = in_converters->CreateConvertingDataSource(
                    conversion.get(), &conversion->m_rowCounter, own, target, in_dataFactory, in_warnings);
            }
            m_conversions[i] = std::move(conversion);
        }
        m_ownColumns = std::move(m_columns);
        m_columns = std::move(described);
    }

    DSI::IColumns* ETResultSet::GetSelectColumns()
    {
        return m_columns.get();
    }

    void ETResultSet::SetCursorType(std::uint32_t in_cursorType)
    {
        // Opening does the first work of some operators (a join loads its blocks).
        const SELocalCallDeadline deadline(m_queryTimeoutMs);
        Support::RunWithStackRoom(m_walkStackBytes, m_walkStack, [&] { SetCursorTypeWithRoom(in_cursorType); });
    }

    void ETResultSet::SetCursorTypeWithRoom(std::uint32_t in_cursorType)
    {
        ETMemoryManager* memory = m_etQuery->GetMemoryManager();
        memory->Allocate();
        try
        {
            ETRelationalExpr::Context context;
            context.m_cursorType = static_cast<std::int32_t>(in_cursorType);
            m_etRelExpr->Open(context);
        }
        catch (...)
        {
            memory->Deallocate();
            KELVO_RETHROW();
        }
        m_isOpen = true;
    }

    bool ETResultSet::Move(std::int32_t in_direction, std::int64_t in_offset)
    {
        bool isMoved = false;
        const SELocalCallDeadline deadline(m_queryTimeoutMs);
        Support::RunReadWithStackRoom(m_walkStackBytes, m_walkStack, [&] { isMoved = MoveWithRoom(in_direction, in_offset); });
        return isMoved;
    }

    bool ETResultSet::MoveWithRoom(std::int32_t in_direction, std::int64_t in_offset)
    {
        if (!m_isOpen)
        {
            // The opening failed or the cursor was closed (a time-out, a cancel, the
            // statement's end): a reason the application can act on, not the operation's name.
            KELVO_THROW(SESqlEngineException(Support::DIAG_INVALID_CURSOR_STATE, Support::kelvo_wstring(SE_EK_RESULT_SET_NOT_OPEN)));
        }
        if (DSI::DSI_DIR_NEXT != in_direction)
        {
            KELVO_THROW(DSI::DSIException(
                Support::DIAG_GENERAL_ERROR,
                Support::kelvo_wstring(Support::MessageKeys::ResultSetTraverseDirNotSupported),
                {Support::NumberConverter::ConvertInt32ToWString(in_direction)}));
        }
        return m_etRelExpr->Move(ETMoveRequest{in_direction, static_cast<std::int32_t>(in_offset)});
    }
}
