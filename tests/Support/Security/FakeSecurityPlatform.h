/*
 * Plays both sides of a handshake in memory and hands out heap objects as opaque handles.
 * AcquireCredentials fills one registry, and the first InitializeContext or AcceptContext fills
 * the other; calls that read a handle look it up there first, and the release methods take it out
 * again. The public script fields are read at the moment of each call, so a test can change them
 * between steps to make one stage fail. Counters and live counts then show what the code under
 * test did. Nothing is locked, so concurrent calls need outside synchronization.
 */
#pragma once

// A security platform for tests: a scripted stand-in for the system's Kerberos service.
//
// Client and service speak a tiny text protocol through it:
//   client first step:  "AP-REQ|<target>|<requested flags>|<user>"; continue when mutual
//                       authentication is requested, else complete;
//   service step:       accepts an AP-REQ and answers "AP-REP|<target>" when the client asked
//                       for mutual authentication; complete. "HELLO" starts a two-step
//                       handshake (continue, answer "CHALLENGE"); anything else is refused;
//   client second step: accepts "AP-REP|<target>" and completes.
// Every handle is tracked, so tests can check that nothing is left behind.

#include "Support/PlatformAbstraction/Security/ISecurityPlatform.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace KelvoTest
{
    class FakeSecurityPlatform : public Kelvo::Support::ISecurityPlatform
    {
    public:
        using SecurityStatus = Kelvo::Support::SecurityStatus;
        using CredentialHandle = Kelvo::Support::SecurityCredentialHandle;
        using ContextHandle = Kelvo::Support::SecurityContextHandle;

        // Minor codes of the scripted failures; GetStatusText names them.
        static constexpr std::uint32_t NO_CREDENTIALS = 4;
        static constexpr std::uint32_t NO_NAME = 5;
        static constexpr std::uint32_t BAD_TOKEN = 6;
        static constexpr std::uint32_t UNEXPECTED_CONTEXT = 7;
        static constexpr std::uint32_t NO_TEXT = 99;

        // Script -------------------------------------------------------------------------
        std::string m_userName = "alice@EXAMPLE.COM";
        bool m_failAcquire = false;
        bool m_failCredentialName = false;
        bool m_failClientName = false;
        // Affects the first client step only; a second step on an existing context ignores it.
        bool m_failInitialize = false;
        // Matters in the second client step: false strips the mutual flag from the confirmed flags
        // although the AP-REP was accepted.
        bool m_confirmMutual = true;
        // Makes the first client step return continue with an empty token. The context stays at
        // step 0, so another InitializeContext call on it ends in BAD_TOKEN.
        bool m_continueWithoutToken = false;
        bool m_canImpersonate = false;
        bool m_failRevert = false;

        // Observations --------------------------------------------------------------------
        int m_acquireCalls = 0;
        // Counts successful calls only, while m_reverts also counts reverts that fail.
        int m_impersonations = 0;
        int m_reverts = 0;
        // Overwritten by each InitializeContext call, including refused ones and second steps.
        std::uint32_t m_lastRequestedFlags = 0;

        std::size_t LiveCredentials() const
        {
            return m_credentials.size();
        }

        std::size_t LiveContexts() const
        {
            return m_contexts.size();
        }

        // Counts the attempt and clears the handle before looking at the scripted failure, so a
        // failed call still shows in m_acquireCalls and leaves a null handle.
        SecurityStatus AcquireCredentials(Kelvo::Support::SecurityCredentialUsage in_usage,
                                          CredentialHandle& out_credentials) override
        {
            ++m_acquireCalls;
            out_credentials = nullptr;
            if (m_failAcquire)
            {
                return SecurityStatus::Failure(NO_CREDENTIALS);
            }
            auto* credential = new Credential{in_usage};
            m_credentials.insert(credential);
            out_credentials = reinterpret_cast<CredentialHandle>(credential);
            return SecurityStatus::Complete();
        }

        // Erases by pointer value first and deletes only what was still registered. Null is never
        // registered, so releasing a null handle also sets m_badReleases.
        void ReleaseCredentials(CredentialHandle in_credentials) noexcept override
        {
            auto* credential = reinterpret_cast<Credential*>(in_credentials);
            if (m_credentials.erase(credential) == 1)
            {
                delete credential;
            }
            else
            {
                m_badReleases = true;
            }
        }

        SecurityStatus GetCredentialName(CredentialHandle in_credentials, Kelvo::kelvo_string& out_name) override
        {
            const Credential* credential = Find(in_credentials);
            if (credential == nullptr || m_failCredentialName)
            {
                return SecurityStatus::Failure(NO_NAME);
            }
            // m_userName is read now, not when the credentials were acquired, so a later change to
            // it shows here.
            out_name = (credential->m_usage == Kelvo::Support::SECURITY_CREDENTIALS_INBOUND) ? "" : m_userName;
            return SecurityStatus::Complete();
        }

        // A null io_context with an empty token starts a handshake, and a registered handle
        // continues one. Both outputs are reset first, so a refused call leaves no token or flags
        // from an earlier step.
        SecurityStatus InitializeContext(CredentialHandle in_credentials, ContextHandle& io_context,
                                         const Kelvo::kelvo_string& in_targetName, std::uint32_t in_requestedFlags,
                                         const std::vector<std::uint8_t>& in_token,
                                         std::vector<std::uint8_t>& out_token,
                                         std::uint32_t& out_confirmedFlags) override
        {
            out_token.clear();
            out_confirmedFlags = 0;
            m_lastRequestedFlags = in_requestedFlags;
            const Credential* credential = Find(in_credentials);
            if (credential == nullptr || credential->m_usage != Kelvo::Support::SECURITY_CREDENTIALS_OUTBOUND)
            {
                return SecurityStatus::Failure(NO_CREDENTIALS);
            }
            Context* context = FindContext(io_context);
            if (context == nullptr)
            {
                // An unregistered handle, or a token that arrives without a context, fits neither
                // step.
                if (io_context != nullptr || !in_token.empty())
                {
                    return SecurityStatus::Failure(UNEXPECTED_CONTEXT);
                }
                context = new Context{true, 0, "", in_requestedFlags};
                // The context is registered and stored in io_context before the scripted outcomes
                // below. A failure from m_failInitialize therefore leaves a live handle that the
                // caller still has to pass to DeleteContext.
                m_contexts.insert(context);
                io_context = reinterpret_cast<ContextHandle>(context);
                if (m_failInitialize)
                {
                    return SecurityStatus::Failure(BAD_TOKEN);
                }
                if (m_continueWithoutToken)
                {
                    return SecurityStatus::ContinueNeeded();
                }
                // Target svc/host, flags 2 and user bob give AP-REQ|svc/host|2|bob. AcceptContext
                // wants exactly four fields, so neither the target nor the user name may contain a
                // bar.
                Put(out_token, "AP-REQ|" + in_targetName + "|" + std::to_string(in_requestedFlags) + "|" + m_userName);
                if ((in_requestedFlags & Kelvo::Support::SECURITY_FLAG_MUTUAL) != 0)
                {
                    context->m_step = 1;
                    return SecurityStatus::ContinueNeeded();
                }
                // Without a mutual request only the delegate bit can be confirmed; other requested
                // flags are dropped.
                out_confirmedFlags = in_requestedFlags & Kelvo::Support::SECURITY_FLAG_DELEGATE;
                return SecurityStatus::Complete();
            }
            // The answer must name the target passed in this call. Success moves the context on
            // from step 1, so the same AP-REP is not accepted twice.
            if (context->m_step != 1 || Text(in_token) != "AP-REP|" + in_targetName)
            {
                return SecurityStatus::Failure(BAD_TOKEN);
            }
            context->m_step = 2;
            // These are the flags stored by the first step, not the in_requestedFlags of this
            // call.
            out_confirmedFlags = context->m_flags;
            if (!m_confirmMutual)
            {
                out_confirmedFlags &= ~Kelvo::Support::SECURITY_FLAG_MUTUAL;
            }
            return SecurityStatus::Complete();
        }

        // Judges the token's text before its context. On a context opened by HELLO, garbage gives
        // BAD_TOKEN (6) and a well-formed AP-REQ gives UNEXPECTED_CONTEXT (7), so such a context
        // never completes and stays live until it is deleted.
        SecurityStatus AcceptContext(CredentialHandle in_credentials, ContextHandle& io_context,
                                     const std::vector<std::uint8_t>& in_token, std::vector<std::uint8_t>& out_token,
                                     std::uint32_t& out_confirmedFlags) override
        {
            out_token.clear();
            out_confirmedFlags = 0;
            const Credential* credential = Find(in_credentials);
            if (credential == nullptr || credential->m_usage != Kelvo::Support::SECURITY_CREDENTIALS_INBOUND)
            {
                return SecurityStatus::Failure(NO_CREDENTIALS);
            }
            const std::string token = Text(in_token);
            Context* context = FindContext(io_context);
            if (token == "HELLO")
            {
                if (io_context != nullptr)
                {
                    return SecurityStatus::Failure(UNEXPECTED_CONTEXT);
                }
                context = new Context{false, 1, "", 0};
                m_contexts.insert(context);
                io_context = reinterpret_cast<ContextHandle>(context);
                Put(out_token, "CHALLENGE");
                return SecurityStatus::ContinueNeeded();
            }
            const std::vector<std::string> fields = Split(token);
            if (fields.size() != 4 || fields[0] != "AP-REQ")
            {
                return SecurityStatus::Failure(BAD_TOKEN);
            }
            if (io_context != nullptr)
            {
                // A fresh AP-REQ must begin a fresh context.
                return SecurityStatus::Failure(UNEXPECTED_CONTEXT);
            }
            // Reads back the decimal text written by InitializeContext. std::stoul throws on a
            // field without a number; no context has been allocated at this point, so none stays
            // registered.
            const std::uint32_t flags = static_cast<std::uint32_t>(std::stoul(fields[2]));
            context = new Context{false, 2, fields[3], flags};
            m_contexts.insert(context);
            io_context = reinterpret_cast<ContextHandle>(context);
            if ((flags & Kelvo::Support::SECURITY_FLAG_MUTUAL) != 0)
            {
                // The target is echoed from the request, which lets the client's second step match
                // it against its own.
                Put(out_token, "AP-REP|" + fields[1]);
            }
            out_confirmedFlags = flags;
            return SecurityStatus::Complete();
        }

        void DeleteContext(ContextHandle in_context) noexcept override
        {
            auto* context = reinterpret_cast<Context*>(in_context);
            if (m_contexts.erase(context) == 1)
            {
                delete context;
            }
            else
            {
                m_badReleases = true;
            }
        }

        SecurityStatus GetClientName(ContextHandle in_context, Kelvo::kelvo_string& out_name) override
        {
            const Context* context = FindContext(in_context);
            if (context == nullptr || m_failClientName)
            {
                return SecurityStatus::Failure(NO_NAME);
            }
            out_name = context->m_clientName;
            return SecurityStatus::Complete();
        }

        // The handle is not looked at: m_canImpersonate alone decides, and a refused call is not
        // counted.
        SecurityStatus Impersonate(ContextHandle) override
        {
            if (!m_canImpersonate)
            {
                return SecurityStatus::Unavailable();
            }
            ++m_impersonations;
            return SecurityStatus::Complete();
        }

        // The scripted failure carries NO_TEXT, so the caller meets a failed status for which
        // GetStatusText has no description.
        SecurityStatus RevertToSelf(ContextHandle) override
        {
            ++m_reverts;
            return m_failRevert ? SecurityStatus::Failure(NO_TEXT) : SecurityStatus::Complete();
        }

        // Minor codes win over the major code, and NO_TEXT is tested before the other minors.
        // Minor 6 gives "fake failure 6"; an error with minor 0 gives "fake major" and its number.
        Kelvo::kelvo_string GetStatusText(const SecurityStatus& in_status) override
        {
            if (in_status.m_minor == NO_TEXT)
            {
                return "";
            }
            if (in_status.m_minor != 0)
            {
                return "fake failure " + std::to_string(in_status.m_minor);
            }
            return in_status.IsError() ? "fake major " + std::to_string(in_status.m_major) : "fake success";
        }

        /// True when a handle was released that was not live (twice, or never handed out).
        bool HadBadRelease() const
        {
            return m_badReleases;
        }

        // Frees leftovers without reporting them, so a test has to read the live counts while the
        // platform still exists.
        ~FakeSecurityPlatform() override
        {
            for (Credential* credential : m_credentials)
            {
                delete credential;
            }
            for (Context* context : m_contexts)
            {
                delete context;
            }
        }

    private:
        struct Credential
        {
            Kelvo::Support::SecurityCredentialUsage m_usage;
        };

        struct Context
        {
            bool m_client;
            // For a client, 0 is a new context, 1 waits for the AP-REP and 2 is finished. A
            // service context starts at 1 after HELLO and at 2 after an AP-REQ.
            int m_step;
            std::string m_clientName;
            std::uint32_t m_flags;
        };

        // Compares the pointer by value and does not follow it, so a null or unregistered handle
        // gives nullptr without an invalid read.
        Credential* Find(CredentialHandle in_handle) const
        {
            auto* credential = reinterpret_cast<Credential*>(in_handle);
            return m_credentials.count(credential) == 1 ? credential : nullptr;
        }

        Context* FindContext(ContextHandle in_handle) const
        {
            auto* context = reinterpret_cast<Context*>(in_handle);
            return m_contexts.count(context) == 1 ? context : nullptr;
        }

        // Copies the characters without a terminator, so the token size equals the text length:
        // CHALLENGE is 9 bytes.
        static void Put(std::vector<std::uint8_t>& out_token, const std::string& in_text)
        {
            out_token.assign(in_text.begin(), in_text.end());
        }

        static std::string Text(const std::vector<std::uint8_t>& in_token)
        {
            return std::string(in_token.begin(), in_token.end());
        }

        // Empty fields are kept, and empty text gives one empty field. In AP-REQ|svc/host|2|bob
        // the bars sit at 6, 15 and 17, so fields start at 0, 7, 16 and 18.
        static std::vector<std::string> Split(const std::string& in_text)
        {
            std::vector<std::string> fields;
            std::string::size_type start = 0;
            for (;;)
            {
                const std::string::size_type bar = in_text.find('|', start);
                // For the last field bar is npos, and bar - start is a huge unsigned count that
                // substr cuts to the rest of the text.
                fields.push_back(in_text.substr(start, bar - start));
                if (bar == std::string::npos)
                {
                    return fields;
                }
                start = bar + 1;
            }
        }

        // Membership in these two sets means the object is alive and owned by the platform. Each
        // new needs its insert and each delete its erase, or the destructor would miss an object
        // or free it twice.
        std::set<Credential*> m_credentials;
        std::set<Context*> m_contexts;
        bool m_badReleases = false;
    };
}
