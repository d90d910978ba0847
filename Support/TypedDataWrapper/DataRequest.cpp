#include "Support/TypedDataWrapper/DataRequest.h"

#include <utility>

#include "Support/Assertions.h"
#include "Support/Exceptions/InvalidArgumentException.h"
#include "Support/SingletonWrapperT.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/TypedDataErrors.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
    DataRequest::DataRequest() = default;

    DataRequest::DataRequest(SqlTypeMetadata* in_metadata, bool in_clone) : m_ownsMetadata(in_clone)
    {
        Initialize(in_metadata);
    }

    DataRequest::DataRequest(const DataRequest& in_another) :
        m_offset(in_another.m_offset),
        m_maxSize(in_another.m_maxSize),
        m_ownsSqlData(in_another.m_ownsSqlData),
        m_ownsMetadata(in_another.m_ownsMetadata),
        m_isDefault(in_another.m_isDefault)
    {
        if (!in_another.m_ownsSqlData)
        {
            KELVO_ASSERT(!in_another.m_metadata);
            m_sqlData = in_another.m_sqlData;
            return;
        }
        if (nullptr == in_another.m_metadata)
        {
            ThrowInvalidArgumentParam("in_another", __FILE__, __LINE__);
        }
        m_ownsSqlData = false;
        Initialize(in_another.m_metadata);
    }

    DataRequest::DataRequest(DataRequest&& in_another) noexcept :
        m_metadata(std::exchange(in_another.m_metadata, nullptr)),
        m_sqlData(std::exchange(in_another.m_sqlData, nullptr)),
        m_offset(in_another.m_offset),
        m_maxSize(in_another.m_maxSize),
        m_ownsSqlData(std::exchange(in_another.m_ownsSqlData, false)),
        m_ownsMetadata(std::exchange(in_another.m_ownsMetadata, false)),
        m_isDefault(in_another.m_isDefault)
    {
    }

    DataRequest& DataRequest::operator=(DataRequest in_another) noexcept
    {
        Swap(in_another);
        return *this;
    }

    DataRequest::~DataRequest()
    {
        Clear();
    }

    void DataRequest::Swap(DataRequest& io_other) noexcept
    {
        std::swap(m_metadata, io_other.m_metadata);
        std::swap(m_sqlData, io_other.m_sqlData);
        std::swap(m_offset, io_other.m_offset);
        std::swap(m_maxSize, io_other.m_maxSize);
        std::swap(m_ownsSqlData, io_other.m_ownsSqlData);
        std::swap(m_ownsMetadata, io_other.m_ownsMetadata);
        std::swap(m_isDefault, io_other.m_isDefault);
    }

    void DataRequest::Clear() noexcept
    {
        if (m_ownsSqlData)
        {
            delete m_sqlData;
        }
        if (m_ownsMetadata)
        {
            delete m_metadata;
        }
        m_sqlData = nullptr;
        m_metadata = nullptr;
        m_ownsSqlData = false;
        m_ownsMetadata = false;
    }

    void DataRequest::Initialize(SqlTypeMetadata* in_metadata)
    {
        KELVO_ASSERT(!m_metadata);
        KELVO_ASSERT(!m_sqlData);
        KELVO_ASSERT(in_metadata);

        std::unique_ptr<SqlTypeMetadata> clone;
        SqlTypeMetadata* metadata = in_metadata;
        if (m_ownsMetadata)
        {
            clone = in_metadata->Clone();
            KELVO_ASSERT_MSG(clone, "%s", "m_metadata");
            metadata = clone.get();
        }
        // A failure to make the holder deletes the clone with the unique pointer.
        std::unique_ptr<SqlData> holder = SingletonWrapperT<SqlDataFactory>::GetInstance()->CreateNewSqlData(metadata);
        KELVO_ASSERT_MSG(holder, "%s", "m_sqlData");

        static_cast<void>(clone.release());
        m_metadata = metadata;
        m_sqlData = holder.release();
        m_ownsSqlData = true;
    }

    void DataRequest::SetMetadata(SqlTypeMetadata* in_metadata, bool in_clone)
    {
        DataRequest fresh(in_metadata, in_clone);
        Swap(fresh);
    }

    void DataRequest::SetSqlType(std::int16_t in_sqlType, bool in_isUnsigned)
    {
        std::unique_ptr<SqlTypeMetadata> metadata =
            SingletonWrapperT<SqlTypeMetadataFactory>::GetInstance()->CreateNewSqlTypeMetadata(in_sqlType, in_isUnsigned);
        KELVO_ASSERT(metadata);
        std::unique_ptr<SqlData> holder = SingletonWrapperT<SqlDataFactory>::GetInstance()->CreateNewSqlData(metadata.get());
        KELVO_ASSERT(holder);

        Clear();
        m_metadata = metadata.release();
        m_ownsMetadata = true;
        m_sqlData = holder.release();
        m_ownsSqlData = true;
        m_offset = 0;
        m_maxSize = 0;
        m_isDefault = false;
    }

    void DataRequest::SetSqlData(SqlData* in_sqlData)
    {
        Clear();
        m_sqlData = in_sqlData;
        m_offset = 0;
        m_maxSize = 0;
        m_isDefault = false;
    }
}
