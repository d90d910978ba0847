#include "SQLEngine/Executor/TemporaryTable/ETAggStateAllocator.h"

#include <cstdlib>
#include <new>

#include "SQLEngine/Common/SESqlErrorException.h"
#include "Support/LocalizableStringVecBuilder.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::SQLEngine
{
    ETAggStateAllocator::~ETAggStateAllocator()
    {
        FreeAll();
    }

    void ETAggStateAllocator::FreeAll() noexcept
    {
        for (auto& [handle, block] : m_blocks)
        {
            std::free(block.m_pointer);
        }
        m_blocks.clear();
        m_used = 0;
    }

    void ETAggStateAllocator::Reset(AggStateMemoryListener* in_listener, std::uint64_t in_limit)
    {
        SetAllocationListener(in_listener, in_limit);
        FreeAll();
    }

    void ETAggStateAllocator::SetAllocationListener(AggStateMemoryListener* in_listener, std::uint64_t in_limit)
    {
        m_listener = in_listener;
        m_limit = in_limit;
    }

    void* ETAggStateAllocator::AllocateMemory(std::uint64_t in_size)
    {
        if ((m_used + in_size > m_limit) && (nullptr != m_listener))
        {
            m_limit = m_listener->ExtendLimit(m_used + in_size - m_limit);
        }
        void* block = std::calloc(1, (0 == in_size) ? 1 : in_size);
        if (nullptr == block)
        {
            KELVO_TRACE(1, "Out of Memory in ETAggStateAllocator (%llu bytes)", static_cast<unsigned long long>(in_size));
            throw std::bad_alloc();
        }
        m_used += in_size;
        return block;
    }

    std::uint64_t ETAggStateAllocator::Create(std::uint64_t in_size)
    {
        void* block = AllocateMemory(in_size);
        if (0 == ++m_nextNumber)
        {
            ++m_epoch;
        }
        const std::uint64_t handle = (static_cast<std::uint64_t>(m_epoch) << 32) | m_nextNumber;
        try
        {
            m_blocks.emplace(handle, Block{block, in_size});
        }
        catch (...)
        {
            std::free(block);
            m_used -= in_size;
            throw;
        }
        return handle;
    }

    ETAggStateAllocator::Block& ETAggStateAllocator::ValidateHandle(std::uint64_t in_handle)
    {
        const auto found = m_blocks.find(in_handle);
        if (m_blocks.end() == found)
        {
            Support::LocalizableStringVecBuilder parameters(1);
            parameters.AddParameter(Support::NumberConverter::ConvertUIntNativeToWString(in_handle));
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_ALLOCATION_HANDLE), parameters.GetParameters());
        }
        return found->second;
    }

    void ETAggStateAllocator::Free(std::uint64_t in_handle)
    {
        Block& block = ValidateHandle(in_handle);
        std::free(block.m_pointer);
        m_used -= block.m_size;
        m_blocks.erase(in_handle);
    }

    void ETAggStateAllocator::Resize(std::uint64_t in_handle, std::uint64_t in_size)
    {
        Block& block = ValidateHandle(in_handle);
        if (block.m_size == in_size)
        {
            return;
        }
        m_used -= block.m_size;
        void* fresh = nullptr;
        try
        {
            fresh = AllocateMemory(in_size);
        }
        catch (...)
        {
            m_used += block.m_size;
            throw;
        }
        std::free(block.m_pointer);
        block = Block{fresh, in_size};
    }

    void* ETAggStateAllocator::GetAllocation(std::uint64_t in_handle)
    {
        return ValidateHandle(in_handle).m_pointer;
    }

    std::uint64_t ETAggStateAllocator::GetAllocationSize(std::uint64_t in_handle)
    {
        return ValidateHandle(in_handle).m_size;
    }
}
