#pragma once

namespace Kelvo::DSI
{
    /// Receives the transaction notices a DSI connection gives while a statement of its
    /// connection executes: the data source began, committed or rolled back a transaction
    /// of its own accord. The ODBC layer's transaction manager implements it.
    class ITransactionStateListener
    {
    public:
        virtual ~ITransactionStateListener() = default;

        virtual void NotifyBegin() = 0;

        /// in_flag is carried to the statements' end-of-transaction handling.
        virtual void NotifyCommit(bool in_flag) = 0;
        virtual void NotifyRollback(bool in_flag) = 0;
    };
}
