#pragma once

#include <cstdint>

#include "Support/UnsafeSharedObject.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    /// The ways of opening a file. Every mode but OPENMODE_READONLY opens for writing.
    enum OpenMode : std::int32_t
    {
        /// An existing file, for reading.
        OPENMODE_READONLY = 1,
        /// Creates the file, or empties an existing one, for writing.
        OPENMODE_WRITE_NEW = 2,
        /// Opens or creates the file for writing; every write goes to the end.
        OPENMODE_APPEND = 3,
        /// An existing file, for reading and writing.
        OPENMODE_READWRITE = 4,
        /// Creates the file, or empties an existing one, for reading and writing.
        OPENMODE_READWRITE_NEW = 5,
        /// Opens or creates the file for reading and writing; every write goes to the end.
        OPENMODE_READAPPEND = 6,
        /// A new temporary file for reading and writing that is gone once it is closed.
        OPENMODE_SWAP = 7
    };

    /// The mode's name ("OPENMODE_READONLY", ...); a value outside 1 to 7 fails the assertion
    /// "Invalid enum value %lld".
    const char* ToString(OpenMode in_mode);

    /// How a file reports a failure.
    enum ErrorMode : std::int32_t
    {
        /// The failure is logged and the operation returns its failure value.
        ERRORMODE_RETURN = 0,
        /// The operation throws.
        ERRORMODE_THROW = 1
    };

    /// The reference point of a seek.
    enum SeekDirection : std::int32_t
    {
        DIRECTION_FORWARD = 1,    ///< Adds the offset to the current position.
        DIRECTION_BACKWARD = 2,   ///< Subtracts the offset from the current position.
        DIRECTION_FROM_START = 3, ///< The offset from the start.
        DIRECTION_FROM_END = 4    ///< The offset from the end.
    };

    /// A writable view of bytes owned by the caller: a pointer and a 32-bit byte count.
    class ByteSpan
    {
    public:
        constexpr ByteSpan(void* in_data, std::uint32_t in_size) noexcept :
            m_data(in_data),
            m_size(in_size)
        {
        }

        constexpr void* data() const noexcept
        {
            return m_data;
        }

        constexpr std::uint32_t size() const noexcept
        {
            return m_size;
        }

    private:
        void* m_data;
        std::uint32_t m_size;
    };

    /// A read-only view of bytes owned by the caller.
    class ConstByteSpan
    {
    public:
        constexpr ConstByteSpan(const void* in_data, std::uint32_t in_size) noexcept :
            m_data(in_data),
            m_size(in_size)
        {
        }

        constexpr ConstByteSpan(const ByteSpan& in_span) noexcept :
            m_data(in_span.data()),
            m_size(in_span.size())
        {
        }

        constexpr const void* data() const noexcept
        {
            return m_data;
        }

        constexpr std::uint32_t size() const noexcept
        {
            return m_size;
        }

    private:
        const void* m_data;
        std::uint32_t m_size;
    };

    /// The abstract random-access file: a named sequence of bytes with a current position,
    /// and a choice between reporting failures through return values (ERRORMODE_RETURN, the
    /// mode every file starts in) and throwing them (ERRORMODE_THROW).
    ///
    /// Positions and sizes are signed 64-bit; -1 is the failure value of every such result.
    /// A file object serves one thread at a time and takes no lock.
    class IFile : public UnsafeSharedObject
    {
    public:
        /// Puts a file into ERRORMODE_THROW for the guard's lifetime. Guards nest: only the
        /// outermost guard of a file that was in ERRORMODE_RETURN switches it back.
        class ExceptionEnabler
        {
        public:
            explicit ExceptionEnabler(IFile& io_file);
            ~ExceptionEnabler();

            ExceptionEnabler(const ExceptionEnabler&) = delete;
            ExceptionEnabler& operator=(const ExceptionEnabler&) = delete;

        private:
            IFile& m_file;
            ErrorMode m_origMode;
        };

        /// Closes the file if it is open.
        ~IFile() override = default;

        /// The file can be read and written.
        virtual bool IsOpen() const = 0;

        /// Hands buffered writes to the system.
        virtual void Flush() = 0;

        virtual ErrorMode GetErrorMode() const = 0;

        /// The name given when the file was opened, used in every message.
        virtual const kelvo_wstring& GetName() const = 0;

        /// The current position; -1 on failure.
        virtual std::int64_t GetPosition() = 0;

        /// Reads up to the view's size at the current position: the count read (fewer at the
        /// end of the file, or after a failure in ERRORMODE_RETURN), -1 when the request is
        /// refused.
        virtual std::int64_t Read(ByteSpan in_readBuffer) = 0;

        /// Read with a 64-bit size: a size outside 0 to 4294967295 throws "NumberCastError"
        /// before the file is touched.
        std::int64_t Read(void* io_buffer, std::int64_t in_size);

        /// Reads exactly the view's size or throws "ReadFullyEOF" (whatever the error mode,
        /// which is left as it was). A view of 0 bytes returns at once.
        void ReadFully(ByteSpan in_readBuffer);

        /// ReadFully with a 64-bit size; a negative size fails the assertion "in_size >= 0",
        /// one above 4294967295 throws "NumberCastError".
        void ReadFully(void* io_buffer, std::int64_t in_size);

        /// Reopens the same file in another mode.
        virtual bool ReOpen(OpenMode in_mode) = 0;

        /// Moves the position; the new position, -1 on failure.
        virtual std::int64_t Seek(std::int64_t in_offset, SeekDirection in_direction) = 0;

        virtual void SetErrorMode(ErrorMode in_mode) = 0;

        /// Writes the view's bytes at the current position: the count written (fewer after a
        /// failure in ERRORMODE_RETURN), -1 when the request is refused.
        virtual std::int64_t Write(ConstByteSpan in_writeBuffer) = 0;

        /// Write with a 64-bit size, narrowed as for Read.
        std::int64_t Write(const void* in_buffer, std::int64_t in_size);

        /// Write with a 32-bit size.
        std::int64_t WriteBuffer(const void* in_buffer, std::uint32_t in_size);

        /// Grows the file to in_size bytes; in_size, or -1 on failure.
        virtual std::int64_t Extend(std::int64_t in_size) = 0;

        /// Empties the file: size 0, position 0.
        virtual void Clear() = 0;

        /// Closes the file; IsOpen is false afterwards.
        virtual void Close() = 0;

    protected:
        IFile() = default;
    };
}
