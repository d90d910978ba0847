/*
 * Keeps a private copy of one parameter's bytes and serves it to data requests. Setting a value or
 * the default flag compares with the present state first and marks the registered listeners stale
 * only on a real change. Reading goes through the same state: the default flag is checked first,
 * then NULL, then the bytes.
 */
#include "SQLEngine/Common/ETParameterData.h"

#include <algorithm>
#include <cstring>

#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    ETParameterData::ETParameterData(
        const void* in_inputData,
        std::uint32_t in_length,
        bool in_useDefaultValue,
        Support::SqlTypeMetadata* in_metadata) :
        m_length(in_length),
        m_isNull(nullptr == in_inputData),
        m_metadata(in_metadata),
        m_isDefault(in_useDefaultValue)
    {
        if (nullptr != in_inputData)
        {
            // A non-null input of length 0 still gets an array, so its data pointer differs from
            // the null one that stands for NULL.
            m_data = std::make_unique<std::uint8_t[]>(in_length);
            if (0 != in_length)
            {
                std::memcpy(m_data.get(), in_inputData, in_length);
            }
        }
    }

    ETParameterData::~ETParameterData() = default;

    void ETParameterData::SetData(const void* in_data, std::uint32_t in_length)
    {
        const bool isNull = (nullptr == in_data);
        // While the default flag is set the shortcut is skipped: even identical bytes are a change
        // then, because the parameter goes from its default to a value.
        if (!m_isDefault && (isNull == m_isNull))
        {
            if (isNull)
            {
                return;
            }
            if ((in_length == m_length) && m_data &&
                ((0 == in_length) || (0 == std::memcmp(m_data.get(), in_data, in_length))))
            {
                return;
            }
        }

        // The length stays with the buffer, so after this GetLength still gives the size of the
        // earlier value; check IsNull first.
        if (isNull)
        {
            // The buffer stays for the next value of the same length.
            m_isNull = true;
            m_isDefault = false;
            InvalidateListeners();
            return;
        }

        // An object built from a null input has a length but no buffer, so equal lengths alone do
        // not prove there is room. For example, 4 bytes, then NULL, then 4 bytes reuses the array,
        // while 6 bytes allocates a new one.
        if (!m_data || (in_length != m_length))
        {
            // Allocating before the length is updated keeps buffer and length in step if the
            // allocation throws.
            m_data = std::make_unique<std::uint8_t[]>(in_length);
            m_length = in_length;
        }
        if (0 != in_length)
        {
            std::memcpy(m_data.get(), in_data, in_length);
        }
        m_isNull = false;
        m_isDefault = false;
        InvalidateListeners();
    }

    void ETParameterData::SetIsDefault(bool in_isDefault)
    {
        if (in_isDefault != m_isDefault)
        {
            m_isDefault = in_isDefault;
            InvalidateListeners();
        }
    }

    bool ETParameterData::RetrieveData(ETDataRequest& io_request) const
    {
        if (m_isDefault)
        {
            SETHROW_INVALID_OPR("RetrieveData");
        }
        Support::SqlData* holder = io_request.GetSqlData();
        KELVO_ASSERT(holder);
        if (m_isNull)
        {
            holder->SetNull(true);
            return false;
        }
        holder->SetNull(false);
        const Support::SqlTypeMetadata* metadata = holder->GetMetadata();
        if (metadata->IsBinaryType() || metadata->IsAnyCharacterType())
        {
            // With 10 bytes and a maximum size of 4, requests at offsets 0, 4 and 8 answer true,
            // true and false; the caller advances the offset.
            return SatisfyWith(io_request, m_data.get(), m_length);
        }
        holder->SetLength(m_length);
        // A fixed-size holder keeps its own size; copying more than it holds would run past it.
        KELVO_ASSERT(m_length == holder->GetLength());
        if (0 != m_length)
        {
            std::memcpy(holder->GetBuffer(), m_data.get(), m_length);
        }
        return false;
    }

    // Only the pointer is kept and the class offers no way to remove it, so a listener must stay
    // alive for as long as this value can change.
    void ETParameterData::RegisterCacheInvalidationListener(ETInvalidationFlag* in_listener)
    {
        if (nullptr == in_listener)
        {
            SETHROW_INVALID_ARG();
        }
        if (m_listeners.end() == std::find(m_listeners.begin(), m_listeners.end(), in_listener))
        {
            m_listeners.push_back(in_listener);
        }
    }

    void ETParameterData::InvalidateListeners()
    {
        for (ETInvalidationFlag* listener : m_listeners)
        {
            KELVO_ASSERT(listener);
            listener->SetInvalidated(true);
        }
    }
}
