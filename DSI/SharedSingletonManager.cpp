/*
 * Brings the process-wide objects of the driver up for the first user, counts further users, and
 * takes the objects down when the last one leaves. Initialize and Uninitialize hold one start-up
 * lock from beginning to end and must be called in pairs. The first start goes platform, setting
 * reader, driver, services, because each stage uses the ones before it. Shutdown stops the thread
 * pool first and takes the platform down last. A start-up that fails part way runs the same
 * clean-up before the exception reaches the caller, so the count is back at 0 by then.
 */
#include "DSI/SharedSingletonManager.h"

#include <atomic>
#include <memory>

#include "DSI/DSIDriverProperties.h"
#include "DSI/DSIDriverSingleton.h"
#include "DSI/DSIMessageSource.h"
#include "DSI/IDriver.h"
#include "Support/AttributeData.h"
#include "Support/Assertions.h"
#include "Support/DMCharacteristicsSingleton.h"
#include "Support/ErrorException.h"
#include "Support/ErrorTrace.h"
#include "Support/KelvoLogging.h"
#include "Support/PlatformAbstraction/DirectoryUtil.h"
#include "Support/PlatformAbstraction/KelvoSettingReader.h"
#include "Support/PlatformAbstraction/Platform.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/PlatformAbstraction/Threading/ThreadPool.h"
#include "Support/Security/KelvoSecurity.h"
#include "Support/SingletonWrapperT.h"
#include "Support/Step/StepUtilities.h"
#include "Support/TypedDataWrapper/ISqlConverterTables.h"
#include "Support/TypedDataWrapper/SqlCDataPool.h"
#include "Support/TypedDataWrapper/SqlCDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/SqlConverterFactory.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/UtilityFactory.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::DSI
{
    using Support::CriticalSection;
    using Support::CriticalSectionLock;
    using Support::ILogger;
    using Support::kelvo_wstring;
    using Support::KelvoSettingReader;
    using Support::Platform;
    using Support::SingletonWrapperT;
    using Support::ThreadPool;

    namespace
    {
        constexpr const char* SINGLETONS_LOG_NAMESPACE = "Kelvo::DSI";
        constexpr const char* SINGLETONS_LOG_CLASS = "SharedSingletonManager";

        /// The version of the SDK layers, written at start-up.
        constexpr int SDK_VERSION_MAJOR = 10;
        constexpr int SDK_VERSION_MINOR = 3;
        constexpr int SDK_VERSION_PATCH = 8;
        constexpr int SDK_VERSION_BUILD = 1001;

        /// Successful Initialize calls not yet matched by Uninitialize; guarded by the
        /// start-up lock.
        std::uint32_t g_initCount = 0;

        /// The process thread pool was started by the current start-up (and must be
        /// stopped by its shutdown); guarded by the start-up lock.
        bool g_threadPoolStarted = false;

        // Atomic because SetCreateDriverFunction swaps it without taking the start-up lock. While
        // it is null, a first start-up fails its assertion on the driver.
        std::atomic<SharedSingletonManager::CreateDriverFunction> g_createDriver{nullptr};

        /// Held for the whole of every start-up and shutdown. Never destroyed: a shutdown
        /// may run from an exit handler.
        CriticalSection& GetStartupLock()
        {
            // The language runs this initialiser once, even when several threads make the first
            // call together. Only the pointer is static, so no destructor of the lock is run at
            // process exit.
            static CriticalSection* const s_lock = new CriticalSection();
            return *s_lock;
        }

        /// The process-wide converter factory seen as the tables the conversion checks ask
        /// about. The factory has its own holder, which owns it; this view owns nothing.
        class ProcessConverterTables : public Support::ISqlConverterTables
        {
        public:
            bool HasSqlToCConverter(Support::TDWType in_sqlTDWType, Support::TDWType in_cTDWType) const override
            {
                return Factory().HasSqlToCConverter(in_sqlTDWType, in_cTDWType);
            }

            // The queries take the source type first and the target second, so the C type leads
            // here and the SQL type leads in HasSqlToCConverter.
            bool HasCToSqlConverter(Support::TDWType in_cTDWType, Support::TDWType in_sqlTDWType) const override
            {
                return Factory().HasCToSqlConverter(in_cTDWType, in_sqlTDWType);
            }

            bool IsCustomSqlToCConversionSupported(Support::TDWType in_sqlTDWType,
                                                   std::int16_t in_cType) const override
            {
                return Factory().IsCustomSqlToCConversionSupported(in_sqlTDWType, in_cType);
            }

            bool IsCustomCToSqlConversionSupported(std::int16_t in_cType,
                                                   Support::TDWType in_sqlTDWType) const override
            {
                return Factory().IsCustomCToSqlConversionSupported(in_cType, in_sqlTDWType);
            }

        private:
            static const Support::SqlConverterFactory& Factory()
            {
                // Looked up again on each query, so the view holds no pointer that could go stale.
                // The holder must have a factory whenever a query arrives;
                // ReleaseSupportSingletons therefore deletes the view before the factory.
                return *SingletonWrapperT<Support::SqlConverterFactory>::GetInstance();
            }
        };

        /// Sets a log to INFO for the version lines and puts its level back on every exit.
        class LogLevelRestorer
        {
        public:
            // The caller passes the level it has read beforehand. With LOG_OFF neither the
            // constructor nor the destructor touches the log, so a log that is switched off stays
            // off. LogVersionsAndLocation gets here with LOG_OFF only when the trace level is not
            // 0.
            LogLevelRestorer(ILogger& io_log, Support::LogLevel in_level) : m_log(io_log), m_level(in_level)
            {
                if (Support::LOG_OFF != m_level)
                {
                    m_log.SetLogLevel(Support::LOG_INFO);
                }
            }

            ~LogLevelRestorer()
            {
                if (Support::LOG_OFF != m_level)
                {
                    try
                    {
                        m_log.SetLogLevel(m_level);
                    }
                    catch (...)
                    {
                        // A destructor: the level stays as it is, traced.
                        KELVO_ERROR_TRACE();
                    }
                }
            }

            LogLevelRestorer(const LogLevelRestorer&) = delete;
            LogLevelRestorer& operator=(const LogLevelRestorer&) = delete;

        private:
            ILogger& m_log;
            const Support::LogLevel m_level;
        };

        /// Installs a product of the utility factory in its holder; a null product fails the
        /// holder's assertion "in_instance".
        template <typename T>
        void Install(std::unique_ptr<T> in_instance)
        {
            // The order keeps ownership clear: if SetInstance throws, in_instance still owns the
            // object and frees it. Only after it has returned does release() leave the object to
            // the holder.
            SingletonWrapperT<T>::SetInstance(in_instance.get());
            in_instance.release();
        }

        /// Runs a step of a shutdown; a failure is traced and the shutdown goes on.
        template <typename Step>
        void RunCleanupStep(const char* in_stepName, Step in_step) noexcept
        {
            // Nothing thrown by the step gets past this block, so DoCleanup can run inside a catch
            // block of InitializeFirst and the start-up's own exception is still the one rethrown.
            try
            {
                in_step();
            }
            catch (...)
            {
                // One failed step must not leave the later steps of the shutdown undone.
                KELVO_ERROR_TRACE();
                KELVO_TRACE(1, "Shutdown step failed: %s", in_stepName);
            }
        }
    }

// One version line: a failure is logged and the next line is still tried.
#define KELVO_VERSION_LINE(...)                                                                \
    do                                                                                         \
    {                                                                                          \
        try                                                                                    \
        {                                                                                      \
            KELVO_LOG_INFO(log, SINGLETONS_LOG_NAMESPACE, SINGLETONS_LOG_CLASS, __VA_ARGS__);                        \
        }                                                                                      \
        catch (...)                                                                            \
        {                                                                                      \
            /* A failing log must not stop the caller; what failed is logged instead. */        \
            try                                                                                \
            {                                                                                  \
                KELVO_LOG_CURRENT_EXCEPTION(log, SINGLETONS_LOG_NAMESPACE, SINGLETONS_LOG_CLASS);                    \
            }                                                                                  \
            catch (...)                                                                        \
            {                                                                                  \
                /* A failing log must not replace what the caller is doing; the trace keeps it. */ \
                KELVO_TRACE(1, "Exception thrown during %s", "INFO_LOG");                      \
            }                                                                                  \
        }                                                                                      \
    } while (0)

    void SharedSingletonManager::Initialize(std::uint32_t in_driverTypes)
    {
        // Held until return, so a second caller waits for a first start-up to finish and then
        // finds either a complete set of objects or a count of 0.
        CriticalSectionLock lock(GetStartupLock());
        // Checked before the increment: at UINT32_MAX the count would wrap to 0 and the next
        // caller would start everything a second time.
        KELVO_ASSERT_MSG(g_initCount != UINT32_MAX, "%s", "g_initCount != KELVO_UINT32_MAX");

        // The characteristics are wanted once, by the first user that has the ODBC bit. If a
        // SERVER user starts first and two ODBC users follow, the flag is true for the first of
        // those two and is turned off for the second, because the platform then already has the
        // type.
        bool initDmCharacteristics = (0 != (in_driverTypes & Support::DriverType::ODBC));
        if ((0 != g_initCount) && Platform::GetPlatform()->HasDriverType(Support::DriverType::ODBC))
        {
            initDmCharacteristics = false;
        }

        // The old value decides the path: 0 means a full start-up, anything else a later user. The
        // count goes up before the work is done, so both paths have to take it back when they
        // fail.
        const std::uint32_t previousCount = g_initCount++;
        if (0 != previousCount)
        {
            // A later user only adds what it runs as.
            try
            {
                if (initDmCharacteristics)
                {
                    InitDmCharacteristics();
                }
                // Recorded only after the characteristics are in place. If InitDmCharacteristics
                // throws, the platform does not list ODBC on account of this call, and the next
                // ODBC user tries again.
                Platform::GetPlatform()->AddDriverType(in_driverTypes);
            }
            catch (...)
            {
                // Undone only when this call set out to create them. Otherwise they belong to an
                // earlier ODBC user who still needs them.
                if (initDmCharacteristics)
                {
                    Support::DMCharacteristicsSingleton::Reset();
                }
                KELVO_RETHROW_TRACE();
                --g_initCount;
                throw;
            }
            return;
        }

        try
        {
            InitializeFirst(in_driverTypes, initDmCharacteristics);
        }
        catch (...)
        {
            KELVO_ERROR_TRACE();
            // InitializeFirst has already undone its own work, so only the count is left to put
            // back. It was 0 before this call, and the lock has kept other callers out since.
            g_initCount = 0;
            KELVO_RETHROW();
        }
    }

    void SharedSingletonManager::Uninitialize()
    {
        CriticalSectionLock lock(GetStartupLock());
        // A call without a matching Initialize ends the process; decrementing from 0 would wrap
        // the unsigned count to its maximum.
        if (0 == g_initCount)
        {
            kelvo_abort("Assertion Failed: %s", "g_initCount");
        }
        // Compares the old value and then lowers it. From 2 the count becomes 1 and nothing else
        // happens; from 1 it becomes 0 and the shutdown runs.
        if (1 == g_initCount--)
        {
            Platform* const platform = Platform::GetPlatform();
            // The platform is asked for its driver types before UninitializePlatform takes it
            // down. A null platform counts as having no ODBC user, and the rest of the clean-up
            // still runs.
            DoCleanup((nullptr != platform) && platform->HasDriverType(Support::DriverType::ODBC));
            Platform::UninitializePlatform();
        }
    }

    std::uint32_t SharedSingletonManager::GetInitCount()
    {
        // Waits for a start-up or shutdown on another thread to finish, so the caller does not see
        // a count that may yet be taken back.
        CriticalSectionLock lock(GetStartupLock());
        return g_initCount;
    }

    SharedSingletonManager::CreateDriverFunction SharedSingletonManager::SetCreateDriverFunction(
        CreateDriverFunction in_function)
    {
        // Hands back the previous function so that the caller can restore it. A change matters to
        // the next first start-up only, since InitializeFirst is where the value is read; a driver
        // already running is not replaced.
        return g_createDriver.exchange(in_function);
    }

    void SharedSingletonManager::InitializeFirst(std::uint32_t in_driverTypes, bool in_initDmCharacteristics)
    {
        Platform* const platform = Platform::InitializePlatform(false, in_driverTypes);
        try
        {
            // Nothing may read a setting before this: the first read fixes the cache to the
            // source it finds.
            if (platform->HasDriverType(Support::DriverType::SERVER))
            {
                // The SERVER bit decides even when other bits are set with it: a process started
                // as both SERVER and ODBC reads the server's settings.
                KelvoSettingReader::Initialize(kelvo_wstring(u"kelvoserver.ini"), kelvo_wstring(u"Kelvo"),
                                               kelvo_wstring(u"Server"));
            }
            else
            {
                KelvoSettingReader::Initialize(kelvo_wstring(u"kelvo.ini"), kelvo_wstring(u"Kelvo"),
                                               kelvo_wstring(u"Driver"));
                Support::StepUtilities::GetStepKey();
            }

            void* moduleHandle = nullptr;
            const CreateDriverFunction createDriver = g_createDriver.load();
            IDriver* const dsiDriver = (nullptr != createDriver) ? createDriver(moduleHandle) : nullptr;
            // Fails both when no create function has been set and when the function returned null.
            KELVO_ASSERT(dsiDriver);

            try
            {
                try
                {
                    DSIDriverSingleton::SetInstance(dsiDriver, moduleHandle);
                }
                catch (...)
                {
                    // Not installed, so the clean-up would not find it.
                    delete dsiDriver;
                    throw;
                }
                InitializeServices(*dsiDriver, in_initDmCharacteristics);
            }
            catch (...)
            {
                // Covers a failed installation as well as a failure in InitializeServices. It runs
                // while the platform is still up; the outer handler takes that down afterwards,
                // the same order as in Uninitialize.
                DoCleanup(in_initDmCharacteristics);
                KELVO_RETHROW();
            }
        }
        catch (...)
        {
            Platform::UninitializePlatform();
            KELVO_RETHROW();
        }
    }

    void SharedSingletonManager::InitializeServices(IDriver& io_driver, bool in_initDmCharacteristics)
    {
        // The low-level trace: the environment's TR4CE wins; the driver-wide setting
        // switches it on otherwise.
        const std::int32_t traceWord = kelvo_trace_word.load();
        if ((0 == traceWord) || (KELVO_TRACE_UNSET == traceWord))
        {
            const kelvo_string specification = KelvoSettingReader::ReadSetting(kelvo_trace_spec_name());
            // The setting is applied only when it has text and the trace level is still 0, so it
            // does not override a level already in force.
            if ((0 == kelvo_trace_level()) && !specification.empty())
            {
                _kelvo_trace_check(specification.c_str());
            }
        }

        // Comes after the trace set-up because the version lines are skipped when the log is off
        // and the trace level is 0. A trace switched on by the setting just above therefore still
        // gets them.
        LogVersionsAndLocation(&io_driver);

        if (in_initDmCharacteristics)
        {
            InitDmCharacteristics();
        }

        Platform::SetLogToStdErrEnabled(KelvoSettingReader::GetTraceToStdErr());

        // A pool another user still keeps started stays in place and is started once more.
        ThreadPool* threadPool = SingletonWrapperT<ThreadPool>::GetInstanceIfSet();
        if (nullptr == threadPool)
        {
            Install(std::make_unique<ThreadPool>());
            threadPool = SingletonWrapperT<ThreadPool>::GetInstance();
        }
        // Set before Start, so that a worker created by Start already finds the callback.
        threadPool->SetThreadStartCallback(io_driver.GetThreadStartCallback());
        threadPool->Start();
        // Set only once Start has returned. If Start throws, StopThreadPool makes no Stop call for
        // a start that did not happen.
        g_threadPoolStarted = true;

        Install(std::make_unique<Support::KelvoSecurity>());

        // The utility factory lives only until this function returns. What it makes is handed over
        // to the holders, which own it from then on.
        const std::unique_ptr<Support::UtilityFactory> utilityFactory = io_driver.CreateUtilityFactory();
        KELVO_ASSERT(utilityFactory);

        // The database encodings come from the driver's properties and the driver manager's
        // encoding from the settings, so this needs both the driver and the setting reader in
        // place.
        kelvo_wstring::SetDatabaseWCharEncoding(static_cast<Support::EncodingType>(
            io_driver.GetProperty(DSI_DRIVER_WIDE_STRING_DATA_ENCODING)->GetInt16Value()));
        kelvo_wstring::SetDatabaseCharEncoding(static_cast<Support::EncodingType>(
            io_driver.GetProperty(DSI_DRIVER_STRING_DATA_ENCODING)->GetInt16Value()));
        kelvo_wstring::SetDriverManagerEncoding(KelvoSettingReader::GetDriverManagerEncoding());
        kelvo_wstring::InitializeAppCharEncoding();

        std::unique_ptr<Support::SqlConverterFactory> converterFactory = utilityFactory->CreateSqlConverterFactory();
        // A null product is passed over here just to avoid the dereference; Install rejects it
        // further down. The type metadata factory is treated the same way.
        if (converterFactory)
        {
            converterFactory->SetConversionFlagsSource(&io_driver);
        }
        // The utility factory's products are all created before the first of them is installed. If
        // one creation throws, the unique_ptrs free the earlier products and their holders have
        // not been touched.
        std::unique_ptr<Support::SqlDataFactory> dataFactory = utilityFactory->CreateSqlDataFactory();
        std::unique_ptr<Support::SqlDataTypeUtilities> dataTypeUtilities = utilityFactory->CreateSqlDataTypeUtilities();
        std::unique_ptr<Support::SqlTypeMetadataFactory> typeMetadataFactory =
            utilityFactory->CreateSqlTypeMetadataFactory();
        if (typeMetadataFactory)
        {
            typeMetadataFactory->SetConversionFlagsSource(&io_driver);
        }
        std::unique_ptr<Support::SqlCDataTypeUtilities> cDataTypeUtilities =
            utilityFactory->CreateSqlCDataTypeUtilities();
        std::unique_ptr<Support::SqlCTypeMetadataFactory> cTypeMetadataFactory =
            utilityFactory->CreateSqlCTypeMetadataFactory();

        Install(std::move(converterFactory));
        // The template argument is spelled out so that the view lands in the interface's holder,
        // where callers that know only ISqlConverterTables look. Deduction would choose a holder
        // for ProcessConverterTables instead.
        Install<Support::ISqlConverterTables>(std::make_unique<ProcessConverterTables>());
        Install(std::move(dataFactory));
        Install(std::move(dataTypeUtilities));
        Install(std::move(typeMetadataFactory));
        Install(std::move(cDataTypeUtilities));
        Install(std::move(cTypeMetadataFactory));

        // Has to follow the installation of the C type metadata factory, which the new pool is
        // built on. A pool already in its holder is kept.
        if (nullptr == SingletonWrapperT<Support::SqlCDataPool>::GetInstanceIfSet())
        {
            Install(std::make_unique<Support::SqlCDataPool>(
                SingletonWrapperT<Support::SqlCTypeMetadataFactory>::GetInstance()));
        }
    }

    void SharedSingletonManager::LogVersionsAndLocation(IDriver* in_driver)
    {
        // Declared outside the try block so that the handler can tell whether the log was obtained
        // before the failure.
        ILogger* log = nullptr;
        try
        {
            log = in_driver->GetDriverLog();
            KELVO_ASSERT(log);
            const Support::LogLevel level = log->GetLogLevel();
            if ((Support::LOG_OFF == level) && (0 == kelvo_trace_level()))
            {
                return;
            }

            // Lives to the end of the try block, so the old level is back before the handler below
            // runs and checks the level for its own report.
            const LogLevelRestorer restorer(*log, level);
            // %02d sets a minimum width of two digits, so these numbers are written as
            // 10.03.08.1001.
            KELVO_VERSION_LINE("SDK Version: %02d.%02d.%02d.%02d", SDK_VERSION_MAJOR, SDK_VERSION_MINOR,
                               SDK_VERSION_PATCH, SDK_VERSION_BUILD);
            // The property is read inside the macro's own try block, so a failure to read it costs
            // this one line and the location is still logged.
            KELVO_VERSION_LINE(
                "DSII Version: %s",
                in_driver->GetProperty(DSI_DRIVER_DRIVER_VERSION)->GetWStringValue().GetAsAnsiString().c_str());
            KELVO_VERSION_LINE("Executing binary located at %s",
                               Support::DirectoryUtil::GetDriverLibPath().GetAsAnsiString().c_str());
        }
        catch (...)
        {
            // A failing log must not stop the caller; what failed is logged instead.
            try
            {
                const kelvo_string& prefix = (nullptr != log) ? log->GetLogPrefix() : kelvo_string();
                if (KELVO_TRACE_ENABLED())
                {
                    kelvo_trace_with_prefix(prefix, __func__, __FILE__, __LINE__, "%s",
                                            "Wasn't able to log versions and/or location.");
                }
                // The pointer is null when fetching the log was itself what failed; then only the
                // trace can carry the report.
                if ((nullptr != log) && (log->GetLogLevel() >= Support::LOG_ERROR))
                {
                    log->LogError(SINGLETONS_LOG_NAMESPACE, SINGLETONS_LOG_CLASS, __func__, "%s",
                                  "Wasn't able to log versions and/or location.");
                }
            }
            catch (...)
            {
                // A failing log must not replace what the caller is doing; the trace keeps it.
                KELVO_TRACE(1, "Exception thrown during %s", "LogVersionsAndLocation");
            }
        }
    }

    void SharedSingletonManager::InitDmCharacteristics()
    {
        // Asking for the instance is all the work there is; a null answer fails the assertion and
        // with it the start-up of the calling user.
        KELVO_ASSERT_MSG(nullptr != Support::DMCharacteristicsSingleton::GetInstance(), "%s",
                         "DMCharacteristicsSingleton::GetInstance()");
    }

    void SharedSingletonManager::DoCleanup(bool in_resetDmCharacteristics)
    {
        // First, so that no pooled task still runs while the driver and the typed-data
        // objects go.
        StopThreadPool();

        // Fetched before the driver is uninstalled, because the later steps still need the pointer
        // after the holder has let go of it.
        IDriver* const dsiDriver = DSIDriverSingleton::GetDSIDriver();
        if (nullptr != dsiDriver)
        {
            bool uninstalled = false;
            RunCleanupStep("uninstall the DSI driver", [&] {
                DSIDriverSingleton::SetInstance(nullptr, nullptr);
                // Reached only when SetInstance did not throw. RunCleanupStep swallows the
                // exception, so this flag is how the deletion below learns of the outcome.
                uninstalled = true;
            });
            RunCleanupStep("tell the DSI driver of the shutdown", [&] {
                if (!dsiDriver->IsShutdownMarked())
                {
                    dsiDriver->MarkShutdown();
                }
            });
            // The driver is still alive at this point because the converter and type metadata
            // factories were given it as their source of conversion flags; they go before it does.
            ReleaseSupportSingletons(in_resetDmCharacteristics);
            // Before the setting reader is cleared: the message source may outlive the
            // driver through references that other objects still count.
            RunCleanupStep("stop the message source listening",
                           [&] {
                               // The shared pointer keeps the source alive during StopListening
                               // and drops its reference when the step ends, before the driver is
                               // deleted.
                               const Support::SharedPtr<DSIMessageSource> source = dsiDriver->GetMessageSource();
                               if (source)
                               {
                                   source->StopListening();
                               }
                           });
            // A driver still installed is left alive rather than left dangling.
            if (uninstalled)
            {
                RunCleanupStep("delete the DSI driver", [&] { delete dsiDriver; });
            }
        }
        else
        {
            // Reached when no driver is installed, for instance after SetInstance failed during
            // start-up. The support objects are released all the same.
            ReleaseSupportSingletons(in_resetDmCharacteristics);
        }

        // Done with or without a driver, since InitializeFirst sets the reader up before it
        // creates one.
        RunCleanupStep("clear the setting reader", [] { KelvoSettingReader::Clear(); });
    }

    void SharedSingletonManager::ReleaseSupportSingletons(bool in_resetDmCharacteristics)
    {
        if (in_resetDmCharacteristics)
        {
            RunCleanupStep("reset the driver-manager characteristics",
                           [] { Support::DMCharacteristicsSingleton::Reset(); });
        }
        RunCleanupStep("delete the typed-data and security objects", [] {
            // The C data pool borrows the C metadata factory: it goes first.
            SingletonWrapperT<Support::SqlCDataPool>::DeleteInstance();
            SingletonWrapperT<Support::SqlCDataTypeUtilities>::DeleteInstance();
            SingletonWrapperT<Support::SqlCTypeMetadataFactory>::DeleteInstance();
            // The view goes before the factory it forwards to, so no installed view is left asking
            // an empty holder.
            SingletonWrapperT<Support::ISqlConverterTables>::DeleteInstance();
            SingletonWrapperT<Support::SqlConverterFactory>::DeleteInstance();
            SingletonWrapperT<Support::SqlDataFactory>::DeleteInstance();
            SingletonWrapperT<Support::SqlDataTypeUtilities>::DeleteInstance();
            SingletonWrapperT<Support::SqlTypeMetadataFactory>::DeleteInstance();
            SingletonWrapperT<Support::KelvoSecurity>::DeleteInstance();
        });
    }

    void SharedSingletonManager::StopThreadPool()
    {
        RunCleanupStep("stop the thread pool", [] {
            ThreadPool* const threadPool = SingletonWrapperT<ThreadPool>::GetInstanceIfSet();
            // Nothing to stop when a start-up failed before it reached the pool.
            if (nullptr == threadPool)
            {
                return;
            }
            if (g_threadPoolStarted)
            {
                // Cleared before Stop is called, so that a Stop that throws is not repeated by a
                // later shutdown for the same start.
                g_threadPoolStarted = false;
                threadPool->Stop();
            }
            // A pool that another user also started is still running after this Stop, so it stays
            // in its holder, where the next InitializeServices finds it and starts it once more.
            if (threadPool->IsStopped())
            {
                SingletonWrapperT<ThreadPool>::DeleteInstance();
            }
        });
    }

#undef KELVO_VERSION_LINE
}
