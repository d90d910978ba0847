/*
 * Implements the parts of the file interface that are the same for every kind of file, on top of
 * its virtual Read, Write, GetPosition and error mode. The pointer overloads check and narrow a
 * 64-bit size, then call the view overloads. Exact reads run under a guard that makes failures
 * throw and puts the caller's error mode back on every way out.
 */
#include "Support/PlatformAbstraction/IFile.h"

#include "Support/Assertions.h"
#include "Support/Exceptions/ProductException.h"
#include "Support/LocalizableDiagnosticBuilder.h"
#include "Support/NumericCast.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageKeys.h"

namespace Kelvo::Support
{
    namespace
    {
        [[noreturn]] void ThrowReadFullyEOF(
            std::int64_t in_requested,
            const kelvo_wstring& in_name,
            std::int64_t in_start,
            std::int64_t in_read)
        {
            KELVO_THROW(ProductException(LocalizableDiagnosticBuilder(SUPPORT_ERROR, MessageKeys::ReadFullyEOF, 4)
                                             .AddParameter(std::to_string(in_requested))
                                             .AddParameter(in_name)
                                             .AddParameter(std::to_string(in_start))
                                             .AddParameter(std::to_string(in_read))
                                             .Build()));
        }

        void ReadFullyChecked(IFile& io_file, ByteSpan in_span, std::int64_t in_requested)
        {
            // Must come before GetPosition and Read: with the file throwing, neither can report a
            // failure as -1, and a short count can only mean the end of the file.
            const IFile::ExceptionEnabler enabler(io_file);
            // Taken before the read moves the position, because the message names where the read
            // began.
            const std::int64_t start = io_file.GetPosition();
            const std::int64_t bytesRead = io_file.Read(in_span);
            KELVO_ASSERT(bytesRead >= 0);
            KELVO_ASSERT(bytesRead <= in_requested);
            if (bytesRead != in_requested)
            {
                // Thrown while the guard is alive; unwinding then restores the error mode.
                ThrowReadFullyEOF(in_requested, io_file.GetName(), start, bytesRead);
            }
        }
    }

    const char* ToString(OpenMode in_mode)
    {
        // Has no default label, so compilers can warn when a new mode is left without a name.
        switch (in_mode)
        {
        case OPENMODE_READONLY:
            return "OPENMODE_READONLY";
        case OPENMODE_WRITE_NEW:
            return "OPENMODE_WRITE_NEW";
        case OPENMODE_APPEND:
            return "OPENMODE_APPEND";
        case OPENMODE_READWRITE:
            return "OPENMODE_READWRITE";
        case OPENMODE_READWRITE_NEW:
            return "OPENMODE_READWRITE_NEW";
        case OPENMODE_READAPPEND:
            return "OPENMODE_READAPPEND";
        case OPENMODE_SWAP:
            return "OPENMODE_SWAP";
        }
        KELVO_ASSERT_MSG(false, "Invalid enum value %lld", static_cast<long long>(in_mode));
    }

    IFile::ExceptionEnabler::ExceptionEnabler(IFile& io_file) :
        m_file(io_file),
        m_origMode(io_file.GetErrorMode())
    {
        // An inner guard finds ERRORMODE_THROW, stores it and changes nothing, neither here nor in
        // its destructor.
        switch (m_origMode)
        {
        case ERRORMODE_THROW:
            break;
        case ERRORMODE_RETURN:
            m_file.SetErrorMode(ERRORMODE_THROW);
            break;
        default:
            KELVO_ASSERT_MSG(false, "Invalid error mode %d", static_cast<int>(m_origMode));
        }
    }

    IFile::ExceptionEnabler::~ExceptionEnabler()
    {
        if (ERRORMODE_RETURN == m_origMode)
        {
            // The guard keeps a reference, so the file must outlive it. SetErrorMode must not
            // throw here, since an exception leaving a destructor ends the program.
            m_file.SetErrorMode(ERRORMODE_RETURN);
        }
    }

    std::int64_t IFile::Read(void* io_buffer, std::int64_t in_size)
    {
        const std::uint32_t size = NumericCast<std::uint32_t>(in_size, "Kelvo::Support::IFile::Read", __FILE__, __LINE__);
        // Dispatches to the derived class. A class that overrides only the view overload hides
        // this one, so callers reach it through IFile or a using declaration.
        return Read(ByteSpan(io_buffer, size));
    }

    void IFile::ReadFully(ByteSpan in_readBuffer)
    {
        if (0 == in_readBuffer.size())
        {
            // Returns before the guard and the position query, so a request for nothing does not
            // touch the file, whatever its state.
            return;
        }
        ReadFullyChecked(*this, in_readBuffer, in_readBuffer.size());
    }

    void IFile::ReadFully(void* io_buffer, std::int64_t in_size)
    {
        KELVO_ASSERT(in_size >= 0);
        if (0 == in_size)
        {
            return;
        }
        const std::uint32_t size =
            NumericCast<std::uint32_t>(in_size, "Kelvo::Support::IFile::ReadFully", __FILE__, __LINE__);
        // The span's size and in_size are the same number here, which the comparison of counts
        // relies on.
        ReadFullyChecked(*this, ByteSpan(io_buffer, size), in_size);
    }

    std::int64_t IFile::Write(const void* in_buffer, std::int64_t in_size)
    {
        const std::uint32_t size = NumericCast<std::uint32_t>(in_size, "Kelvo::Support::IFile::Write", __FILE__, __LINE__);
        return Write(ConstByteSpan(in_buffer, size));
    }

    std::int64_t IFile::WriteBuffer(const void* in_buffer, std::uint32_t in_size)
    {
        // Widening a 32-bit size cannot leave the range that Write accepts, so the narrowing there
        // never fails for this call.
        return Write(in_buffer, static_cast<std::int64_t>(in_size));
    }
}
