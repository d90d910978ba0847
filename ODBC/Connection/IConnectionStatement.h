#pragma once

#include <sql.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "ODBC/Driver/ObjectWithHandle.h"
#include "Support/Variant.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::ODBC
{
    class Connection;
    class DiagManager;

    /// What a connection uses of the statements allocated on it: the statement object
    /// implements it. The connection owns its statements and deletes them through this.
    class IConnectionStatement : public ObjectWithHandle
    {
    public:
        ~IConnectionStatement() override = default;

        virtual DiagManager& GetDiagManager() = 0;

        virtual bool HasOpenCursor() = 0;

        /// SQLCloseCursor of the statement (a disconnect under autocommit).
        virtual SQLRETURN SQLCloseCursor() = 0;

        /// How the connection's transaction ended: 0 commit, 1 rollback, and the end flag.
        virtual void EndTransaction(std::uint8_t in_endKind, bool in_endFlag) = 0;

        /// The current cursor name (generated or set).
        virtual Support::kelvo_wstring GetCursorName() = 0;

        /// Checks the reserved prefixes and takes the name over.
        virtual void SetCursorName(const Support::kelvo_wstring& in_name) = 0;

        virtual SQLRETURN SQLSetStmtAttrW(SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length) = 0;

        /// The statement's own execution, run by the connection inside its execution
        /// bracket.
        virtual SQLRETURN SQLExecute() = 0;
        virtual SQLRETURN SQLExecDirectW(SQLWCHAR* in_text, SQLINTEGER in_length) = 0;
        virtual SQLRETURN ExecuteCatalogFunction(
            std::int32_t in_functionId,
            const std::vector<Support::Variant>& in_arguments) = 0;
    };

    /// Makes the children of a connection: the statement layer installs it. Without one,
    /// allocating a statement or a descriptor on a connection is refused with HYC00.
    class IConnectionChildFactory
    {
    public:
        virtual ~IConnectionChildFactory() = default;

        virtual std::unique_ptr<IConnectionStatement> CreateStatement(Connection& in_connection) = 0;

        /// An explicitly allocated application descriptor.
        virtual std::unique_ptr<ObjectWithHandle> CreateExplicitAppDescriptor(Connection& in_connection) = 0;

        /// The diagnostics of such a descriptor, to take the connection's locale and
        /// version.
        virtual DiagManager& GetDescriptorDiagManager(ObjectWithHandle& in_descriptor) = 0;
    };
}
