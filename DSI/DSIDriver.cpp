/*
 * Keeps a driver's process-wide properties in a map of typed values, filled by the constructor
 * through SetDefaultDriverVersion and read back by key through GetProperty. Fixed defaults come
 * from a constant table, others are worked out from settings, the platform and the program name,
 * and a later SetProperty call for a key replaces the earlier value. The driver log takes a
 * separate path: it is made on first request under m_driverLock and published through an atomic
 * pointer, and SetDriverLog swaps it while keeping the global logger's sinks in step.
 */
#include "DSI/DSIDriver.h"

#include "DSI/DSIDriverSingleton.h"

#include "Support/Security/KelvoSecurity.h"
#include "Support/SingletonWrapperT.h"

#include <cstdio>
#include <mutex>

#include "DSI/DSIDriverProperties.h"
#include "DSI/DSIAttributeValue.h"
#include "DSI/DSIException.h"
#include "DSI/DSIFileLogger.h"
#include "DSI/MemoryManager.h"
#include "Support/AttributeData.h"
#include "Support/Assertions.h"
#include "Support/ErrorTrace.h"
#include "Support/Exceptions/StartupInitException.h"
#include "Support/KelvoStringUtils.h"
#include "Support/PlatformAbstraction/DirectoryUtil.h"
#include "Support/PlatformAbstraction/KelvoSettingReader.h"
#include "Support/PlatformAbstraction/Platform.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Support/TypedDataWrapper/UtilityFactory.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageKeys.h"

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    using Support::AttributeData;
    using Support::KelvoSettingReader;
    using Support::NumberConverter;

    namespace
    {
        /// A default that depends on nothing.
        struct ConstantProperty
        {
            std::int32_t m_key;
            Support::AttributeType m_type;
            std::int32_t m_value;         ///< integer types
            // Null in the integer rows; MakeValue reads this field for ATTR_WSTRING rows alone.
            const char16_t* m_text;       ///< wide strings
        };

        // Stored in this order, after properties 1, 29 and 5.
        constexpr ConstantProperty CONSTANT_PROPERTIES[] = {
            {DSI_DRIVER_DRIVER_NAME, Support::ATTR_WSTRING, 0, u""},
            {DSI_DRIVER_ODBC_VERSION, Support::ATTR_WSTRING, 0, u"03.80"},
            {16, Support::ATTR_WSTRING, 0, u"1995"},
            {6, Support::ATTR_UINT16, 0, nullptr},
            {DSI_DRIVER_MAXIMUM_RETRIEVE_DATA_FOR_LENGTH, Support::ATTR_INT32, 65532, nullptr},
            {DSI_DRIVER_MAXIMUM_RETRIEVE_DATA_CHUNK_SIZE, Support::ATTR_INT32, 65532, nullptr},
            {DSI_DRIVER_MAXIMUM_PUSH_PARAM_DATA_CHUNK_SIZE, Support::ATTR_INT32, 65532, nullptr},
            {DSI_DRIVER_BATCH_TO_NATIVE_SQL, Support::ATTR_INT32, 0, nullptr},
            {11, Support::ATTR_UINT32, 1, nullptr},
            {12, Support::ATTR_INT16, 1, nullptr},
            {13, Support::ATTR_UINT32, 2, nullptr},
            {DSI_DRIVER_KEEP_NUM_STRING_LEADING_ZERO, Support::ATTR_UINT32, 0, nullptr},
            {DSI_DRIVER_TRUNCATE_NUM_STRING_ZERO, Support::ATTR_UINT32, 1, nullptr},
            {DSI_DRIVER_PAD_LEADING_INTERVAL_FIELD, Support::ATTR_UINT32, 0, nullptr},
            {DSI_DRIVER_KEEP_TIMESTAMP_STRING_FRACTION_ZERO, Support::ATTR_UINT32, 0, nullptr},
            {DSI_DRIVER_KEEP_TIME_STRING_FRACTION_ZERO, Support::ATTR_UINT32, 0, nullptr},
            {DSI_DRIVER_FILTER_METADATA, Support::ATTR_UINT32, 1, nullptr},
            {30, Support::ATTR_UINT32, 1, nullptr},
            {DSI_DRIVER_ENABLE_BINARY_DEFAULT_ENCODING, Support::ATTR_UINT32, 0, nullptr},
            {DSI_DRIVER_ENCRYPT_SWAP_FILES, Support::ATTR_UINT32, 0, nullptr},
            {34, Support::ATTR_UINT32, 1, nullptr},
            {35, Support::ATTR_UINT32, 0, nullptr},
            {36, Support::ATTR_UINT32, 0, nullptr},
            {37, Support::ATTR_UINT32, 0, nullptr},
            {38, Support::ATTR_UINT32, 1, nullptr},
            {39, Support::ATTR_UINT32, 1, nullptr},
        };

        // The row's type selects both the field that is read and the type stored, and readers must
        // use the getter of that type. The row for property 12, for example, becomes an int16 of
        // 1. A new row with a type that has no case here ends in the assertion, and so makes the
        // constructor fail.
        std::unique_ptr<AttributeData> MakeValue(const ConstantProperty& in_property)
        {
            switch (in_property.m_type)
            {
                case Support::ATTR_WSTRING:
                    return AttributeData::MakeNewWStringAttributeData(kelvo_wstring(in_property.m_text));
                case Support::ATTR_INT32:
                    return AttributeData::MakeNewInt32AttributeData(in_property.m_value);
                case Support::ATTR_UINT32:
                    return AttributeData::MakeNewUInt32AttributeData(static_cast<std::uint32_t>(in_property.m_value));
                case Support::ATTR_INT16:
                    return AttributeData::MakeNewInt16AttributeData(static_cast<std::int16_t>(in_property.m_value));
                case Support::ATTR_UINT16:
                    return AttributeData::MakeNewUInt16AttributeData(static_cast<std::uint16_t>(in_property.m_value));
                default:
                    ::Kelvo::Impl::throw_assertion_exception(__func__, __FILE__, __LINE__, "Invalid enum value %lld",
                                                    static_cast<long long>(in_property.m_type));
            }
        }

        /// The executable names of the host applications, compared at the end of the path.
        constexpr const char* HOST_APPLICATIONS[] = {"QV.EXE",           "QLIKSENSE.EXE",  "QLIKSENSEBROWSER.EXE",
                                                     "MSQRY32.EXE",      "MSQUERY32.EXE",  "QVCONNECT32.EXE"};

        /// A driver-wide setting's text; a reader failure counts as an absent setting.
        kelvo_string ReadSettingText(kelvo_string (*in_getter)())
        {
            try
            {
                return in_getter();
            }
            catch (...)
            {
                // An unreadable setting counts as absent, as documented above.
                KELVO_ERROR_TRACE();
                return kelvo_string();
            }
        }

        /// The setting as an unsigned number of the type, or none when it is absent or not a
        /// number.
        template <typename T>
        bool ParseUnsignedSetting(const kelvo_string& in_text, T& out_value)
        {
            // An absent setting is an ordinary case, so it returns before the converter and leaves
            // no error trace. The caller must then set its own default, as out_value is not
            // written.
            if (in_text.empty())
            {
                return false;
            }
            try
            {
                // The width of T picks the converter, so T is meant to be uint16_t or uint32_t; a
                // type of another size would go through the 32-bit one.
                if constexpr (sizeof(T) == sizeof(std::uint16_t))
                {
                    out_value = NumberConverter::ConvertStringToUInt16(in_text, true);
                }
                else
                {
                    out_value = NumberConverter::ConvertStringToUInt32(in_text, true);
                }
                return true;
            }
            catch (...)
            {
                // Not a number: the caller uses the setting's default.
                KELVO_ERROR_TRACE();
                return false;
            }
        }

        bool ReadUseLogPrefix()
        {
            try
            {
                // Absent means true: only an explicit false turns the prefix off.
                if (KelvoSettingReader::ReadSetting("UseLogPrefix").empty())
                {
                    return true;
                }
                // Reached only when the setting has some text; the raw text was tested first so
                // that an absent setting gives true, whatever this getter returns for it.
                return KelvoSettingReader::GetUseLogPrefix();
            }
            catch (...)
            {
                // An unreadable setting counts as absent: prefixes on, the default.
                KELVO_ERROR_TRACE();
                return true;
            }
        }

        /// The user the process runs as, fit for a file name; empty when the system cannot
        /// tell.
        kelvo_string GetCurrentUserName()
        {
            kelvo_string name = Support::Platform::GetCurrentUserName().GetAsUTF8();
            // The name becomes part of a file name: it must not name a folder.
            for (char& character : name)
            {
                if ('/' == character)
                {
                    // Replaced one for one, so the length stays the same: "corp/ann" becomes
                    // "corp_ann".
                    character = '_';
                }
            }
            return name;
        }
    }

    DSIDriver::DSIDriver()
        : m_messageSource(new DSIMessageSource(true)),
          m_moduleInstance(nullptr),
          m_isShutdownMarked(false),
          m_libraryFolder(kelvo_wstring::GetEmptyString())
    {
        // Runs in the body, when the property map already exists. GetProperty throws for a key
        // that was not stored, so the defaults have to be in place before the first reader asks.
        SetDefaultDriverVersion();
    }

    // Defined here because the header forward-declares AttributeData, and deleting the map's
    // values needs the complete type.
    DSIDriver::~DSIDriver() = default;

    // The caller borrows the pointer and must not delete it; it stays valid until SetDriverLog
    // replaces the log or the driver is destroyed.
    Support::ILogger* DSIDriver::GetDriverLog()
    {
        // Asked for on every call of every connection: once made, read without the lock.
        Support::ILogger* const made = m_driverLogView.load(std::memory_order_acquire);
        if (nullptr != made)
        {
            return made;
        }
        Support::CriticalSectionLock lock(m_driverLock);
        // Tested again under the lock: another thread may have made the log between the unlocked
        // read and this point, and a second logger would then replace one already handed out.
        if (!m_driverLog)
        {
            kelvo_string fileName = "driver.log";
            if (ReadUseLogPrefix())
            {
                // For user "ann" and process 4711 the name becomes "ann_4711_driver.log", which
                // keeps the logs of several processes apart.
                fileName = GetDriverLogPrefix() + fileName;
            }
            m_driverLog = std::make_unique<DSIFileLogger>(kelvo_wstring::CreateFromUTF8(fileName));
        }
        // The release store pairs with the acquire load at the top, so a thread that sees the
        // pointer also sees a fully built logger. If building the logger throws, this is not
        // reached, the pointer stays null and the next call tries again.
        m_driverLogView.store(m_driverLog.get(), std::memory_order_release);
        return m_driverLog.get();
    }

    void* DSIDriver::GetDriverExtension()
    {
        return nullptr;
    }

    void* DSIDriver::GetModuleInstance()
    {
        return m_moduleInstance;
    }

    Support::SharedPtr<DSIMessageSource> DSIDriver::GetMessageSource()
    {
        return m_messageSource;
    }

    // An unknown key throws instead of returning null, so callers can use the result directly. The
    // value stays owned by the map, and a later SetProperty for the same key deletes it.
    const AttributeData* DSIDriver::GetProperty(std::int32_t in_key) const
    {
        const auto found = m_properties.find(in_key);
        if (m_properties.end() == found)
        {
            KELVO_THROW(DSIException(kelvo_wstring(Support::MessageKeys::DSIDriverPropNotFound),
                                     {NumberConverter::ConvertInt32ToWString(in_key)}));
        }
        return found->second.get();
    }

    bool DSIDriver::IsShutdownMarked()
    {
        return m_isShutdownMarked;
    }

    void DSIDriver::MarkShutdown()
    {
        m_isShutdownMarked = true;
    }

    // DSIDriverSingleton::SetInstance calls this before it publishes the driver, so the library
    // folder is known by the time others can reach the driver through the singleton.
    void DSIDriver::SetModuleInstance(void* in_moduleInstance)
    {
        m_moduleInstance = in_moduleInstance;
        const kelvo_wstring& folder = Support::DirectoryUtil::GetDriverLibDirPath();
        // A null path is turned into the empty string, the value the constructor also starts with,
        // so that callers of GetDriverLibraryFolder need not test for null.
        m_libraryFolder = folder.IsNull() ? kelvo_wstring::GetEmptyString() : folder;
    }

    std::unique_ptr<Support::UtilityFactory> DSIDriver::CreateUtilityFactory()
    {
        return std::make_unique<Support::UtilityFactory>();
    }

    std::unique_ptr<Support::ICredentialFactory> DSIDriver::CreateCredentialFactory()
    {
        // The start-up installs the process security object; without it this asserts
        // "s_instance".
        return Support::SingletonWrapperT<Support::KelvoSecurity>::GetInstance()->CreateCredentialFactory(
            GetDriverLog());
    }

    // Returns a reference to the member, so its content changes when SetModuleInstance runs again;
    // copy it to keep the value.
    const kelvo_wstring& DSIDriver::GetDriverLibraryFolder()
    {
        return m_libraryFolder;
    }

    void DSIDriver::SetProperty(std::int32_t in_key, std::unique_ptr<AttributeData> in_value)
    {
        // A null value is refused here, since GetProperty hands out the stored pointer and its
        // callers use it without a test.
        KELVO_ASSERT(in_value);
        if (DSI_DRIVER_LOG_QUERY_AT_PREPARE == in_key)
        {
            // The level is read and checked before the map is touched, so a rejected value leaves
            // the earlier one in place. The cast to unsigned covers both ends of the range in one
            // comparison: -1 becomes 4294967295, which is above 6.
            const std::int32_t level = ReadAttributeAsInt32(*in_value);
            KELVO_ASSERT_MSG(static_cast<std::uint32_t>(level) <= 6,
                             "Invalid value for DSI_DRIVER_LOG_QUERY_AT_PREPARE: %d", level);
            // Kept as int32 whatever integer type it came in: its readers use the int32
            // getter, which refuses the unsigned types.
            in_value = AttributeData::MakeNewInt32AttributeData(level);
        }
        // Assigning over an existing entry deletes the old value, and with it the target of
        // pointers that GetProperty returned for this key.
        m_properties[in_key] = std::move(in_value);
    }

    // The order of the calls matters where a key is stored twice: DSI_DRIVER_ENCRYPT_SWAP_FILES
    // gets 0 from the table and may be raised to 1 further down. Calling this again on a live
    // driver puts these defaults back over values that a driver layer has set.
    void DSIDriver::SetDefaultDriverVersion()
    {
        SetProperty(1, AttributeData::MakeNewUInt16AttributeData(0));
        SetProperty(29, AttributeData::MakeNewUInt32AttributeData(1));

        char version[16];
        // Padding gives "10.03.1001": two, two and four digits with two dots, 10 characters, which
        // leaves room for the terminator in the 16 bytes.
        const int written = std::snprintf(version, sizeof(version), "%02d.%02d.%04d", 10, 3, 1001);
        // snprintf returns the length without the terminator, so a part that outgrows its width
        // fails here instead of changing the form of the version.
        KELVO_ASSERT(10 == written);
        SetProperty(DSI_DRIVER_DRIVER_VERSION, AttributeData::MakeNewWStringAttributeData(kelvo_wstring(version)));

        for (const ConstantProperty& property : CONSTANT_PROPERTIES)
        {
            SetProperty(property.m_key, MakeValue(property));
        }

        // The application encoding: configured, else chosen now.
        Support::EncodingType encoding = Support::ENC_INVALID;
        // Only StartupInitException is taken as "not configured"; another exception leaves this
        // method and makes the constructor fail.
        try
        {
            encoding = KelvoSettingReader::GetAppCharEncoding();
        }
        catch (const Support::StartupInitException&)
        {
            KELVO_ERROR_TRACE();
            encoding = Support::ENC_INVALID;
        }
        // Covers both a failed read and a reader that returned ENC_INVALID. The initialisation has
        // to come before the getter, which then supplies the encoding it chose.
        if (Support::ENC_INVALID == encoding)
        {
            kelvo_wstring::InitializeAppCharEncoding();
            encoding = kelvo_wstring::GetAppCharEncoding();
        }
        SetProperty(DSI_DRIVER_STRING_DATA_ENCODING,
                    AttributeData::MakeNewInt16AttributeData(static_cast<std::int16_t>(encoding)));

        SetProperty(DSI_DRIVER_WIDE_STRING_DATA_ENCODING,
                    AttributeData::MakeNewInt16AttributeData(static_cast<std::int16_t>(Support::ENC_UTF16_LE)));
        SetProperty(DSI_DRIVER_INTEGRATED_SECURITY, AttributeData::MakeNewUInt32AttributeData(0));
        SetProperty(24, AttributeData::MakeNewWStringAttributeData(kelvo_wstring()));

        bool isHostApplication = false;
        try
        {
            isHostApplication = IsListedHostApplication(Support::Platform::GetProgramName().GetAsUTF8());
        }
        catch (...)
        {
            // A program whose name cannot be read counts as not listed.
            KELVO_ERROR_TRACE();
        }
        // The two properties change together: a listed host application gets 0 for 28 and 0 for 2,
        // other programs get 1 and 2.
        SetProperty(28, AttributeData::MakeNewUInt32AttributeData(isHostApplication ? 0 : 1));
        SetProperty(2, AttributeData::MakeNewUInt32AttributeData(isHostApplication ? 0 : 2));

        // Only the exact text "1" turns encryption on; "true", an empty text or an unreadable
        // setting keeps the table's 0. The value is stored as uint32 because SetInstance reads it
        // with the uint32 getter.
        if ("1" == ReadSettingText(&KelvoSettingReader::GetEncryptSwapFile))
        {
            SetProperty(DSI_DRIVER_ENCRYPT_SWAP_FILES, AttributeData::MakeNewUInt32AttributeData(1));
        }

        // DEBUG, not INFO: statement texts can carry secrets (SET clauses).
        SetProperty(DSI_DRIVER_LOG_QUERY_AT_PREPARE, AttributeData::MakeNewInt32AttributeData(5));

        std::uint16_t strategy = 0;
        // The range is tested only after a successful parse. "2" is kept, while "0", "4", "abc"
        // and an absent setting all lead to the default strategy.
        if (!ParseUnsignedSetting(ReadSettingText(&KelvoSettingReader::GetMemoryManagerStrategy), strategy) ||
            (strategy < 1) || (strategy > 3))
        {
            strategy = MemoryManagerSettings::DEFAULT_STRATEGY;
        }
        SetProperty(DSI_DRIVER_MEMORY_MANAGER_STRATEGY, AttributeData::MakeNewUInt16AttributeData(strategy));

        std::uint32_t memoryLimit = 0;
        // Zero parses as a number but is not accepted as a memory limit, so "0" gives the default
        // just as a missing setting does.
        if (!ParseUnsignedSetting(ReadSettingText(&KelvoSettingReader::GetMemoryManagerMemoryLimit), memoryLimit) ||
            (0 == memoryLimit))
        {
            memoryLimit = static_cast<std::uint32_t>(MemoryManagerSettings::DEFAULT_MEMORY_LIMIT_MIB);
        }
        SetProperty(DSI_DRIVER_MEMORY_MANAGER_MEMORY_LIMIT, AttributeData::MakeNewUIntNativeAttributeData(memoryLimit));

        std::uint16_t thresholdPercent = 0;
        // Both ends are allowed: "0" and "100" are kept, "101" is replaced by the default.
        if (!ParseUnsignedSetting(ReadSettingText(&KelvoSettingReader::GetMemoryManagerThresholdPercent),
                                  thresholdPercent) ||
            (thresholdPercent > 100))
        {
            thresholdPercent = MemoryManagerSettings::DEFAULT_THRESHOLD_PERCENT;
        }
        SetProperty(DSI_DRIVER_MEMORY_MANAGER_THRESHOLD_PERCENT,
                    AttributeData::MakeNewUInt16AttributeData(thresholdPercent));

        std::uint32_t swapDiskLimit = 0;
        // Unlike the memory limit, 0 is a valid value here and also the default, so an absent
        // setting and an explicit "0" store the same thing.
        if (!ParseUnsignedSetting(ReadSettingText(&KelvoSettingReader::GetMemoryManagerSwapDiskLimit), swapDiskLimit))
        {
            swapDiskLimit = 0;
        }
        SetProperty(DSI_DRIVER_MEMORY_MANAGER_SWAP_DISK_LIMIT,
                    AttributeData::MakeNewUIntNativeAttributeData(swapDiskLimit));
    }

    kelvo_string DSIDriver::GetDriverLogPrefix()
    {
        // The setting is read on every call and decides before the stored prefix is looked at, so
        // only the text is kept for the process, not the decision.
        if (!ReadUseLogPrefix())
        {
            return kelvo_string();
        }
        // Never destroyed: loggers may ask while the process exits.
        static std::mutex* const s_prefixLock = new std::mutex();
        static kelvo_string* const s_prefix = new kelvo_string();
        std::lock_guard<std::mutex> lock(*s_prefixLock);
        // Empty means not yet computed. A finished prefix has at least its two underscores, even
        // when the user name is unknown ("_4711_"), so it is built once; if building it throws, it
        // stays empty and the next call tries again.
        if (s_prefix->empty())
        {
            *s_prefix = GetCurrentUserName() + "_" + Support::Platform::GetProcessIdString().GetAsUTF8() + "_";
        }
        // The copy is made while the lock is still held.
        return *s_prefix;
    }

    bool DSIDriver::IsListedHostApplication(const kelvo_string& in_programPath)
    {
        for (const char* name : HOST_APPLICATIONS)
        {
            // For "C:/apps/qv.exe" (14 characters) and "QV.EXE" (6), the last 6 characters from
            // position 8 are compared and match. The size test must come first: it also keeps the
            // subtraction from wrapping round when the path is shorter than the name.
            const kelvo_string suffix(name);
            // The name must follow something (a folder): a bare name does not count.
            if ((suffix.size() < in_programPath.size()) &&
                Support::EqualsNoCase(in_programPath.substr(in_programPath.size() - suffix.size()), suffix))
            {
                return true;
            }
        }
        return false;
    }

    void DSIDriver::SetDriverLog(std::unique_ptr<Support::ILogger> in_driverLog)
    {
        KELVO_ASSERT(in_driverLog);
        // Taken before the pointer is moved into the member, since in_driverLog is null afterwards
        // and the sink registration still needs the address.
        Support::ILogger* const driverLog = in_driverLog.get();
        // Declared outside the locked block so that the old log outlives it: it is deleted when
        // the method returns, after it has been removed from the sinks.
        std::unique_ptr<Support::ILogger> previous;
        {
            Support::CriticalSectionLock lock(m_driverLock);
            previous = std::move(m_driverLog);
            m_driverLog = std::move(in_driverLog);
            m_driverLogView.store(driverLog, std::memory_order_release);
        }
        // The installed driver's log is a sink of the global logger: the new log takes its
        // place there before the previous one goes. Outside the driver lock, since removing
        // a sink waits for the loggings under way, which may ask for the driver log.
        if (previous && (DSIDriverSingleton::GetDSIDriver() == this))
        {
            try
            {
                Support::ILogger::RegisterGlobalLoggerSink(driverLog);
            }
            catch (...)
            {
                // Registration failed, so the swap is undone: the old log, still a sink, becomes
                // the driver log again, and assigning it deletes the new one. The caller gets the
                // exception and the driver logs as before.
                Support::CriticalSectionLock lock(m_driverLock);
                m_driverLog = std::move(previous);
                m_driverLogView.store(m_driverLog.get(), std::memory_order_release);
                throw;
            }
            // Must happen before the method ends, because the old log is deleted there and the
            // global logger would be left with a dangling sink.
            Support::ILogger::UnregisterGlobalLoggerSink(previous.get());
        }
    }
}
