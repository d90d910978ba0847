#pragma once

#include <cstdint>
#include <memory>

namespace Kelvo::Support
{
    class SqlData;
    class SqlTypeMetadata;

    /// A request for one value or one piece of it, as piecewise retrieval and the SQL engine
    /// pass it around: the metadata of the value, the holder that receives it, the byte
    /// offset in the converted value from which the next piece is wanted, the most bytes the
    /// caller takes (-1 for everything that remains) and the flag that marks the SQL default
    /// value (which has no bytes).
    ///
    /// Offsets and sizes are SQLLEN-wide. The request owns the holder it made and, when asked
    /// to clone, the metadata; a holder set with SetSqlData stays the caller's. A request
    /// belongs to one thread at a time.
    class DataRequest
    {
    public:
        /// Everything empty: no metadata, no holder, offset and maximum size 0.
        DataRequest();

        /// A request with a new holder from the process-wide SqlDataFactory for the
        /// metadata, which is cloned (and owned) with in_clone, else borrowed.
        DataRequest(SqlTypeMetadata* in_metadata, bool in_clone);

        /// Copies offset, maximum size and flags. A holder the source only borrows is shared;
        /// a holder it owns is not copied: the copy gets a fresh holder of the same type (the
        /// type's default value). A source owning its holder without metadata raises
        /// InvalidArgumentException.
        DataRequest(const DataRequest& in_another);

        /// Takes over metadata, holder and flags; the source is left empty.
        DataRequest(DataRequest&& in_another) noexcept;

        DataRequest& operator=(DataRequest in_another) noexcept;

        ~DataRequest();

        void Swap(DataRequest& io_other) noexcept;

        /// Gives the request a new holder for the metadata. Requires an empty request
        /// (assertion failures "!m_metadata", "!m_sqlData").
        void Initialize(SqlTypeMetadata* in_metadata);

        /// A new request state for the metadata (as the constructor); what the old state
        /// owned is deleted.
        void SetMetadata(SqlTypeMetadata* in_metadata, bool in_clone);

        /// New owned metadata and holder for the SQL type from the process-wide metadata and
        /// holder factories; offset and maximum size 0, not default.
        void SetSqlType(std::int16_t in_sqlType, bool in_isUnsigned);

        /// Points the request at a holder the caller keeps: no metadata, offset, maximum
        /// size and flags cleared, what the request owned deleted.
        void SetSqlData(SqlData* in_sqlData);

        SqlTypeMetadata* GetMetadata() const
        {
            return m_metadata;
        }

        SqlData* GetSqlData() const
        {
            return m_sqlData;
        }

        std::int64_t GetOffset() const
        {
            return m_offset;
        }

        void SetOffset(std::int64_t in_offset)
        {
            m_offset = in_offset;
        }

        /// At most how many bytes the caller takes; -1 for all that remain.
        std::int64_t GetMaxSize() const
        {
            return m_maxSize;
        }

        void SetMaxSize(std::int64_t in_maxSize)
        {
            m_maxSize = in_maxSize;
        }

        bool IsDefault() const
        {
            return m_isDefault;
        }

        void SetDefault(bool in_isDefault)
        {
            m_isDefault = in_isDefault;
        }

        bool OwnsSqlData() const
        {
            return m_ownsSqlData;
        }

        bool OwnsMetadata() const
        {
            return m_ownsMetadata;
        }

    private:
        /// Deletes what the request owns and leaves it empty.
        void Clear() noexcept;

        SqlTypeMetadata* m_metadata = nullptr;
        SqlData* m_sqlData = nullptr;
        std::int64_t m_offset = 0;
        std::int64_t m_maxSize = 0;
        bool m_ownsSqlData = false;
        bool m_ownsMetadata = false;
        bool m_isDefault = false;
    };
}
