/*
 * Holds one key value as a pointer and a length, behind a common interface, with the storage
 * chosen by SQL type. CreateBuffer picks the class: variable-length values get an owned copy or a
 * reference to the caller's bytes, fixed-length ones a typed value held inline. Afterwards SetData
 * stores a value and publishes its address through SetValue, from where GetData and GetLength read
 * it. A null data pointer stands for no value, which differs from a value of length 0.
 */
#include "SQLEngine/DSIExt/DSIExtKeyBuffer.h"

#include <sqlext.h>

#include <cstring>
#include <string>
#include <vector>

#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "Support/Exceptions/SupportException.h"
#include "Support/LocalizableString.h"
#include "Support/SingletonWrapperT.h"
#include "Support/TypedDataWrapper/SqlDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWDayHourInterval.h"
#include "Support/TypedDataWrapper/TDWDayMinuteInterval.h"
#include "Support/TypedDataWrapper/TDWDaySecondInterval.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWGuid.h"
#include "Support/TypedDataWrapper/TDWHourMinuteInterval.h"
#include "Support/TypedDataWrapper/TDWHourSecondInterval.h"
#include "Support/TypedDataWrapper/TDWMinuteSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"
#include "Support/TypedDataWrapper/TDWTime.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "Support/TypedDataWrapper/TDWYearMonthInterval.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// Owns a copy of variable-length bytes, reusing its array when it is large enough.
        class OwningKeyBuffer : public DSIExtKeyBuffer
        {
        public:
            // The flag passed to the base is true in the classes that hold their own bytes and
            // false in the one that refers to the caller's.
            OwningKeyBuffer() : DSIExtKeyBuffer(true)
            {
            }

            std::unique_ptr<DSIExtKeyBuffer> Clone() const override
            {
                auto copy = std::make_unique<OwningKeyBuffer>();
                // Going through SetData gives the copy its own array, and a buffer without a value
                // yields a copy without one.
                copy->SetData({GetData(), GetLength()});
                return copy;
            }

            void SetData(const DSIExtKeySegment& in_segment) override
            {
                if (nullptr == in_segment.m_data)
                {
                    // The array is kept, so a later value that fits needs no new allocation.
                    SetValue(nullptr, 0);
                    return;
                }
                // The array only grows. After a value of 10 bytes, one of 4 leaves the array at 10
                // and reports length 4, while one of 12 enlarges it.
                if (m_bytes.size() < in_segment.m_length)
                {
                    m_bytes.assign(in_segment.m_length, 0);
                }
                // A value of length 0 still is a value: point at the array, never at null.
                if (m_bytes.empty())
                {
                    // The data pointer of an empty vector may be null, which readers would take
                    // for no value. With one spare byte, a first value of length 0 gets a real
                    // address and still reports length 0.
                    m_bytes.resize(1);
                }
                std::memcpy(m_bytes.data(), in_segment.m_data, in_segment.m_length);
                // Must follow the resizing above, which can move the array. The length is the
                // segment's, as the array may be longer and hold leftovers of an earlier value.
                SetValue(m_bytes.data(), in_segment.m_length);
            }

        private:
            std::vector<std::uint8_t> m_bytes;
        };

        /// Refers to the caller's bytes; its clone owns a copy.
        class ReferenceKeyBuffer : public DSIExtKeyBuffer
        {
        public:
            ReferenceKeyBuffer() : DSIExtKeyBuffer(false)
            {
            }

            std::unique_ptr<DSIExtKeyBuffer> Clone() const override
            {
                // The clone is of the owning class, so it stays valid after the caller's bytes are
                // gone.
                auto copy = std::make_unique<OwningKeyBuffer>();
                copy->SetData({GetData(), GetLength()});
                return copy;
            }

            void SetData(const DSIExtKeySegment& in_segment) override
            {
                // Only the address is kept: the caller must leave the bytes in place and unchanged
                // for as long as this buffer is read. A null pointer passes through as no value.
                SetValue(in_segment.m_data, in_segment.m_length);
            }
        };

        /// Holds one value of T inline, in the SqlData layout of its type.
        template <typename T>
        class TypedKeyBuffer : public DSIExtKeyBuffer
        {
        public:
            TypedKeyBuffer() : DSIExtKeyBuffer(true)
            {
            }

            std::unique_ptr<DSIExtKeyBuffer> Clone() const override
            {
                auto copy = std::make_unique<TypedKeyBuffer<T>>();
                copy->m_value = m_value;
                // The published address must be that of the copy's own m_value; the source's
                // address would dangle once the source is destroyed.
                copy->SetValue(&copy->m_value, sizeof(T));
                return copy;
            }

            void SetData(const DSIExtKeySegment& in_segment) override
            {
                if (nullptr == in_segment.m_data)
                {
                    // m_value keeps its old content; the null pointer alone says that there is no
                    // value.
                    SetValue(nullptr, 0);
                    return;
                }
                // Fewer bytes than a whole value would be read past the caller's memory.
                if (in_segment.m_length < sizeof(T))
                {
                    // For a 64-bit integer, a segment of 4 bytes raises here and one of 8 is
                    // taken. A longer one is accepted too, but only its first sizeof(T) bytes are
                    // used.
                    SETHROW_INVALID_ARG();
                }
                // Copying bytes rather than reading through a T pointer lets the source stand at
                // any alignment, as it may inside a packed row.
                std::memcpy(static_cast<void*>(&m_value), in_segment.m_data, sizeof(T));
                SetValue(&m_value, sizeof(T));
            }

        private:
            T m_value{};
        };

        // Spares the switch below from naming the buffer class and the conversion to the base
        // pointer in each case.
        template <typename T>
        std::unique_ptr<DSIExtKeyBuffer> MakeTypedKeyBuffer()
        {
            return std::make_unique<TypedKeyBuffer<T>>();
        }
    }

    DSIExtKeyBuffer::~DSIExtKeyBuffer() = default;

    // Returns a buffer that has no value yet; the caller fills it with SetData. in_copy matters
    // only for variable-length types, since typed buffers copy their value in either case.
    std::unique_ptr<DSIExtKeyBuffer> DSIExtKeyBuffer::CreateBuffer(const Support::SqlTypeMetadata& in_metadata, bool in_copy)
    {
        const std::int16_t type = in_metadata.GetSqlType();
        // Custom types, text and bytes have no fixed layout.
        const bool isVariable = (0 != in_metadata.GetCustomTypeFlag()) || in_metadata.IsCharacterOrBinaryType();
        // Tested before the switch, so a custom type never reaches it, even when its SQL type code
        // is one of those listed there.
        if (isVariable)
        {
            if (in_copy)
            {
                return std::make_unique<OwningKeyBuffer>();
            }
            // Chosen when the caller can guarantee the lifetime of the bytes and wants to save the
            // copy.
            return std::make_unique<ReferenceKeyBuffer>();
        }
        // The type chosen here fixes how many bytes SetData demands and copies, so it must match
        // the layout in which the values of that SQL type are delivered.
        switch (type)
        {
            case SQL_BIT:
            case SQL_TINYINT:
                return MakeTypedKeyBuffer<std::uint8_t>();
            case SQL_SMALLINT:
                return MakeTypedKeyBuffer<std::int16_t>();
            case SQL_INTEGER:
                return MakeTypedKeyBuffer<std::int32_t>();
            case SQL_REAL:
                return MakeTypedKeyBuffer<float>();
            case SQL_BIGINT:
                return MakeTypedKeyBuffer<std::int64_t>();
            case SQL_FLOAT:
            // In ODBC, SQL_FLOAT is double precision like SQL_DOUBLE; only SQL_REAL is a 4-byte
            // float.
            case SQL_DOUBLE:
                return MakeTypedKeyBuffer<double>();
            case SQL_NUMERIC:
            case SQL_DECIMAL:
                return MakeTypedKeyBuffer<Support::TDWExactNumericType>();
            // Dates, times and timestamps each have an ODBC 2 and an ODBC 3 code; both lead to the
            // same layout.
            case SQL_DATE:
            case SQL_TYPE_DATE:
                return MakeTypedKeyBuffer<Support::TDWDate>();
            case SQL_TIME:
            case SQL_TYPE_TIME:
                return MakeTypedKeyBuffer<Support::TDWTime>();
            case SQL_TIMESTAMP:
            case SQL_TYPE_TIMESTAMP:
                return MakeTypedKeyBuffer<Support::TDWTimestamp>();
            case SQL_INTERVAL_YEAR:
            case SQL_INTERVAL_MONTH:
            case SQL_INTERVAL_DAY:
            case SQL_INTERVAL_HOUR:
            case SQL_INTERVAL_MINUTE:
                // These five share one layout because each has a single field; seconds have a type
                // of their own below.
                return MakeTypedKeyBuffer<Support::TDWSingleFieldInterval>();
            case SQL_INTERVAL_SECOND:
                return MakeTypedKeyBuffer<Support::TDWSecondInterval>();
            case SQL_INTERVAL_YEAR_TO_MONTH:
                return MakeTypedKeyBuffer<Support::TDWYearMonthInterval>();
            case SQL_INTERVAL_DAY_TO_HOUR:
                return MakeTypedKeyBuffer<Support::TDWDayHourInterval>();
            case SQL_INTERVAL_HOUR_TO_MINUTE:
                return MakeTypedKeyBuffer<Support::TDWHourMinuteInterval>();
            case SQL_INTERVAL_DAY_TO_MINUTE:
                return MakeTypedKeyBuffer<Support::TDWDayMinuteInterval>();
            case SQL_INTERVAL_HOUR_TO_SECOND:
                return MakeTypedKeyBuffer<Support::TDWHourSecondInterval>();
            case SQL_INTERVAL_MINUTE_TO_SECOND:
                return MakeTypedKeyBuffer<Support::TDWMinuteSecondInterval>();
            case SQL_INTERVAL_DAY_TO_SECOND:
                return MakeTypedKeyBuffer<Support::TDWDaySecondInterval>();
            case SQL_GUID:
                return MakeTypedKeyBuffer<Support::TDWGuid>();
            default:
                // A type without a known layout is refused here rather than at the first SetData.
                // The error carries the type's name and its numeric code.
                KELVO_THROW(Support::SupportException(
                    Support::SupportError(Support::KV_ERR_INVALID_SQL_TYPE),
                    {Support::LocalizableString(Support::kelvo_wstring::CreateFromUTF8(
                         Support::SingletonWrapperT<Support::SqlDataTypeUtilities>::GetInstance()->GetStringForSqlType(type))),
                     Support::LocalizableString(Support::kelvo_wstring::CreateFromUTF8(std::to_string(type)))}));
        }
    }
}
