#include "Support/PlatformAbstraction/FileHandler.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include <dirent.h>
#include <sys/stat.h>

#include "Support/Assertions.h"
#include "Support/ErrorTrace.h"
#include "Support/Exceptions/InvalidArgumentException.h"
#include "Support/Exceptions/NumberConversionException.h"
#include "Support/PlatformAbstraction/DirectoryUtil.h"
#include "Support/PlatformAbstraction/FileError.h"
#include "Support/PlatformAbstraction/FileSystemUtils.h"
#include "Support/PlatformAbstraction/TextFile.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageKeys.h"

namespace Kelvo::Support
{
    namespace
    {
        /// Ends the argument list on every way out of the write.
        class VaListGuard
        {
        public:
            explicit VaListGuard(va_list& io_args) : m_args(io_args)
            {
            }

            ~VaListGuard()
            {
                va_end(m_args);
            }

            VaListGuard(const VaListGuard&) = delete;
            VaListGuard& operator=(const VaListGuard&) = delete;

        private:
            va_list& m_args;
        };

        struct DirectoryCloser
        {
            void operator()(DIR* in_directory) const
            {
                ::closedir(in_directory);
            }
        };

        /// The handler whose given-up file this thread is closing, if any. Closing logs
        /// through the global logger, which may lead back into the same handler (the driver
        /// log is one of its sinks): such a line is written without rotating again, so one
        /// close never leads to another.
        thread_local const FileHandler* t_closingHandler = nullptr;

        /// A file the handler gave up under its lock; closed when this leaves its scope,
        /// which callers declare before the lock so that it happens after the lock is left.
        class DeferredClose
        {
        public:
            explicit DeferredClose(const FileHandler& in_handler) : m_handler(in_handler)
            {
            }

            ~DeferredClose()
            {
                if (!m_file)
                {
                    return;
                }
                const FileHandler* const outer = t_closingHandler;
                t_closingHandler = &m_handler;
                m_file.reset();
                t_closingHandler = outer;
            }

            DeferredClose(const DeferredClose&) = delete;
            DeferredClose& operator=(const DeferredClose&) = delete;

            std::unique_ptr<TextFile>& File()
            {
                return m_file;
            }

        private:
            const FileHandler& m_handler;
            std::unique_ptr<TextFile> m_file;
        };

        bool FileExists(const kelvo_wstring& in_path)
        {
            struct stat info = {};
            return 0 == ::lstat(in_path.GetAsPlatformString().c_str(), &info);
        }
    }

    FileHandler::FileHandler(const kelvo_wstring& in_filePath, std::uint64_t in_maxFileSize, std::uint32_t in_maxFileCount) :
        m_openCalled(false),
        m_maxFileSize(in_maxFileSize),
        m_maxFileCount(in_maxFileCount),
        m_rotationIndex(-1),
        m_filePath(in_filePath)
    {
        if (0 == in_maxFileCount)
        {
            KELVO_THROW(InvalidArgumentException(
                SupportError(KV_ERR_INVALID_ARG),
                {LocalizableString(kelvo_wstring::CreateFromUTF8(__FILE__)),
                 LocalizableString(FileError::Decimal(static_cast<std::int64_t>(__LINE__)))}));
        }
        kelvo_wstring fileName;
        SplitFilePath(m_filePath, m_directory, fileName);
        FileSystemUtils::SplitFilenameExt(fileName, m_baseName, m_extension);
    }

    FileHandler::~FileHandler() = default;

    bool FileHandler::CanWrite()
    {
        DeferredClose closed(*this);
        CriticalSectionLock lock(m_lock);
        if (!m_openCalled)
        {
            try
            {
                OpenFile(false, closed.File());
            }
            catch (...)
            {
                // A file that cannot be opened counts as not opened: the caller gets false.
                KELVO_ERROR_TRACE();
            }
            if (!m_openCalled)
            {
                return false;
            }
        }
        return m_textFile && m_textFile->IsOpen();
    }

    bool FileHandler::WriteFormattedLine(const char* in_format, va_list in_args, bool in_throwOnOpenFailure)
    {
        DeferredClose closed(*this);
        CriticalSectionLock lock(m_lock);
        if (!m_openCalled)
        {
            bool opened = false;
            if (in_throwOnOpenFailure)
            {
                opened = OpenFile(true, closed.File());
            }
            else
            {
                // Some failures (a folder that cannot be made) throw whatever the file is
                // asked: without the flag they are reported as false like the others.
                try
                {
                    opened = OpenFile(false, closed.File());
                }
                catch (...)
                {
                    // A file that cannot be opened counts as not opened: the caller gets false.
                    KELVO_ERROR_TRACE();
                }
            }
            if (!opened)
            {
                return false;
            }
        }
        // A rotation that failed left no file behind: nothing to write to.
        if (!m_textFile || !m_textFile->IsOpen())
        {
            return false;
        }
        {
            va_list args;
            va_copy(args, in_args);
            VaListGuard guard(args);
            m_textFile->WriteFormattedString(in_format, args);
        }
        m_textFile->WriteLine();
        m_textFile->Flush();

        if ((0 != m_maxFileSize) && (m_textFile->GetSize() >= m_maxFileSize) && (this != t_closingHandler))
        {
            RotateLogFiles(closed.File());
        }
        return true;
    }

    std::uint32_t FileHandler::ConvertStringToMaxFileCount(const kelvo_string& in_value, std::uint32_t in_default)
    {
        if (in_value.empty())
        {
            return in_default;
        }
        try
        {
            const std::uint32_t count = NumberConverter::ConvertStringToUInt32(in_value, true);
            return (0 == count) ? in_default : count;
        }
        catch (...)
        {
            // Not a number: the default count, as for 0.
            KELVO_ERROR_TRACE();
            return in_default;
        }
    }

    bool FileHandler::OpenFile(bool in_throwOnError, std::unique_ptr<TextFile>& out_closed)
    {
        out_closed = std::move(m_textFile);
        std::unique_ptr<TextFile> file = MakeTextFile(OPENMODE_APPEND, in_throwOnError);
        if (!in_throwOnError && !file->IsOpen())
        {
            return false;
        }
        m_openCalled = true;
        KELVO_ASSERT_MSG(file->IsOpen(), "%s", "IsOpen()");
        m_textFile = std::move(file);
        return true;
    }

    void FileHandler::RotateLogFiles(std::unique_ptr<TextFile>& out_closed)
    {
        KELVO_ASSERT_MSG(nullptr != m_textFile, "%s", "!m_textFile.IsNull()");
        // Its lines are flushed; renaming the open file moves them with it.
        out_closed = std::move(m_textFile);
        try
        {
            if (m_maxFileCount > 1)
            {
                const std::int64_t oldestIndex = static_cast<std::int64_t>(m_maxFileCount) - 1;
                if (m_rotationIndex < 0)
                {
                    m_rotationIndex = std::min(FindOldestExistingFile(), oldestIndex);
                }
                if (m_rotationIndex == oldestIndex)
                {
                    FileSystemUtils::RemoveFile(GetFileName(m_rotationIndex));
                }
                else
                {
                    ++m_rotationIndex;
                }
                for (std::int64_t index = m_rotationIndex; index >= 1; --index)
                {
                    const kelvo_wstring source = GetFileName(index - 1);
                    // A file removed by someone else leaves a gap: the others still shift.
                    if (!FileExists(source))
                    {
                        KELVO_TRACE(2, "Log file \"%s\" is missing, not shifted", source.GetAsUTF8().c_str());
                        continue;
                    }
                    FileSystemUtils::RenameFile(source, GetFileName(index));
                }
            }

            std::unique_ptr<TextFile> file = MakeTextFile(OPENMODE_WRITE_NEW, false);
            if (file->IsOpen())
            {
                m_openCalled = true;
                m_textFile = std::move(file);
            }
        }
        catch (...)
        {
            // The handler stays without a file.
            KELVO_ERROR_TRACE();
        }
    }

    std::int64_t FileHandler::FindOldestExistingFile()
    {
        KELVO_ASSERT_MSG(m_filePath.GetLength() > 0, "%s", "!m_filePath.IsEmpty()");
        const kelvo_string folder = m_directory.IsNull() ? kelvo_string(".") : m_directory.GetAsPlatformString();
        const kelvo_string numberedPrefix = m_baseName.GetAsPlatformString() + ".";
        const kelvo_string extension = m_extension.GetAsPlatformString();

        std::unique_ptr<DIR, DirectoryCloser> directory(::opendir(folder.c_str()));
        if (!directory)
        {
            FileError::Throw(MessageKeys::GetFileErr, {m_filePath, FileError::WideErrorText(errno)});
        }
        std::int64_t highest = 0;
        for (;;)
        {
            errno = 0;
            const dirent* entry = ::readdir(directory.get());
            if (nullptr == entry)
            {
                if (0 != errno)
                {
                    FileError::Throw(MessageKeys::GetFileErr, {m_filePath, FileError::WideErrorText(errno)});
                }
                break;
            }
            // Older files are named <base name>.<number><extension>, compared exactly.
            const kelvo_string name(entry->d_name);
            if ((name.size() <= numberedPrefix.size() + extension.size()) ||
                (0 != name.compare(0, numberedPrefix.size(), numberedPrefix)) ||
                (0 != name.compare(name.size() - extension.size(), extension.size(), extension)))
            {
                continue;
            }
            const kelvo_string digits =
                name.substr(numberedPrefix.size(), name.size() - numberedPrefix.size() - extension.size());
            std::uint32_t number = 0;
            try
            {
                number = NumberConverter::ConvertWStringToUInt32(kelvo_wstring::CreateFromUTF8(digits), false);
            }
            catch (const NumberConversionException&)
            {
                number = 0;
            }
            highest = std::max(highest, static_cast<std::int64_t>(number));
        }
        return highest;
    }

    kelvo_wstring FileHandler::GetFileName(std::int64_t in_index) const
    {
        if (0 == in_index)
        {
            return m_filePath;
        }
        kelvo_wstring name = m_directory.IsNull() ? m_baseName : m_directory + m_baseName;
        name += kelvo_wstring::CreateFromUTF8("." + std::to_string(in_index));
        name += m_extension;
        return name;
    }

    std::unique_ptr<TextFile> FileHandler::MakeTextFile(std::int32_t in_openMode, bool in_throwOnError) const
    {
        // Logs may hold anything a connection saw: they are kept for the current user alone.
        auto file = std::make_unique<TextFile>(m_filePath, static_cast<OpenMode>(in_openMode), nullptr, in_throwOnError, true);
        file->SetErrorMode(ERRORMODE_THROW);
        file->SetQuiet();
        return file;
    }
}
