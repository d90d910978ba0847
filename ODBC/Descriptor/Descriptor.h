#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <functional>

#include "ODBC/Task/ICallFrameHandles.h"
#include "ODBC/Descriptor/DescriptorHeader.h"
#include "ODBC/Driver/ObjectWithHandle.h"
#include "ODBC/ODBCDiagnostics/DiagManager.h"
#include "Support/SharedPtr.h"

namespace Kelvo::DSI
{
    class DSIMessageSource;
}

namespace Kelvo::Support
{
    class CriticalSection;
    class ILogger;
}

// The record operations every concrete descriptor answers for itself, declared once.
#define KELVO_DESCRIPTOR_RECORD_OPERATIONS                                                                                \
    void GetField(DiagManager* in_diagnostics, SQLUSMALLINT in_recNumber, SQLSMALLINT in_fieldIdent, SQLPOINTER out_value, \
                  SQLINTEGER in_bufferLength, SQLINTEGER* out_length, bool in_lengthsInChars) override;                   \
    void SetField(SQLUSMALLINT in_recNumber, SQLSMALLINT in_fieldIdent, SQLPOINTER in_value, SQLINTEGER in_bufferLength)   \
        override;                                                                                                          \
    bool HasRecord(SQLUSMALLINT in_recNumber) override;                                                                    \
    void CopyDesc(Descriptor& in_source) override;                                                                         \
    void GetRecord(DiagManager* in_diagnostics, SQLUSMALLINT in_recNumber, const DescriptorRecordOutputs& in_outputs)      \
        override;                                                                                                          \
    void SetRecord(SQLUSMALLINT in_recNumber, const DescriptorRecordValues& in_values) override;                           \
    void RejectReadOnlyField(SQLSMALLINT in_fieldIdent) override;                                                          \
    bool IsHeaderField(SQLSMALLINT in_fieldIdent) const override

namespace Kelvo::ODBC
{
    class IConnectionContext;
    class Descriptor;

    /// Where SQLGetDescRec writes one record's fields; any pointer may be null.
    struct DescriptorRecordOutputs
    {
        SQLWCHAR* m_name = nullptr;
        SQLSMALLINT m_bufferLength = 0;
        SQLSMALLINT* m_nameLength = nullptr;
        SQLSMALLINT* m_type = nullptr;
        SQLSMALLINT* m_subType = nullptr;
        SQLLEN* m_length = nullptr;
        SQLSMALLINT* m_precision = nullptr;
        SQLSMALLINT* m_scale = nullptr;
        SQLSMALLINT* m_nullable = nullptr;
    };

    /// What SQLSetDescRec sets on one record.
    struct DescriptorRecordValues
    {
        SQLSMALLINT m_type = 0;
        SQLSMALLINT m_subType = 0;
        SQLLEN m_length = 0;
        SQLSMALLINT m_precision = 0;
        SQLSMALLINT m_scale = 0;
        SQLPOINTER m_data = nullptr;
        SQLLEN* m_stringLength = nullptr;
        SQLLEN* m_indicator = nullptr;

        /// The concise type a verbose SQL_DATETIME or SQL_INTERVAL type and its subcode
        /// name; false for any other type (set as SQL_DESC_TYPE).
        bool GetConciseTypeOfVerboseType(SQLSMALLINT& out_conciseType) const;
    };

    /// What a statement using an application-allocated descriptor is told when the
    /// descriptor is freed: it stops using it.
    class IDescriptorListener
    {
    public:
        virtual ~IDescriptorListener() = default;
        virtual void OnDescriptorDeleted(Descriptor& in_descriptor) = 0;
    };

    /// The base of the four descriptor kinds: the header, the descriptor's diagnostics,
    /// and the five ODBC calls on a descriptor handle. The calls turn every exception into
    /// diagnostic records and a return code; none leaves them.
    ///
    /// Every operation runs under the descriptor's lock: the statement's handle lock for
    /// the implicit descriptors, a lock of its own for an application-allocated one. The
    /// lock is re-entrant, so internal callers already holding it may call in.
    class Descriptor : public ObjectWithHandle, public ICallFrameDescriptor
    {
    public:
        Descriptor(
            Support::SharedPtr<DSI::DSIMessageSource> in_messageSource,
            Support::ILogger* in_log,
            Support::CriticalSection& in_lock,
            IConnectionContext& in_connection,
            SQLSMALLINT in_allocType);

        ~Descriptor() override;

        // The ODBC calls -----------------------------------------------------------------

        /// This descriptor is the target.
        SQLRETURN SQLCopyDesc(Descriptor& in_source);

        /// The call frame's road in: the source must be a descriptor of this driver.
        SQLRETURN SQLCopyDesc(ICallFrameDescriptor& in_source) override;

        /// The connection object behind the descriptor's connection, or null.
        Connection* GetOwnerConnection() override;

        bool IsStringField(SQLSMALLINT in_fieldIdentifier) override;
        SQLRETURN SQLGetDescFieldW(
            SQLSMALLINT in_recNumber,
            SQLSMALLINT in_fieldIdent,
            SQLPOINTER out_value,
            SQLINTEGER in_bufferLength,
            SQLINTEGER* out_length) override;
        SQLRETURN SQLGetDescRecW(
            SQLSMALLINT in_recNumber,
            SQLWCHAR* out_name,
            SQLSMALLINT in_bufferLength,
            SQLSMALLINT* out_nameLength,
            SQLSMALLINT* out_type,
            SQLSMALLINT* out_subType,
            SQLLEN* out_length,
            SQLSMALLINT* out_precision,
            SQLSMALLINT* out_scale,
            SQLSMALLINT* out_nullable) override;
        SQLRETURN SQLSetDescFieldW(
            SQLSMALLINT in_recNumber,
            SQLSMALLINT in_fieldIdent,
            SQLPOINTER in_value,
            SQLINTEGER in_bufferLength) override;
        SQLRETURN SQLSetDescRec(
            SQLSMALLINT in_recNumber,
            SQLSMALLINT in_type,
            SQLSMALLINT in_subType,
            SQLLEN in_length,
            SQLSMALLINT in_precision,
            SQLSMALLINT in_scale,
            SQLPOINTER in_data,
            SQLLEN* in_stringLength,
            SQLLEN* in_indicator) override;

        // The kinds' operations ----------------------------------------------------------

        virtual bool IsUserAllocated() const
        {
            return false;
        }

        /// Only application-allocated descriptors take listeners: HY000
        /// "CannotAssocNonExpDescWithDeleteListener" here.
        virtual void RegisterListener(IDescriptorListener& in_listener);
        virtual void UnregisterListener(IDescriptorListener& in_listener);

        /// in_diagnostics receives truncation warnings (may be null).
        virtual void GetField(
            DiagManager* in_diagnostics,
            SQLUSMALLINT in_recNumber,
            SQLSMALLINT in_fieldIdent,
            SQLPOINTER out_value,
            SQLINTEGER in_bufferLength,
            SQLINTEGER* out_length,
            bool in_lengthsInChars) = 0;

        /// in_value points at the field's typed value (is the value for pointer fields).
        virtual void SetField(
            SQLUSMALLINT in_recNumber,
            SQLSMALLINT in_fieldIdent,
            SQLPOINTER in_value,
            SQLINTEGER in_bufferLength) = 0;

        virtual bool HasRecord(SQLUSMALLINT in_recNumber) = 0;

        /// HY000 "CannotDropRecOfImplRowDesc" here.
        virtual void DropRecord(SQLUSMALLINT in_recNumber);

        /// Turns the pointer-sized ODBC value into a pointer to the field's typed value
        /// and hands it to SetField.
        virtual void SetDescField(
            SQLUSMALLINT in_recNumber,
            SQLSMALLINT in_fieldIdent,
            SQLPOINTER in_value,
            SQLINTEGER in_bufferLength);

        virtual void CopyDesc(Descriptor& in_source) = 0;

        /// SQLGetDescRec's reading of one record.
        virtual void GetRecord(
            DiagManager* in_diagnostics,
            SQLUSMALLINT in_recNumber,
            const DescriptorRecordOutputs& in_outputs) = 0;

        /// SQLSetDescRec's writing of one record.
        virtual void SetRecord(SQLUSMALLINT in_recNumber, const DescriptorRecordValues& in_values) = 0;

        virtual void RejectReadOnlyField(SQLSMALLINT in_fieldIdent) = 0;

        virtual bool IsHeaderField(SQLSMALLINT in_fieldIdent) const = 0;

        // Internal access ----------------------------------------------------------------

        /// The header fields of the implementation descriptors (IPD and IRD).
        static bool IsImplementationHeaderField(SQLSMALLINT in_fieldIdent);

        /// One record's reader: a field (the name in characters when asked) into its
        /// output, truncation warnings to the diagnostics given.
        using RecordFieldReader = std::function<void(
            DiagManager* in_diagnostics,
            SQLSMALLINT in_fieldIdent,
            SQLPOINTER out_value,
            SQLINTEGER in_bufferLength,
            SQLINTEGER* out_length,
            bool in_lengthsInChars)>;

        /// SQLGetDescRec's outputs read through the record's reader: the name (when its
        /// buffer or length is asked for), then type, subcode, octet length, precision,
        /// scale and nullability.
        static void ReadRecordOutputs(
            DiagManager* in_diagnostics,
            const DescriptorRecordOutputs& in_outputs,
            const RecordFieldReader& in_reader);

        /// HY000 "DescFieldNotSupported" for a field the kind's header lacks.
        void GetHeaderField(SQLSMALLINT in_fieldIdent, SQLPOINTER out_value, SQLINTEGER* out_length);

        /// HY091 "InvalidDescFieldIdent" for a field the kind's header lacks.
        void SetHeaderField(SQLSMALLINT in_fieldIdent, SQLPOINTER in_value);

        /// Reads a non-text field under the lock; HY000 "InvalidOutputBuff" for a null
        /// output and "CannotGetStrDescFieldInNonStrMethod" for a text field.
        void GetNonStringField(SQLUSMALLINT in_recNumber, SQLSMALLINT in_fieldIdent, SQLPOINTER out_value);

        IConnectionContext& GetConnection()
        {
            return m_connection;
        }

        DiagManager& GetDiagManager() override
        {
            return m_diagManager;
        }

        Support::CriticalSection& GetLock()
        {
            return m_lock;
        }

        const DescriptorHeader& GetHeader() const
        {
            return m_header;
        }

        Support::ILogger* GetLog()
        {
            return m_log;
        }

        /// The ODBC behaviour version of the owner (2, 3 or 380), kept by the diagnostics.
        void SetODBCVersion(std::int32_t in_version);

        std::int32_t GetODBCVersion() const
        {
            return m_diagManager.GetODBCVersion();
        }

    protected:
        DescriptorHeader m_header;

    private:
        template <typename TBody>
        SQLRETURN RunDescriptorCall(const char* in_method, bool in_isRead, Support::CriticalSection* in_sourceLock, TBody&& in_body);

        void LogFieldIdentifier(SQLSMALLINT in_fieldIdent);

        DiagManager m_diagManager;
        Support::ILogger* m_log;
        Support::CriticalSection& m_lock;
        IConnectionContext& m_connection;
    };
}
