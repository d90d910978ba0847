/*
 * Acts out a DSI connection whose behaviour comes from an E2EScript read from the connection
 * settings. The script decides which keys are asked for, which password is accepted, what
 * transaction support is reported and whether commits fail. Connect stores the settings, and
 * UserName later takes the UID from them to label journal entries. The three transaction calls
 * share one routine, EndOrBegin.
 */
#include "E2EConnection.h"

#include <sqlext.h>

#include "DSI/DSIConnProperties.h"
#include "E2EStatement.h"

namespace KelvoE2E
{
    using Kelvo::Support::AttributeData;
    using Kelvo::Support::kelvo_wstring;

    E2EConnection::E2EConnection(Kelvo::DSI::IEnvironment* in_environment) : DSIConnection(in_environment, true)
    {
    }

    void E2EConnection::UpdateConnectionSettings(
        const Kelvo::DSI::DSIConnSettingRequestMap& in_settings,
        Kelvo::DSI::DSIConnSettingResponseMap& out_response)
    {
        m_script = E2EScript::Read(in_settings);
        for (const std::string& key : m_script.m_required)
        {
            VerifyRequiredSetting(kelvo_wstring::CreateFromUTF8(key), in_settings, out_response, false);
        }
        for (const std::string& key : m_script.m_optional)
        {
            VerifyOptionalSetting(kelvo_wstring::CreateFromUTF8(key), in_settings, out_response, true);
        }
    }

    void E2EConnection::Connect(const Kelvo::DSI::DSIConnSettingRequestMap& in_settings)
    {
        // Read again from the settings actually used to connect, replacing the script kept from
        // UpdateConnectionSettings.
        m_script = E2EScript::Read(in_settings);
        const Kelvo::Support::Variant* password = nullptr;
        // A missing PWD is treated like a wrong one. The short-circuit keeps `password` from being
        // dereferenced unless the lookup succeeded, and a script without a password skips the
        // check.
        if (m_script.m_hasPassword &&
            (!FindSetting(kelvo_wstring(u"PWD"), in_settings, password) ||
             (password->GetWString() != kelvo_wstring::CreateFromUTF8(m_script.m_password))))
        {
            ThrowScripted(m_script.m_badPasswordState, m_script.m_badPasswordText);
        }
        // Must be stored before the journal call below, because UserName looks up the UID here.
        m_connectionSettings = in_settings;
        SetProperty(Kelvo::DSI::DSI_CONN_TXN_CAPABLE, AttributeData::MakeNewUInt16AttributeData(m_script.m_txnCapable));
        if (!m_script.m_readOnly.empty())
        {
            SetProperty(Kelvo::DSI::DSI_CONN_DATA_SOURCE_READ_ONLY,
                        AttributeData::MakeNewWStringAttributeData(kelvo_wstring::CreateFromUTF8(m_script.m_readOnly)));
        }
        m_connected = true;
        m_script.Journal("connect " + UserName());
    }

    void E2EConnection::Disconnect()
    {
        // The flag limits the journal to one disconnect per completed Connect; a repeated call
        // does nothing.
        if (m_connected)
        {
            m_connected = false;
            m_script.Journal("disconnect " + UserName());
        }
    }

    void E2EConnection::DoReset()
    {
    }

    std::unique_ptr<Kelvo::DSI::IStatement> E2EConnection::CreateStatement()
    {
        return std::make_unique<E2EStatement>(this);
    }

    void E2EConnection::BeginTransaction()
    {
        EndOrBegin("begin", false);
    }

    void E2EConnection::Commit()
    {
        EndOrBegin("commit", true);
    }

    void E2EConnection::Rollback()
    {
        EndOrBegin("rollback", false);
    }

    void E2EConnection::EndOrBegin(const char* in_what, bool in_isCommit)
    {
        // Checked first, so an ignoring script neither fails nor journals any of the three calls.
        if (m_script.m_ignoreTransactions)
        {
            return;
        }
        // The qualified call is essential: an unqualified one would reach this class's override
        // and recurse through EndOrBegin.
        if (SQL_TC_NONE == m_script.m_txnCapable)
        {
            // Without transactions the base answers as every DSI connection does.
            DSIConnection::BeginTransaction();
        }
        // Applies to commits alone, and comes before the journal entry for the commit.
        if (in_isCommit && !m_script.m_commitFailureState.empty())
        {
            ThrowScripted(m_script.m_commitFailureState, m_script.m_commitFailureText);
        }
        m_script.Journal(std::string(in_what) + " " + UserName());
    }

    bool E2EConnection::IsIgnoringTransactions() const
    {
        return m_script.m_ignoreTransactions;
    }

    bool E2EConnection::IsSensitiveAttribute(const kelvo_wstring& in_key)
    {
        return IsSensitiveSetting(in_key);
    }

    bool E2EConnection::IsSensitiveSetting(const kelvo_wstring& in_key)
    {
        // Extends the base list by the one key the script names, matched without regard to case.
        return DSIConnection::IsSensitiveSetting(in_key) ||
               (!m_script.m_secret.empty() && in_key.CaseInsensitiveEquals(kelvo_wstring::CreateFromUTF8(m_script.m_secret)));
    }

    std::string E2EConnection::UserName() const
    {
        const Kelvo::Support::Variant* user = nullptr;
        // With UID=ann a begin is journaled as "begin ann"; without a UID it is "begin -".
        return FindSetting(kelvo_wstring(u"UID"), m_connectionSettings, user) ? user->GetWString().GetAsUTF8()
                                                                                 : std::string("-");
    }
}
