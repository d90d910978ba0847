/*
 * Installs the process's driver and serves values that belong to the whole process. SetInstance
 * prepares the new driver first, copying its size limits into static members, choosing a fresh
 * spill folder path and registering its log, and publishes the driver pointer last. The spill
 * folder itself is made only when GetChilbertFilePath asks for it, under the lock that also guards
 * the path. The cache size does not depend on the driver and is probed on first request.
 */
#include "DSI/DSIDriverSingleton.h"

#include <cerrno>
#include <mutex>

#include <sys/stat.h>

#include "DSI/Client/DSIDriverMemorySettings.h"
#include "DSI/DSIDriverProperties.h"
#include "DSI/IDriver.h"
#include "Support/AttributeData.h"
#include "Support/Assertions.h"
#include "Support/ILogger.h"
#include "Support/KelvoLogging.h"
#include "Support/PlatformAbstraction/FileError.h"
#include "Support/PlatformAbstraction/KelvoSettingReader.h"
#include "tools/PlatformProbes.h"
#include "Support/MessageKeys.h"

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    // The three limits are 0 until SetInstance copies them from the driver's properties; a later
    // SetProperty on the driver does not reach these copies.
    std::int32_t DSIDriverSingleton::RETRIEVE_DATA_CHUNK_SIZE = 0;
    std::int32_t DSIDriverSingleton::PUSH_PARAM_DATA_CHUNK_SIZE = 0;
    std::int32_t DSIDriverSingleton::RETRIEVE_DATA_FOR_LENGTH = 0;
    // Not owned: replacing the pointer does not delete the earlier driver.
    std::atomic<IDriver*> DSIDriverSingleton::s_dsiDriver{nullptr};
    std::atomic<bool> DSIDriverSingleton::s_encryptFolder{false};
    // -1 marks a size not yet probed; GetL2CacheSize stores only positive values.
    std::atomic<std::int32_t> DSIDriverSingleton::s_l2CacheSize{-1};

    namespace
    {
        constexpr std::int32_t DEFAULT_L2_CACHE_SIZE = 262144;

        /// The spill folder path and the lock of its creation. Never destroyed: threads may
        /// still ask while the process exits.
        struct SpillFolder
        {
            // Guards m_path and is held while the folder is created.
            std::mutex m_lock;
            kelvo_wstring m_path;
        };

        SpillFolder& GetSpillFolder()
        {
            static SpillFolder* const s_folder = new SpillFolder();
            return *s_folder;
        }

        std::int32_t ReadMaximum(IDriver& in_driver, std::int32_t in_key, const char* in_name)
        {
            // The property must have been stored as int32, because the getter refuses the unsigned
            // types. Zero passes the check; in_name serves only the message text.
            const std::int32_t value = in_driver.GetProperty(in_key)->GetInt32Value();
            KELVO_ASSERT_MSG(value >= 0, "DSI_DRIVER_MAXIMUM_%s was %d, must be non-negative.", in_name, value);
            return value;
        }

        /// Creates one folder readable by the owner alone: true when created, false when it
        /// existed; other failures throw "CannotOpenFile".
        bool CreatePrivateFolder(const kelvo_wstring& in_path)
        {
            // mkdir makes the last folder of the path alone, so the parent must exist already; a
            // missing parent ends in the exception below.
            if (0 == ::mkdir(in_path.GetAsUTF8().c_str(), 0700))
            {
                return true;
            }
            // Saved at once, since later library calls may overwrite errno.
            const int error = errno;
            if (EEXIST == error)
            {
                return false;
            }
            Support::FileError::Throw(Support::MessageKeys::CannotOpenFile, {in_path, Support::FileError::WideErrorText(error)});
        }
    }

    // Passing null uninstalls: the preparation is skipped, the old log leaves the sinks and the
    // pointer becomes null.
    void DSIDriverSingleton::SetInstance(IDriver* in_driver, void* in_moduleInstance)
    {
        IDriver* const current = s_dsiDriver.load(std::memory_order_acquire);
        // Fetched while the old driver is still installed; GetDriverLog may create the log at this
        // point if nobody asked for it before.
        Support::ILogger* const toUnregister = (nullptr != current) ? current->GetDriverLog() : nullptr;
        KELVO_ASSERT_MSG(!current || toUnregister, "%s", "!s_dsiDriver || toUnregister");

        if (nullptr != in_driver)
        {
            in_driver->SetModuleInstance(in_moduleInstance);

            RETRIEVE_DATA_CHUNK_SIZE =
                ReadMaximum(*in_driver, DSI_DRIVER_MAXIMUM_RETRIEVE_DATA_CHUNK_SIZE, "RETRIEVE_DATA_CHUNK_SIZE");
            PUSH_PARAM_DATA_CHUNK_SIZE =
                ReadMaximum(*in_driver, DSI_DRIVER_MAXIMUM_PUSH_PARAM_DATA_CHUNK_SIZE, "PUSH_PARAM_DATA_CHUNK_SIZE");
            RETRIEVE_DATA_FOR_LENGTH =
                ReadMaximum(*in_driver, DSI_DRIVER_MAXIMUM_RETRIEVE_DATA_FOR_LENGTH, "RETRIEVE_DATA_FOR_LENGTH");

            {
                SpillFolder& folder = GetSpillFolder();
                // Each installation gets a new UUID and so a path of its own. No separator is
                // added after the configured path: "/tmp/" gives "/tmp/", the UUID and a final
                // "/". The text is built before the lock is taken, and no folder is created yet.
                const kelvo_wstring path = kelvo_wstring::CreateFromUTF8(
                    Support::KelvoSettingReader::GetSwapFilePath() + GenerateUuidString() + "/");
                std::lock_guard<std::mutex> lock(folder.m_lock);
                folder.m_path = path;
            }

            if (1 == in_driver->GetProperty(DSI_DRIVER_ENCRYPT_SWAP_FILES)->GetUInt32Value())
            {
                s_encryptFolder.store(true, std::memory_order_relaxed);
            }

            Support::ILogger* const driverLog = in_driver->GetDriverLog();
            KELVO_ASSERT(driverLog);
            // Registered before the old log is removed below, so that a change of drivers leaves
            // no gap without a driver log among the sinks.
            Support::ILogger::RegisterGlobalLoggerSink(driverLog);

            // The memory manager, made on first use, reads its settings from this driver.
            DSIDriverMemorySettings::Register();
        }

        if (nullptr != toUnregister)
        {
            Support::ILogger::UnregisterGlobalLoggerSink(toUnregister);
        }
        // Stored last, with release order: a thread that gets the driver through an acquire load
        // also sees the limits set above. An exception thrown earlier leaves the previous pointer
        // in place.
        s_dsiDriver.store(in_driver, std::memory_order_release);
    }

    IDriver* DSIDriverSingleton::GetDSIDriver()
    {
        return s_dsiDriver.load(std::memory_order_acquire);
    }

    kelvo_wstring DSIDriverSingleton::GetChilbertFilePath()
    {
        IDriver* const driver = s_dsiDriver.load(std::memory_order_acquire);
        KELVO_ASSERT_MSG(driver, "%s", "s_dsiDriver");

        SpillFolder& folder = GetSpillFolder();
        // Held until the return, so a second thread cannot receive the path before the folder
        // exists and the driver has been told of it.
        std::lock_guard<std::mutex> lock(folder.m_lock);
        if (s_encryptFolder.load(std::memory_order_relaxed))
        {
            // Spill data was asked to be encrypted, and the folder cannot be: give the SQL
            // engine no folder (it works without one) instead of writing in the clear.
            KELVO_LOG_ERROR(driver->GetDriverLog(), "Kelvo::DSI", "DSIDriverSingleton",
                            "Cannot create encrypted folder for Chilbert at \"%s\". Error: %s",
                            folder.m_path.GetAsUTF8().c_str(), "folder encryption is not available on this platform");
            return kelvo_wstring();
        }
        // True only for the call that creates the folder, so the driver is told once per folder;
        // later calls find it existing and just return the path.
        if (CreatePrivateFolder(folder.m_path))
        {
            driver->SetChilbertFilePath(folder.m_path);
        }
        return folder.m_path;
    }

    std::int32_t DSIDriverSingleton::GetL2CacheSize()
    {
        // Relaxed order is enough, because the number stands alone and no other data is published
        // with it. Threads that arrive together may each run the probe and store their result.
        std::int32_t size = s_l2CacheSize.load(std::memory_order_relaxed);
        if (size < 0)
        {
            const std::uint32_t reported = ::Kelvo::GetL2CacheSize();
            // Values that cannot serve as a positive int32 give the default: 3000000000 would not
            // fit, while 1048576 is kept.
            size = ((KELVO_L2_CACHE_UNKNOWN == reported) || (0 == reported) || (reported > INT32_MAX))
                       ? DEFAULT_L2_CACHE_SIZE
                       : static_cast<std::int32_t>(reported);
            s_l2CacheSize.store(size, std::memory_order_relaxed);
        }
        return size;
    }
}
