#pragma once

#include <cstdint>
#include <memory>

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine
{
    /// One key value as an index sees it: the bytes in the value layout of the column's
    /// SqlData, or a null pointer for SQL NULL.
    struct DSIExtKeySegment
    {
        const void* m_data = nullptr;
        std::uint32_t m_length = 0;
    };

    /// Carries one key value: by reference to the caller's bytes, or as an owned copy
    /// (variable-length bytes, or one fixed-size value held inline).
    class DSIExtKeyBuffer
    {
    public:
        DSIExtKeyBuffer(const DSIExtKeyBuffer&) = delete;
        DSIExtKeyBuffer& operator=(const DSIExtKeyBuffer&) = delete;

        virtual ~DSIExtKeyBuffer();

        /// An owning copy of the value.
        virtual std::unique_ptr<DSIExtKeyBuffer> Clone() const = 0;

        /// Takes the value (a null pointer is NULL, length 0).
        virtual void SetData(const DSIExtKeySegment& in_segment) = 0;

        const void* GetData() const
        {
            return m_data;
        }

        std::uint32_t GetLength() const
        {
            return m_length;
        }

        /// Whether the value lives in the buffer (it outlives the caller's memory).
        bool OwnsCopy() const
        {
            return m_ownsCopy;
        }

        /// The buffer for values of the type: variable-length types (and custom types) are
        /// referenced, or copied with in_copy; fixed-size types are always held inline. A
        /// type without a value layout raises SupportException KV_ERR_INVALID_SQL_TYPE.
        static std::unique_ptr<DSIExtKeyBuffer> CreateBuffer(const Support::SqlTypeMetadata& in_metadata, bool in_copy);

    protected:
        explicit DSIExtKeyBuffer(bool in_ownsCopy) : m_ownsCopy(in_ownsCopy)
        {
        }

        void SetValue(const void* in_data, std::uint32_t in_length)
        {
            m_data = in_data;
            m_length = (nullptr == in_data) ? 0 : in_length;
        }

    private:
        const void* m_data = nullptr;
        std::uint32_t m_length = 0;
        const bool m_ownsCopy;
    };
}
