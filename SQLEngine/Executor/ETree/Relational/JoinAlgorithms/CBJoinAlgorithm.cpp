#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/CBJoinAlgorithm.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SESqlError.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "SQLEngine/Executor/TemporaryTable/ETTableInRowlist.h"
#include "Support/Assertions.h"
#include "tools/chilbert.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// Dimension 0 walks the left blocks, dimension 1 the right blocks.
        constexpr std::uint32_t DIMENSIONS = 2;
    }

    void CBJoinAlgorithm::HilbertDeleter::operator()(chilbert* in_iterator) const
    {
        chilbert_destroy(in_iterator);
    }

    CBJoinAlgorithm::CBJoinAlgorithm(ETRelationalExpr* in_left, ETRelationalExpr* in_right,
                                     const Support::kelvo_wstring& in_folder, std::int32_t in_l2CacheSize,
                                     DSI::IMemoryContext* in_memoryContext)
    {
        if ((nullptr == in_left) || (nullptr == in_right) || (in_l2CacheSize < 4))
        {
            SETHROW_INVALID_ARG();
        }
        m_hilbert.reset(chilbert_create(DIMENSIONS));
        if (!m_hilbert)
        {
            const std::string text =
                "Kelvo::chilbert_create(" + std::to_string(DIMENSIONS) + ") failed: " + std::strerror(errno);
            KELVO_TRACE(1, "Throwing: %s", text.c_str());
            throw std::runtime_error(text);
        }
        m_blockSize = static_cast<std::uint32_t>(in_l2CacheSize / 4);
        KELVO_TRACE(1, "hint block size: %zu", static_cast<std::size_t>(m_blockSize));
        m_leftTable = std::make_unique<ETTableInRowlist>(in_left, in_left->GetColumns(), m_blockSize, in_folder,
                                                         in_memoryContext);
        m_rightTable = std::make_unique<ETTableInRowlist>(in_right, in_right->GetColumns(), m_blockSize, in_folder,
                                                          in_memoryContext);
        m_masterUnit = std::make_unique<BlockJoinUnit>(m_leftTable.get());
        m_slaveUnit = std::make_unique<BlockJoinUnit>(m_rightTable.get());
    }

    CBJoinAlgorithm::~CBJoinAlgorithm() = default;

    void CBJoinAlgorithm::Open(std::int32_t in_cursorType)
    {
        ETRelationalExpr::Context context;
        context.m_cursorType = in_cursorType;
        m_rightTable->Open(context);
        try
        {
            m_leftTable->Open(context);
        }
        catch (...)
        {
            m_rightTable->Close();
            KELVO_RETHROW();
        }
        m_masterUnit->Unload();
        m_slaveUnit->Unload();
        chilbert_reset(m_hilbert.get());
    }

    void CBJoinAlgorithm::Reset()
    {
        m_masterUnit->Unload();
        m_slaveUnit->Unload();
        chilbert_reset(m_hilbert.get());
    }

    void CBJoinAlgorithm::Close()
    {
        m_slaveUnit->Release();
        m_masterUnit->Release();
        m_rightTable->Close();
        m_leftTable->Close();
    }

    bool CBJoinAlgorithm::LoadNextJoinUnit(JoinUnitPair& out_pair)
    {
        for (;;)
        {
            std::uint32_t point[DIMENSIONS] = {0, 0};
            const std::int32_t status = chilbert_next_offset(m_hilbert.get(), point);
            if (CHILBERT_NO_MEMORY == status)
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_CHILBERT_NEXT));
            }
            if (status < 0)
            {
                KELVO_TRACE(2, "ALL Blocks done");
                return false;
            }
            // A block past the end of its operand closes that dimension of the grid; the
            // curve then goes on over the blocks that exist.
            bool isEmpty = false;
            bool isLoaded = true;
            for (std::uint32_t dimension = 0; isLoaded && (dimension < DIMENSIONS); ++dimension)
            {
                BlockJoinUnit& unit = (0 == dimension) ? *m_masterUnit : *m_slaveUnit;
                if (unit.LoadBlock(point[dimension]))
                {
                    continue;
                }
                KELVO_TRACE(1, (0 == dimension) ? "Master block limit: %d" : "Slave block limit: %d",
                            static_cast<int>(point[dimension]));
                isLoaded = false;
                isEmpty = (0 == point[dimension]);
                if (!isEmpty)
                {
                    chilbert_limit(m_hilbert.get(), dimension, point[dimension] - 1);
                }
            }
            if (isEmpty)
            {
                return false;
            }
            if (!isLoaded)
            {
                continue;
            }
            KELVO_TRACE(3, "ChilbertB load units: %d, %d", static_cast<int>(point[0]), static_cast<int>(point[1]));
            out_pair = JoinUnitPair(m_masterUnit.get(), m_slaveUnit.get());
            return true;
        }
    }
}
