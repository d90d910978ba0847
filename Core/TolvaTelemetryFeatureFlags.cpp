/*
 * Turns the feature-flag endpoint's JSON answer into a telemetry on/off decision with an expiry,
 * and shares such decisions between connections through one process-wide cache keyed by host. A
 * caller looks in the cache first, and on a miss parses a fresh answer or takes the unanswered
 * default, then offers the result for caching. Only the flag's lower-case text and its expiry are
 * cached; whether telemetry is enabled is worked out again on each read.
 */
#include "Core/TolvaTelemetryFeatureFlags.h"

#include <memory>
#include <mutex>
#include <vector>

#include <rapidjson/document.h>

#include "Core/TolvaTelemetryPayload.h"
#include "Support/KelvoLogging.h"
#include "shared-driversupport/Source/GeneralUtils/DSLogger.h"
#include "shared-driversupport/Source/GeneralUtils/DSStringMemoryCache.h"
#include "shared-driversupport/Source/Product/DSProductSettings.h"
#include "shared-driversupport/Source/GeneralUtils/DSJSONUtils.h"

namespace Kelvo::Tolva
{
    using DriverSupport::DSJSONUtils;

    namespace
    {
        constexpr const char* TELEMETRY_ENABLING_VALUE = "true";

        /// The cache and its logger, made once and kept for the life of the process.
        struct FeatureFlagsCacheHolder
        {
            // Declared before the cache, which is built with a raw pointer to this logger. Members
            // are destroyed in reverse order, so the cache would go first.
            std::unique_ptr<DriverSupport::DSLogger> m_logger;
            std::unique_ptr<DriverSupport::DSStringMemoryCache> m_cache;
        };

        FeatureFlagsCacheHolder* MakeFeatureFlagsCache(Support::ILogger* in_log)
        {
            KELVO_LOG_DEBUG(in_log, TELEMETRY_LOG_NAMESPACE, TELEMETRY_LOG_CLASS, "Initializing driver-wide feature flags cache.");
            auto holder = std::make_unique<FeatureFlagsCacheHolder>();
            // The cache gets a logger of its own because it outlives the caller, whose in_log is
            // used here for just one message.
            holder->m_logger.reset(DriverSupport::CreateDSLogger(Support::kelvo_wstring::CreateFromUTF8(
                "feature_flag_" + DriverSupport::DSProductSettings::GetDriverLogFileName().GetAsUTF8())));
            holder->m_cache =
                std::make_unique<DriverSupport::DSStringMemoryCache>(holder->m_logger.get(), true, true, false);
            // Ownership is given up on purpose: the static pointer in
            // GetDriverWideFeatureFlagsCache keeps the holder until the process ends.
            return holder.release();
        }
    }

    TelemetryFeatureFlag UnansweredTelemetryFeatureFlag(std::int64_t in_nowSeconds)
    {
        // The other members keep their defaults: disabled and without a value, so
        // CacheTelemetryFeatureFlag will not share this result. At 1000 seconds the expiry is 1000
        // + 36000 = 37000.
        TelemetryFeatureFlag flag;
        flag.m_expiry = in_nowSeconds + TELEMETRY_FEATURE_FLAG_DEFAULT_TTL_SECONDS;
        return flag;
    }

    TelemetryFeatureFlag ReadTelemetryFeatureFlag(const kelvo_string& in_body, std::int64_t in_nowSeconds,
                                                  Support::ILogger* in_log)
    {
        // Starting from the unanswered state means each early return below hands back a complete
        // result, with telemetry off and an expiry set.
        TelemetryFeatureFlag flag = UnansweredTelemetryFeatureFlag(in_nowSeconds);
        rapidjson::Document document;
        const int parseError = DSJSONUtils::Parse(in_body.data(), in_body.size(), document);
        if (0 != parseError)
        {
            KELVO_LOG_ERROR(in_log, TELEMETRY_LOG_NAMESPACE, TELEMETRY_LOG_CLASS,
                            "Failed to parse response from feature flag endpoint: %s",
                            DSJSONUtils::GetParseErrorMessageKey(parseError).GetAsUTF8().c_str());
            return flag;
        }
        const rapidjson::Value* const ttl = DSJSONUtils::FindMember(document, "ttl_seconds");
        // IsInt accepts only whole numbers that fit in 32 bits, so "3600" as text or 3600.5 falls
        // back to the default. Zero and negative numbers are accepted and give an expiry that is
        // not in the future. The time to live is read before the flags, so it also applies to an
        // answer without a usable flag.
        if ((nullptr != ttl) && ttl->IsInt())
        {
            flag.m_expiry = in_nowSeconds + ttl->GetInt();
        }
        else
        {
            KELVO_LOG_WARNING(in_log, TELEMETRY_LOG_NAMESPACE, TELEMETRY_LOG_CLASS,
                              "A valid %s does not included in the response. The driver will use the default ttl in "
                              "seconds: %llu",
                              "ttl_seconds", static_cast<unsigned long long>(TELEMETRY_FEATURE_FLAG_DEFAULT_TTL_SECONDS));
        }
        const rapidjson::Value* const flags = DSJSONUtils::FindMember(document, "flags");
        // "flags" of another type than an array counts as missing.
        if ((nullptr == flags) || !flags->IsArray())
        {
            KELVO_LOG_WARNING(in_log, TELEMETRY_LOG_NAMESPACE, TELEMETRY_LOG_CLASS, "%s does not included in the response", "flags");
            return flag;
        }
        for (const rapidjson::Value& element : flags->GetArray())
        {
            const rapidjson::Value* const name = DSJSONUtils::FindMember(element, "name");
            // Built with the explicit length, so a name containing a null character is compared in
            // full. The match is case-sensitive, unlike that of the value.
            if ((nullptr == name) || !name->IsString() ||
                (kelvo_string(name->GetString(), name->GetStringLength()) != TELEMETRY_FEATURE_FLAG_NAME))
            {
                continue;
            }
            const rapidjson::Value* const value = DSJSONUtils::FindMember(element, "value");
            if ((nullptr == value) || !value->IsString())
            {
                KELVO_LOG_WARNING(in_log, TELEMETRY_LOG_NAMESPACE, TELEMETRY_LOG_CLASS,
                                  "Retrieved %s from server, however it does not have a value or the value is not a valid "
                                  "string.",
                                  TELEMETRY_FEATURE_FLAG_NAME);
                // The search goes on, so a later element of the same name can still answer. If the
                // first has the boolean true and the second the text "TRUE", the second one
                // decides.
                continue;
            }
            flag.m_value.assign(value->GetString(), value->GetStringLength());
            // Lower-casing must come before the comparison and before caching, because
            // GetCachedTelemetryFeatureFlag compares the stored text with "true" as it stands.
            Support::ToLowerAscii(flag.m_value);
            flag.m_hasValue = true;
            // Any other text, such as "false" or "1", means disabled but still counts as a value,
            // so a definite "off" is cached just like an "on".
            flag.m_isEnabled = (TELEMETRY_ENABLING_VALUE == flag.m_value);
            KELVO_LOG_DEBUG(in_log, TELEMETRY_LOG_NAMESPACE, TELEMETRY_LOG_CLASS, "Retrieved %s from server, the value is %s",
                            TELEMETRY_FEATURE_FLAG_NAME, flag.m_value.c_str());
            return flag;
        }
        // Reached when no element had both the right name and a text value. The flag stays off,
        // with the expiry already worked out above.
        KELVO_LOG_WARNING(in_log, TELEMETRY_LOG_NAMESPACE, TELEMETRY_LOG_CLASS, "%s does not included in the response", "value");
        return flag;
    }

    DriverSupport::DSStringMemoryCache& GetDriverWideFeatureFlagsCache(Support::ILogger* in_log)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_log, TELEMETRY_LOG_NAMESPACE, TELEMETRY_LOG_CLASS);
        // Made on first use and never destroyed, so neither load nor unload order matters.
        static FeatureFlagsCacheHolder* const s_holder = MakeFeatureFlagsCache(in_log);
        std::vector<DriverSupport::DSStringCacheEntry> entries;
        // The entries are copied out and logged on each call, not just on the first. The
        // initialization of the static above runs once even if several threads arrive together, so
        // only one caller's log shows the cache being set up.
        if (s_holder->m_cache->GetValues(entries))
        {
            KELVO_LOG_DEBUG(in_log, TELEMETRY_LOG_NAMESPACE, TELEMETRY_LOG_CLASS,
                            "Driver-wide feature flags cache contains %zu entries.", entries.size());
            for (std::size_t i = 0; i < entries.size(); ++i)
            {
                KELVO_LOG_DEBUG(in_log, TELEMETRY_LOG_NAMESPACE, TELEMETRY_LOG_CLASS, "Entry[%zu]: key='%s' value='%s' expiry=%llu",
                                i, entries[i].m_key.c_str(), entries[i].m_value.c_str(),
                                static_cast<unsigned long long>(entries[i].m_expiry));
            }
        }
        return *s_holder->m_cache;
    }

    bool GetCachedTelemetryFeatureFlag(DriverSupport::DSStringMemoryCache& io_cache, const kelvo_string& in_host,
                                       std::int64_t in_nowSeconds, TelemetryFeatureFlag& out_flag,
                                       Support::ILogger* in_log)
    {
        kelvo_string value;
        std::uint64_t expiry = 0;
        if (!io_cache.GetValue(in_host, value, expiry))
        {
            return false;
        }
        KELVO_LOG_DEBUG(in_log, TELEMETRY_LOG_NAMESPACE, TELEMETRY_LOG_CLASS,
                        "Retrieved telemetry enabled flag from cache, the value is %s", value.c_str());
        // The sign is checked first because a negative time would become a huge number when cast
        // to unsigned. The last test rejects an expiry that would not fit the signed m_expiry. An
        // entry is still good in its final second: with expiry 500 it is returned at 500 and
        // refused at 501.
        if ((in_nowSeconds < 0) || (expiry < static_cast<std::uint64_t>(in_nowSeconds)) ||
            (expiry > static_cast<std::uint64_t>(INT64_MAX)))
        {
            KELVO_LOG_DEBUG(in_log, TELEMETRY_LOG_NAMESPACE, TELEMETRY_LOG_CLASS, "The cached telemetry enabled flag is expired.");
            return false;
        }
        // out_flag is written only from here on, so a false return leaves the caller's flag
        // untouched.
        out_flag.m_expiry = static_cast<std::int64_t>(expiry);
        out_flag.m_value = value;
        out_flag.m_hasValue = true;
        out_flag.m_isEnabled = (TELEMETRY_ENABLING_VALUE == value);
        return true;
    }

    void CacheTelemetryFeatureFlag(DriverSupport::DSStringMemoryCache& io_cache, const kelvo_string& in_host,
                                   const TelemetryFeatureFlag& in_flag, std::int64_t in_nowSeconds)
    {
        // A past expiry (a time to live of 0 or less) would turn into a far future as an
        // unsigned number of seconds.
        if (!in_flag.m_hasValue || (in_flag.m_expiry <= in_nowSeconds) || (in_flag.m_expiry <= 0))
        {
            return;
        }
        io_cache.SetValue(in_host, in_flag.m_value, static_cast<std::uint64_t>(in_flag.m_expiry));
    }
}
