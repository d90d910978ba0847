#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Kelvo::Tolva
{
    /// What the result-file download manager hands downloaded files to: the row-set buffer of
    /// the statement implements it. Called on the statement's fetching thread only.
    class ITolvaDownloadedFileReceiver
    {
    public:
        virtual ~ITolvaDownloadedFileReceiver() = default;

        /// The rows to skip at the start of the next row set (0 before each file is looked for).
        virtual void SetRowsToSkip(std::int64_t in_rowsToSkip) = 0;

        /// The result has no more rows.
        virtual void SetNoMoreRows() = 0;

        /// The next file in row order: its bytes (complete, decompressed), the offset of its
        /// first row, its row count and how many of its leading rows the application already
        /// has. The receiver owns the bytes from now on and frees the previous file's.
        virtual void ReceiveResultFile(
            std::unique_ptr<std::string> in_fileData,
            std::int64_t in_startRowOffset,
            std::int64_t in_rowCount,
            std::int64_t in_rowsToSkip) = 0;
    };
}
