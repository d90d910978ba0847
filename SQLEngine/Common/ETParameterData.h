#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/Common/ETDataRequest.h"
#include "SQLEngine/Common/ETInvalidationFlag.h"
#include "Support/UnsafeSharedObject.h"

namespace Kelvo::Support
{
    class SqlData;
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine
{
    /// The value of one dynamic parameter for one execution, shared by every ETParameter of
    /// that number: a copy of the input bytes (none for NULL), its type and whether the
    /// application asked for the parameter's default. Its value changes between executions,
    /// never during one; every change of value or NULL state tells the cached expressions that
    /// registered with it.
    class ETParameterData : public Support::UnsafeSharedObject
    {
    public:
        /// Copies in_length bytes of the input; a null input is NULL and copies nothing. The
        /// metadata (not owned) outlives the value.
        ETParameterData(
            const void* in_inputData,
            std::uint32_t in_length,
            bool in_useDefaultValue,
            Support::SqlTypeMetadata* in_metadata);

        std::uint32_t GetLength() const
        {
            return m_length;
        }

        const std::uint8_t* GetData() const
        {
            return m_isNull ? nullptr : m_data.get();
        }

        bool IsNull() const
        {
            return m_isNull;
        }

        bool UseDefaultValue() const
        {
            return m_isDefault;
        }

        Support::SqlTypeMetadata* GetMetadata() const
        {
            return m_metadata;
        }

        /// The holder of the algebraic parameter that receives an output value (not owned;
        /// null for input parameters).
        Support::SqlData* GetOutputData() const
        {
            return m_outputData;
        }

        void SetOutputData(Support::SqlData* in_outputData)
        {
            m_outputData = in_outputData;
        }

        /// The value of the next execution; a null input is NULL. The same NULL state and the
        /// same bytes change nothing and tell no one, so cached results survive a re-execution
        /// with unchanged values.
        void SetData(const void* in_data, std::uint32_t in_length);

        /// Tells the listeners when the flag changes.
        void SetIsDefault(bool in_isDefault);

        /// Fills the request with the value: NULL, the bytes piecewise for character and
        /// binary types, else the whole value. A parameter still asking for its default
        /// raises SEInvalidOperationException ("RetrieveData"); a request without holder is
        /// an assertion failure.
        bool RetrieveData(ETDataRequest& io_request) const;

        /// SEInvalidArgumentException for null; a listener already registered is not added
        /// again.
        void RegisterCacheInvalidationListener(ETInvalidationFlag* in_listener);

        /// Sets the flag of every registered listener, in registration order.
        void InvalidateListeners();

    protected:
        ~ETParameterData() override;

    private:
        std::uint32_t m_length;
        std::unique_ptr<std::uint8_t[]> m_data;
        bool m_isNull;
        Support::SqlTypeMetadata* m_metadata;
        Support::SqlData* m_outputData = nullptr;
        bool m_isDefault;
        std::vector<ETInvalidationFlag*> m_listeners;
    };
}
