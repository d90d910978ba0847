#pragma once

#include <cstdint>

#include "Setup/TolvaSetupDialogBase.h"

namespace Kelvo::Tolva
{
    /// "Advanced Options": the driver's tuning settings (native queries, prepare, fetch sizes,
    /// default column sizes, asynchronous execution, catalog behaviour, timeouts and
    /// reconnection), written into the configuration on OK; opens the server-side properties.
    class TolvaAdvancedDialog : public TolvaSetupDialogBase
    {
    public:
        static constexpr std::int32_t TEMPLATE_ID = 129;
        static constexpr std::int32_t USE_NATIVE_QUERY = 1019;
        static constexpr std::int32_t FAST_SQL_PREPARE = 1020;
        static constexpr std::int32_t INVALID_SESSION_AUTO_RECOVER = 1021;
        static constexpr std::int32_t DEFAULT_STRING_COLUMN_LENGTH = 1026;
        static constexpr std::int32_t ROWS_FETCHED_PER_BLOCK = 1033;
        static constexpr std::int32_t DECIMAL_COLUMN_SCALE = 1046;
        static constexpr std::int32_t ASYNC_EXEC_POLL_INTERVAL = 1063;
        static constexpr std::int32_t TEMP_TABLE_CONFIGURATION = 1069;
        static constexpr std::int32_t BINARY_COLUMN_LENGTH = 1070;
        static constexpr std::int32_t DRIVER_CONFIG_TAKE_PRECEDENCE = 1074;
        static constexpr std::int32_t USE_ASYNC_EXEC = 1075;
        static constexpr std::int32_t GET_TABLES_WITH_QUERY = 1077;
        static constexpr std::int32_t SERVER_SIDE_PROPERTIES = 1078;
        static constexpr std::int32_t UNICODE_SQL_CHARACTER_TYPES = 1079;
        static constexpr std::int32_t SHOW_SYSTEM_TABLE = 1081;
        static constexpr std::int32_t SOCKET_TIMEOUT = 1122;
        static constexpr std::int32_t USE_ONLY_SSPI = 1123;
        static constexpr std::int32_t AUTO_RECONNECT = 1126;
        static constexpr std::int32_t MAX_BYTES_PER_FETCH_REQUEST = 1157;
        static constexpr std::int32_t ENABLE_TRANSLATION_FOR_CTAS = 1162;
        static constexpr std::int32_t QUERY_TIMEOUT_OVERRIDE = 1163;
        static constexpr std::int32_t IGNORE_TABLES_FROM_ALL_SCHEMAS = 1178;
        static constexpr std::int32_t CASE_INSENSITIVE_METADATA = 1179;

        explicit TolvaAdvancedDialog(TolvaConfiguration* in_configuration) : TolvaSetupDialogBase(in_configuration)
        {
        }

        /// Runs the dialog modally over the parent (the main dialog, whose selected server type
        /// it follows; another window: the configuration's server type). The dialog's result.
        std::intptr_t DoModal(void* in_parentWindow);

    protected:
        const char* GetDialogClassName() const override
        {
            return "TolvaAdvancedDialog";
        }

        void Initialize() override;
        /// SaveValues.
        void DoOkAction() override;
        /// The server-side properties and temporary-table buttons.
        void OnCommand(std::int32_t in_id, std::int32_t in_notification) override;

    private:
        void LoadValues();
        void SaveValues();
        std::int32_t GetServerType() const;

        void* m_parentWindow = nullptr;
    };
}
